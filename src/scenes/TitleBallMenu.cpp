/*
 * Runs a caption ticker in which only one of eight items, m_nCurrent, moves or draws at a time.
 * Load cuts a 415x42 caption strip per item from one picture and gives each item a sprite from the
 * same ball cell. Start launches item 0. Update, called in the update pass, moves the item through
 * roll-in, hold and roll-out and then launches the next, wrapping from 7 back to 0. Draw3D draws
 * the spinning ball, and Draw2D blits its caption beside it.
 */
#include "scenes/TitleBallMenu.h"

#include "core/timer.h"
#include "graphics/util_surface.h"
#include "effect/VPXEffect.h"

// Each value is subtracted from the strip width. For item 1, a 415-wide strip is drawn 328 pixels
// wide.
const int CTitleBallMenu::kTrim[CTitleBallMenu::ITEM_COUNT] = {0, 87, 147, 58, 147, 0, 35, 70};

namespace {

const char* const kBall = ".\\Stage\\Ball.bmp";
const char* const kCaptions = ".\\Title\\TitleStaff.bmp";
const RECT kBallCell = {0, 0, 160, 160};
// Where a ball enters: the first one from further right.
const float kEnterX = 640.0f;
const float kFirstEnterX = 720.0f;
const float kLineY = 430.0f;
const float kHopStart = 1.5f;
const float kSpin = 0.08f;
// Past this line (less half the caption) a ball brakes; it stops short of the centre by the gap.
const float kBrakeLine = 530.0f;
const float kStopLine = 320.0f;
const float kStopGap = 25.0f;
const float kBrake = 0.9f;
const float kCreep = -1.0f;
const float kRollOutPush = 0.2f;
const float kGoneX = -400.0f;
// Half the drawn ball (160 x 0.3).
const float kBallHalf = 24.0f;

}  // namespace

CTitleBallMenu::CTitleBallMenu() {
  for (Item& item : m_items) {
    item.nState = ITEM_IDLE;
    item.vPos = m_vRestPos;
    item.fHop = 0.0f;
    item.fHopVelocity = 0.0f;
    item.fVelocity = m_fStartVelocity;
    item.fAngle = 0.0f;
    item.lpCaption = nullptr;
    item.nCaptionWidth = 0;
    item.nCaptionHeight = 0;
  }
}

CTitleBallMenu::~CTitleBallMenu() { Release(); }

int CTitleBallMenu::Load(LPDIRECT3DDEVICE7 device) {
  Release();
  LPDIRECTDRAWSURFACE7 ball = LoadBitmapSurface(device, kBall, 1);
  LPDIRECTDRAWSURFACE7 captions = LoadBitmapSurface(device, kCaptions, 1);
  for (int i = 0; i < ITEM_COUNT; ++i) {
    Item& item = m_items[i];
    item.nCaptionWidth = item.nCaptionHeight = 0;
    item.lpCaption = CreatePlaneSurfaceFromDevice(device, CAPTION_WIDTH, CAPTION_HEIGHT, 1);
    if (item.lpCaption) {
      // A strip that cannot be copied stays transparent rather than a black box.
      FillSurfaceColor(item.lpCaption, 0.0f, 1.0f, 0.0f);
      if (captions) {
        // Strip i is row i of the caption picture. For example, item 2 takes y 84 to 126.
        RECT src = {0, CAPTION_HEIGHT * i, CAPTION_WIDTH, CAPTION_HEIGHT * i + CAPTION_HEIGHT};
        item.lpCaption->Blt(nullptr, captions, &src, DDBLT_WAIT, nullptr);
      }
      DWORD w = 0, h = 0;
      GetSurfaceSize(item.lpCaption, &w, &h);
      item.nCaptionWidth = static_cast<int>(w) - kTrim[i];
      item.nCaptionHeight = static_cast<int>(h);
      SetGreenColorKey(item.lpCaption);
    }
    // All eight sprites come from the same 160x160 cell of the ball picture.
    if (ball) item.sprite.CreateFromSurface(device, ball, &kBallCell);
  }
  if (ball) ball->Release();
  if (captions) captions->Release();
  Reset();
  return 1;
}

void CTitleBallMenu::Release() {
  for (Item& item : m_items) {
    item.sprite.Release();
    if (item.lpCaption) item.lpCaption->Release();
    item.lpCaption = nullptr;
  }
}

void CTitleBallMenu::Reset() {
  for (Item& item : m_items) {
    item.nState = ITEM_IDLE;
    item.vPos = m_vRestPos;
    item.fVelocity = m_fStartVelocity;
    item.fAngle = 0.0f;
  }
  m_bStopped = 1;
}

void CTitleBallMenu::Start() {
  Reset();
  // At scale 0.3 the 160-pixel cell is drawn 48 pixels across, which matches kBallHalf.
  m_fScale = 0.3f;
  m_nCurrent = 0;
  Launch(0);
  // This overrides Launch's x of 640, so the first ball enters 80 pixels further right.
  m_items[0].vPos.x = kFirstEnterX;
  m_bStopped = 0;
}

void CTitleBallMenu::Launch(int i) {
  if (i < 0 || i >= ITEM_COUNT) return;
  Item& item = m_items[i];
  item.nState = ITEM_ROLL_IN;
  item.fVelocity = m_fStartVelocity;
  item.vPos.x = kEnterX;
  item.vPos.y = kLineY;
  item.vPos.z = 0.0f;
  item.fAngle = 0.0f;
  item.fHopVelocity = kHopStart;
  item.fHop = 0.0f;
}

void CTitleBallMenu::Update() {
  if (m_bStopped || m_nCurrent < 0 || m_nCurrent >= ITEM_COUNT) return;
  Item& item = m_items[m_nCurrent];
  item.vPos.x += item.fVelocity;
  item.fAngle += kSpin;
  // The faster the ball rolls, the stronger the pull: a fast ball skims, a slow one hops.
  item.fHop += item.fHopVelocity;
  // The pull each tick is 0.2 minus a tenth of the velocity. At velocity -20 it is 2.2, so a hop
  // lasts about two ticks. At the creep speed of -1 it is 0.3, giving a longer arc. Landing
  // restarts the hop at 1.5.
  item.fHopVelocity -= 0.2f - item.fVelocity / 10.0f;
  if (item.fHop < 0.0f) {
    item.fHop = 0.0f;
    item.fHopVelocity = kHopStart;
  }
  const int half = item.nCaptionWidth / 2;
  switch (item.nState) {
    case ITEM_ROLL_IN:
      // For a 328-wide caption, half is 164. Braking begins below x 366 and adds 0.9 per tick to
      // the -20 speed, with the speed held at no slower than -1. The ball stops below 131 (320 -
      // 164 - 25).
      if (item.vPos.x < kBrakeLine - static_cast<float>(half)) {
        item.fVelocity += kBrake;
        if (item.fVelocity > kCreep) item.fVelocity = kCreep;
      }
      if (item.vPos.x < kStopLine - static_cast<float>(half) - kStopGap) {
        // The ball snaps to a whole-pixel x so its caption lines up exactly.
        item.vPos.x = static_cast<float>(static_cast<int>(kStopLine) - half - static_cast<int>(kStopGap));
        item.fVelocity = 0.0f;
        m_dwHoldStart = GetTime(0);
        item.nState = ITEM_HOLD;
      }
      break;
    case ITEM_HOLD:
      if (GetTime(0) - m_dwHoldStart > m_dwHold) item.nState = ITEM_ROLL_OUT;
      break;
    case ITEM_ROLL_OUT:
      // The push is leftward and grows each tick, so the ball speeds up until x passes -400.
      item.fVelocity -= kRollOutPush;
      if (item.vPos.x < kGoneX) {
        item.nState = ITEM_IDLE;
        // The next item is launched in the same step, so there is always a current item while
        // running.
        m_nCurrent = (m_nCurrent + 1) % ITEM_COUNT;
        Launch(m_nCurrent);
      }
      break;
    default:
      break;
  }
}

int CTitleBallMenu::Draw3D(LPDIRECT3DDEVICE7 device) {
  if (m_bStopped) return 1;
  if (m_nCurrent < 0 || m_nCurrent >= ITEM_COUNT || !device) return 0;
  Item& item = m_items[m_nCurrent];
  D3DMATRIX scale, rotate, move, tmp, world;
  VPXSetScaleMatrix(scale, m_fScale, m_fScale, 1.0f);
  VPXSetRotateZMatrix(rotate, item.fAngle);
  // The sprite's origin is moved to the ball's centre. Screen y is negated for the 3D scene, and
  // adding the hop lifts the ball up the screen.
  VPXSetTranslateMatrix(move, item.vPos.x + kBallHalf, -item.vPos.y - kBallHalf + item.fHop, 0.0f);
  VPXMatrixMultiply(tmp, scale, rotate);
  VPXMatrixMultiply(world, tmp, move);
  item.sprite.Draw(device, &world, 1.0f, 1);
  return 1;
}

int CTitleBallMenu::Draw2D(LPDIRECTDRAWSURFACE7 back) {
  if (m_bStopped) return 1;
  if (m_nCurrent < 0 || m_nCurrent >= ITEM_COUNT || !back) return 0;
  const Item& item = m_items[m_nCurrent];
  if (!item.lpCaption || item.nCaptionWidth <= 0) return 1;
  RECT src, dst;
  // The caption is placed 50 pixels right of the ball's left edge and 4 below its top. A caption
  // wholly off-screen returns 1 without drawing.
  if (!GetClippedBltRects(static_cast<int>(item.vPos.x) + 50, static_cast<int>(item.vPos.y) + 4, item.nCaptionWidth,
                          item.nCaptionHeight, &src, &dst))
    return 1;
  if (FAILED(back->Blt(&dst, item.lpCaption, &src, DDBLT_WAIT | DDBLT_KEYSRC, nullptr))) return 0;
  return 1;
}
