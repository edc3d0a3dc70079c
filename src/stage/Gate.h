// CGate: a door picture standing on one cell of the floor or a ledge. Gates come in pairs that
// share a letter A-D (slot 0-3); a player who steps into a gate and presses up is carried to its
// partner. The stage keeps the gates in four slots of two, loads them, links each pair, animates
// and draws them, and asks them to warp players in its collision pass.
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "stage/FrameTimer.h"
#include "win32.h"

class CPlayer;

class CGate {
 public:
  enum { SLOT_COUNT = 4, WIDTH = 64, HEIGHT = 80 };
  // Positions whose cells lie in the 40 x 24 cells of the field.
  enum { MIN_X = -2, MAX_X = 37, MIN_Y = -1, MAX_Y = 22 };

  CGate();
  virtual ~CGate();

  CGate(const CGate&) = delete;
  CGate& operator=(const CGate&) = delete;

  // Whether a slot names a gate letter (0-3, A-D).
  static bool IsValidSlot(int slot) { return slot >= 0 && slot < SLOT_COUNT; }

  // Stores the slot and the layout position and clears the partner. A position outside the field
  // is brought to its nearest cell.
  void Init(int slot, int x, int y);
  // Cuts the slot's picture from the gate bitmap. 0 when the bitmap or the surface cannot be made
  // or the slot is not 0-3.
  int Load(LPDIRECT3DDEVICE7 device);
  void Release();
  void SetPartner(CGate* gate) { m_pPartner = gate; }
  CGate* GetPartner() const { return m_pPartner; }
  void StartAnim();
  void StopAnim() { m_bStopped = true; }
  bool IsStopped() const { return m_bStopped; }
  // Update pass: the animation step.
  void Update();
  // Draw pass: the picture standing on its cell, clipped to the screen. 0 when the blit fails.
  int Draw(LPDIRECTDRAWSURFACE7 back);
  // The gate's cell in pixels, for the players' gate test.
  void GetRect(RECT* rect) const;
  // Where the picture stands on the screen: 64 x 80, centred on its cell and standing on it.
  void GetPictureRect(RECT* rect) const;
  // Moves the gate by whole cells to the nearest place where its picture lies wholly inside the
  // rectangle (screen pixels). true when it moved.
  bool KeepInside(const RECT& field);
  void GetCell(int* cellX, int* cellY) const;
  int GetFrame() const { return m_Anim.GetFrame(); }
  int GetSlot() const { return m_nSlot; }
  int GetX() const { return m_nX; }
  int GetY() const { return m_nY; }
  LPDIRECTDRAWSURFACE7 GetSurface() const { return m_lpSurface; }
  // Hands the player the partner gate (this gate when alone) to warp to.
  void Warp(CPlayer* player);

 private:
  LPDIRECTDRAWSURFACE7 m_lpSurface;
  CGate* m_pPartner;
  int m_nX, m_nY;
  int m_nSlot;
  CFrameTimer m_Anim;
  bool m_bStopped;
};
