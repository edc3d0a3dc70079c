// CWire: one of a player's ten wire slots. It holds one object of each wire type (WireType.h) and
// uses the one of the player's current type, so a wire in flight continues as the new type when
// the player picks up another. A wire registers in its render set when launched and leaves it
// when ended.
#pragma once

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"
#include "stage/WireType.h"

class CBall;

class CWire : public CRenderSetMember<CWire> {
 public:
  enum { TYPE_PLAIN = 0, TYPE_DOUBLE = 1, TYPE_STICK = 2, TYPE_SHOT = 3, TYPE_COUNT = 4 };

  CWire();
  ~CWire() override;

  CWire(const CWire&) = delete;
  CWire& operator=(const CWire&) = delete;

  // Loads the images that all wires share. 1, or 0 when one does not load.
  static int LoadAll(LPDIRECT3DDEVICE7 device);
  // Frees the shared wire images.
  static void ReleaseAll();

  // Creates the four type objects and switches to the type. Player number 0 or 1.
  void Init(int type, int player);
  // The current type reads its parameters. 1.
  int Setup(LPDIRECT3DDEVICE7 device);
  // Switches to the type; a wire in flight goes on as the new type.
  void ChangeType(int type);
  // The object of the type (null, with a message, for a type outside 0 to 3).
  CWireType* GetType(int type);
  CWireType* GetCurrent() { return GetType(m_nType); }
  int GetCurrentType() const { return m_nType; }
  int GetPreviousType() const { return m_nPreviousType; }
  int GetPlayer() const { return m_nPlayer; }

  // Fires from the player's feet (field x, y) and takes part in frames.
  void Launch(float x, float y);
  // Ends the wire and leaves the render set.
  void End();
  int IsIdle();
  // Base and tip in screen coordinates.
  void GetSegment(D3DVECTOR* base, D3DVECTOR* tip);
  int HitBall(CBall* ball);
  void CheckTipBlock(const D3DVECTOR& step);
  float GetSpeed();
  void Update();
  void AfterBlockHit(int broken);
  void SetFreeze(int flag) { m_bFrozen = flag; }
  int IsFrozen() const { return m_bFrozen; }

  int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) override;

 private:
  int m_nType;
  CWireType* m_pTypes[TYPE_COUNT];
  int m_nPreviousType;
  int m_nPlayer;
  int m_bFrozen;
};
