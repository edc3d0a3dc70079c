// The images every wire shares: per player a head texture and a body (rope) texture, and the
// per-type sprites that are made with the program and never loaded.
#include "stage/Wire.h"

CSprite CWireType::s_Head[2];
CSprite CWireType::s_Rope[2];
CSprite CPlainWire::s_Bitmap;
CSprite CPlainWire::s_Frames[3];
CSprite CStickWire::s_Bitmap;
CSprite CStickWire::s_Frames[3];
CSprite CDoubleWire::s_Bitmap;
CSprite CDoubleWire::s_Frames[3];
CSprite CShotWire::s_Bitmap;
CSprite CShotWire::s_Frames[3];

namespace {
const char* const kHeadFiles[2] = {".\\Stage\\Wire1P.bmp", ".\\Stage\\Wire2P.bmp"};
const char* const kRopeFiles[2] = {".\\Stage\\Rope1P.bmp", ".\\Stage\\Rope2P.bmp"};
}  // namespace

int CWireType::LoadImages(LPDIRECT3DDEVICE7 device) {
  for (int i = 0; i < 2; i++) {
    if (!s_Head[i].CreateFromFile(device, kHeadFiles[i], nullptr)) return 0;
    if (!s_Rope[i].CreateFromFile(device, kRopeFiles[i], nullptr)) return 0;
  }
  return 1;
}

void CWireType::ReleaseImages() {
  for (int i = 0; i < 2; i++) {
    s_Head[i].Release();
    s_Rope[i].Release();
  }
}

CSprite* CWireType::GetHeadSprite(int player) { return &s_Head[player == 1 ? 1 : 0]; }
CSprite* CWireType::GetRopeSprite(int player) { return &s_Rope[player == 1 ? 1 : 0]; }

// The per-type pictures are never loaded: their loads succeed and do nothing.
int CPlainWire::LoadBitmap(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
int CStickWire::LoadBitmap(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
int CDoubleWire::LoadBitmap(LPDIRECT3DDEVICE7 /*device*/) { return 1; }
int CShotWire::LoadBitmap(LPDIRECT3DDEVICE7 /*device*/) { return 1; }

static void ReleaseTypeSprites(CSprite& bitmap, CSprite* frames) {
  bitmap.Release();
  for (int i = 0; i < 3; i++) frames[i].Release();
}

void CPlainWire::ReleaseBitmap() { ReleaseTypeSprites(s_Bitmap, s_Frames); }
void CStickWire::ReleaseBitmap() { ReleaseTypeSprites(s_Bitmap, s_Frames); }
void CDoubleWire::ReleaseBitmap() { ReleaseTypeSprites(s_Bitmap, s_Frames); }
void CShotWire::ReleaseBitmap() { ReleaseTypeSprites(s_Bitmap, s_Frames); }

int CWire::LoadAll(LPDIRECT3DDEVICE7 device) {
  if (!CWireType::LoadImages(device)) return 0;
  CPlainWire::LoadBitmap(device);
  CDoubleWire::LoadBitmap(device);
  CStickWire::LoadBitmap(device);
  CShotWire::LoadBitmap(device);
  return 1;
}

void CWire::ReleaseAll() {
  CWireType::ReleaseImages();
  CPlainWire::ReleaseBitmap();
  CDoubleWire::ReleaseBitmap();
  CStickWire::ReleaseBitmap();
  CShotWire::ReleaseBitmap();
}
