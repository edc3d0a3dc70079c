// Wire types: how a player's wire grows, meets blocks and balls, and draws. A wire slot (CWire)
// holds one object of each type and uses the one of the player's current type, so the type can
// change while a wire is out.
//   0 CPlainWire   ends at a block
//   1 CDoubleWire  sticks like type 2; a player may have two out
//   2 CStickWire   sticks to a block that does not break for a while (the default)
//   3 CShotWire    two shots per fire flying apart at three times the speed; ten out at once
// Field coordinates: y upward with 0 at the top window edge.
#pragma once

#include "direct3d.h"
#include "effect/VPXEffect.h"
#include "graphics/Sprite.h"

class CBall;
class CBlock;

// Wires a player may have out at once with the type: 2 for type 1, 10 for type 3, otherwise 1.
int WireCountForType(int type);

// Vertex of the wire's body and head: position, normal (0, 0, -1), one texture coordinate.
struct WIREVERTEX {
  float x, y, z;
  float nx, ny, nz;
  float tu, tv;
};
constexpr DWORD WIREVERTEX_FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

class CWireType {
 public:
  enum { BODY_VERTICES = 180, HEAD_VERTICES = 6, BODY_SEGMENTS = 30, SEGMENT = 16, HEAD = 64, WIDTH = 16 };
  enum { FRAME_COUNT = 8, LAUNCH_LENGTH = 96 };

  CWireType();
  virtual ~CWireType();

  CWireType(const CWireType&) = delete;
  CWireType& operator=(const CWireType&) = delete;

  // Continues the previous type's wire: length, base, speed, frame, timers and state.
  virtual void TakeOver(CWireType* previous);
  // The wire as a rope from its base up to its tip (the top of its head), which another type
  // continues: the base and the length.
  virtual void GetRope(D3DVECTOR* base, float* length);
  // The stuck state: 0 for types that do not stick (the outputs are left alone).
  virtual int IsStuck(DWORD* stuckStart, int unused, int* stuck);
  virtual CSprite* GetBitmap();
  // Ends the wire and answers 1 when the ball touches it.
  virtual int HitBall(CBall* ball);
  // Hits the solid block under the tip after the step.
  virtual void CheckTipBlock(const D3DVECTOR& step);
  // The block is hit: it may break; a block that stays gives the stuck sound; sparks.
  virtual void OnHitBlock(CBlock* block, int column, int row, float x, float y);
  virtual int GetType() = 0;
  virtual float GetSpeed();
  // Starts the wire from the player's feet (x, y).
  virtual void Launch(float x, float y);
  // Grows, stops at the top, animates; once per update while running.
  virtual void Update();
  virtual void AfterBlockHit(int broken);
  virtual int Draw(LPDIRECT3DDEVICE7 device, int player);

  // Reads WIRE_SPEED, WIRE_FRAME and WIRE_STICK_TIME, resets and sets up the sparks.
  int LoadParam(LPDIRECT3DDEVICE7 device);
  // Length 0, idle.
  void Reset();
  // Idle from now on.
  void End();
  // Configures the tip sparks and registers them with the effects.
  void SetupSparks();
  // The per-frame step: update (not frozen, update pass), states, draw (draw pass).
  int Execute(LPDIRECT3DDEVICE7 device, int player, int frozen);
  void BuildGeometry(float length);
  void SetFrame(int frame);

  int IsFinished() const { return m_bFinished; }
  float GetLength() const { return m_fLength; }
  const D3DVECTOR& GetBase() const { return m_vBase; }
  int GetFrame() const { return m_nFrame; }
  int GetBodyVertexCount() const { return m_nBodyVertices; }
  const WIREVERTEX* GetBodyVertices() const { return m_BodyVertices; }
  const WIREVERTEX* GetHeadVertices() const { return m_HeadVertices; }
  DWORD GetStickTime() const { return m_dwStickTime; }
  DWORD GetFrameTime() const { return m_dwFrameTime; }
  CVPXSprayEffect& GetSparks() { return m_Sparks; }

  // The four player images (head and body for each player), shared by every wire.
  static int LoadImages(LPDIRECT3DDEVICE7 device);
  static void ReleaseImages();
  static CSprite* GetHeadSprite(int player);
  static CSprite* GetRopeSprite(int player);

 protected:
  WIREVERTEX m_BodyVertices[BODY_VERTICES];
  WIREVERTEX m_HeadVertices[HEAD_VERTICES];
  int m_nBodyVertices;
  float m_fLength;
  D3DVECTOR m_vBase;
  float m_fSpeed;
  int m_nFrame;
  CVPXSprayEffect m_Sparks;
  DWORD m_dwStickTime;
  int m_bFinished;
  DWORD m_dwFrameTimer;
  DWORD m_dwFrameTime;

  static CSprite s_Head[2];
  static CSprite s_Rope[2];
};

class CPlainWire : public CWireType {
 public:
  CPlainWire() = default;
  ~CPlainWire() override;
  int GetType() override { return 0; }
  CSprite* GetBitmap() override { return &s_Bitmap; }
  static int LoadBitmap(LPDIRECT3DDEVICE7 device);
  static void ReleaseBitmap();

 private:
  static CSprite s_Bitmap;
  static CSprite s_Frames[3];
};

class CStickWire : public CWireType {
 public:
  CStickWire();
  ~CStickWire() override;
  void TakeOver(CWireType* previous) override;
  int IsStuck(DWORD* stuckStart, int unused, int* stuck) override;
  int GetType() override { return 2; }
  CSprite* GetBitmap() override { return &s_Bitmap; }
  void Launch(float x, float y) override;
  void Update() override;
  void AfterBlockHit(int broken) override;
  static int LoadBitmap(LPDIRECT3DDEVICE7 device);
  static void ReleaseBitmap();

  int IsStuckNow() const { return m_bStuck; }
  DWORD GetStuckStart() const { return m_dwStuckStart; }

 protected:
  int m_bStuck;
  DWORD m_dwStuckStart;

 private:
  static CSprite s_Bitmap;
  static CSprite s_Frames[3];
};

class CDoubleWire : public CStickWire {
 public:
  CDoubleWire() = default;
  ~CDoubleWire() override;
  int GetType() override { return 1; }
  CSprite* GetBitmap() override { return &s_Bitmap; }
  static int LoadBitmap(LPDIRECT3DDEVICE7 device);
  static void ReleaseBitmap();

 private:
  static CSprite s_Bitmap;
  static CSprite s_Frames[3];
};

class CShotWire : public CWireType {
 public:
  enum { SHOT_SIZE = 16 };

  CShotWire();
  ~CShotWire() override;
  // Continues another type's wire as two shots flying on from its tip.
  void TakeOver(CWireType* previous) override;
  // A rope from the height the shots were fired from (or the wire they continue hung from) up to
  // the shot the head follows.
  void GetRope(D3DVECTOR* base, float* length) override;
  int GetType() override { return 3; }
  CSprite* GetBitmap() override { return &s_Bitmap; }
  int HitBall(CBall* ball) override;
  void CheckTipBlock(const D3DVECTOR& step) override;
  float GetSpeed() override;
  void Launch(float x, float y) override;
  void Update() override;
  void AfterBlockHit(int broken) override;
  // Draws each shot still flying as a 16 x 16 fan.
  virtual int DrawShots(LPDIRECT3DDEVICE7 device, int player);
  static int LoadBitmap(LPDIRECT3DDEVICE7 device);
  static void ReleaseBitmap();

  int IsShotFinished(int shot) const { return m_bShotFinished[shot]; }
  const D3DVECTOR& GetShot(int shot) const { return m_vShot[shot]; }

 protected:
  void BuildShots();

  // The two shots' finished flags (the words where the stick wire keeps its stuck state).
  int m_bShotFinished[2];
  D3DVECTOR m_vShot[2];
  // The height a rope of another type hangs down to when it continues the shots.
  float m_fRootY;
  WIREVERTEX m_ShotVertices[2][4];

 private:
  static CSprite s_Bitmap;
  static CSprite s_Frames[3];
};
