#include "scenes/MapMove.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/globals.h"
#include "core/CharTemplateSet.h"
#include "core/ElasticRecord.h"
#include "core/debug.h"
#include "core/param.h"
#include "graphics/util_surface.h"
#include "effect/VPXEffect.h"
#include "pack/pelkfile.h"

const char* const CMapMove::kMapFile = ".\\dat\\map.txt";
const char* const CMapMove::kMapPicture = ".\\Stage\\MapBack.bmp";
const char* const CMapMove::kMarkerPicture = ".\\Stage\\MapPoint.bmp";

namespace {

const float kZoomFloor = 0.55f;
const float kZoomPull = 0.005f;
const RECT kMapRect = {0, 0, 640, 384};

// A decimal integer in the int range from text, skipping leading blanks; end is set past it.
bool ReadInt(const char* text, const char** end, int* value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (!(*p == '-' || *p == '+' || (*p >= '0' && *p <= '9'))) return false;
  errno = 0;
  char* stop = nullptr;
  const long long v = std::strtoll(p, &stop, 10);
  if (stop == p || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  *end = stop;
  return true;
}

}  // namespace

CMapMove::CMapMove() {}

CMapMove::~CMapMove() { Release(); }

bool CMapMove::ParseMapLine(const char* line, Stage* out) {
  if (!line || !out) return false;
  int values[4];
  const char* p = line;
  for (int i = 0; i < 4; ++i) {
    if (!ReadInt(p, &p, &values[i])) return false;
    // The numbers are separated by blanks (or end the line after the fourth).
    if (i < 3 && *p != ' ' && *p != '\t') return false;
  }
  out->nOrder = values[0];
  out->nX = values[1];
  out->nY = values[2];
  out->nId = values[3];
  return true;
}

int CMapMove::ReadMapFile(const char* path) {
  CPackFileHolder file;
  if (!path || !pack_fopen(&file, path)) {
    DebugPrint("%s の読み込みに失敗しました\n", path ? path : "(null)");
    return 0;
  }
  char line[TEXT_LINE_BUFFER_SIZE];
  int lineNumber = 0;
  while (pack_fgets(line, sizeof line, &file)) {
    ++lineNumber;
    if (IsBlankLine(line)) continue;
    Stage stage;
    if (ParseMapLine(line, &stage)) {
      // The stage's place is a point of the map picture.
      const std::string at = std::to_string(lineNumber) + " 行目の";
      stage.nX = BoundDataInt(stage.nX, 0, kMapRect.right - 1, path, at + " x");
      stage.nY = BoundDataInt(stage.nY, 0, kMapRect.bottom - 1, path, at + " y");
      m_stages.push_back(new Stage(stage));
    } else {
      DebugPrint("ファイル形式が不正です。: %s\n", line);
    }
  }
  pack_fclose(&file);
  return 1;
}

int CMapMove::Load(LPDIRECT3DDEVICE7 device) {
  Release();
  if (!ReadMapFile(kMapFile)) return 0;
  m_nMaxStageNum = static_cast<int>(m_stages.size());
  m_pFlags = new int[m_nMaxStageNum > 0 ? m_nMaxStageNum : 1]();
  // The map and its marker; the screen shows without them when they are missing.
  m_lpMap = LoadBitmapSurface(device, kMapPicture, 1);
  if (!m_sprite.CreateFromFile(device, kMarkerPicture, nullptr))
    DebugPrint("%s の読み込みに失敗しました\n", kMarkerPicture);
  m_fScale = 1.0f;
  m_fZoomSpeed = 0.0f;
  m_nStageNum = 0;
  m_nSelected = -1;
  m_nState = STATE_RUNNING;
  m_strTitle.clear();
  return 1;
}

int CMapMove::LoadFlags(const char* path) {
  // The plain file at the game path itself, from disk only: no archive folder stands in for a
  // missing one, and a folder, a FIFO or a device is not read.
  CPackFileHolder file;
  HANDLE h = path ? file.OpenDiskFile(path) : INVALID_HANDLE_VALUE;
  if (h == INVALID_HANDLE_VALUE) {
    if (path && *path && GetFileAttributesA(MakeFullPath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
      DebugPrint("%s : 通常のファイルとして開けません。\n", path);
    DebugPrint("%s : ロードに失敗しました。\n", path ? path : "(null)");
    return 0;
  }
  const int count = m_nMaxStageNum;
  int* flags = new int[count > 0 ? count : 1]();
  std::string word;
  int read = 0;
  bool bad = false;
  // Words of the file, read one at a time so that no length of file or word matters; the reading
  // stops once every flag is read or a word is bad (the rest stay 0 either way).
  auto flush = [&]() {
    if (word.empty()) return;
    if (read < count && !bad) {
      const char* end = nullptr;
      int value = 0;
      if (ReadInt(word.c_str(), &end, &value) && *end == '\0') {
        flags[read++] = value;
      } else {
        bad = true;
      }
    }
    word.clear();
  };
  bool failed = false;
  char buffer[4096];
  while (read < count && !bad) {
    DWORD got = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
      failed = true;
      break;
    }
    if (got == 0) break;
    for (DWORD i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        flush();
      } else if (word.size() < 32) {
        word += c;
      } else {
        bad = true;
      }
    }
  }
  flush();
  CloseHandle(h);
  if (failed) {
    // A read that breaks off is no file of flags: the old flags stay.
    delete[] flags;
    DebugPrint("%s : ロードに失敗しました。\n", path);
    return 0;
  }
  if (bad || read < count) DebugPrint("%s : フラグが %d 個しか読めませんでした。残りは 0 です。\n", path, read);
  delete[] m_pFlags;
  m_pFlags = flags;
  return 1;
}

int CMapMove::SaveFlags(const char* path) {
  std::string text;
  for (int i = 0; i < m_nMaxStageNum; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%d ", m_pFlags ? m_pFlags[i] : 0);
    text += number;
  }
  // Written at the game path itself (no archive folder stands in for a missing one) by the file
  // object's writer: a new file beside the name, renamed onto it, so that a link there is never
  // written through and a failed save leaves the old flags whole.
  CPackFileHolder file;
  if (!path || text.size() > 0xFFFFFFFFu ||
      file.Write(path, text.data(), static_cast<DWORD>(text.size())) != PACK_WRITE_OK) {
    DebugPrint("%s : セーブに失敗しました。\n", path ? path : "(null)");
    return 0;
  }
  return 1;
}

void CMapMove::SetFlag(int i) {
  if (!m_pFlags || i < 0 || i >= m_nMaxStageNum) {
    DebugPrint("CMapMove::SetFlag() : 範囲外です (%d)\n", i);
    return;
  }
  m_pFlags[i] = 1;
}

int CMapMove::GetFlag(int i) const { return (m_pFlags && i >= 0 && i < m_nMaxStageNum) ? m_pFlags[i] : 0; }

const CMapMove::Stage* CMapMove::GetStage(int i) const {
  return (i >= 0 && i < static_cast<int>(m_stages.size())) ? m_stages[static_cast<size_t>(i)] : nullptr;
}

int CMapMove::GetStageNum() const { return GetStage(m_nStageNum) ? m_nStageNum : -1; }

void CMapMove::Release() {
  if (m_lpMap) m_lpMap->Release();
  m_lpMap = nullptr;
  m_sprite.Release();
  m_strTitle.clear();
  for (Stage* s : m_stages) delete s;
  m_stages.clear();
  delete[] m_pFlags;
  m_pFlags = nullptr;
  m_nMaxStageNum = 0;
}

void CMapMove::LoadStageTitle() {
  if (m_nState != STATE_RUNNING) return;
  const Stage* stage = GetStage(m_nStageNum);
  if (!stage) return;
  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetStageTemplate(stage->nId);
  if (!record) {
    // Asked for in every control step: said once.
    DebugPrintOnce("ＩＤ %04d が見つかりません。\n", stage->nId);
    return;
  }
  m_strTitle = record->GetString("TITLE");
}

int CMapMove::Draw(LPDIRECTDRAWSURFACE7 back) {
  if (!back) return 1;
  if (m_lpMap) {
    RECT src = kMapRect, dst = kMapRect;
    back->Blt(&dst, m_lpMap, &src, DDBLT_WAIT, nullptr);
  }
  HDC dc = nullptr;
  if (SUCCEEDED(back->GetDC(&dc)) && dc) {
    TextOutA(dc, 320, 410, m_strTitle.c_str(), static_cast<int>(m_strTitle.size()));
    back->ReleaseDC(dc);
  }
  return 1;
}

void CMapMove::Zoom() {
  m_fZoomSpeed += kZoomPull;
  m_fScale -= m_fZoomSpeed;
  if (m_fScale < kZoomFloor) {
    m_fScale = kZoomFloor;
    m_fZoomSpeed = -m_fZoomSpeed;
  }
}

int CMapMove::Execute(LPDIRECT3DDEVICE7 device) {
  const Stage* stage = GetStage(m_nStageNum);
  if (!stage) return 1;
  if (g_isUpdatePhase) Zoom();
  D3DMATRIX scale, move, world;
  VPXSetScaleMatrix(scale, m_fScale, m_fScale, 1.0f);
  VPXSetTranslateMatrix(move, static_cast<float>(stage->nX), -static_cast<float>(stage->nY), 0.0f);
  VPXMatrixMultiply(world, scale, move);
  if (!g_isUpdatePhase && device) m_sprite.Draw(device, &world, 1.0f, 1);
  return 1;
}
