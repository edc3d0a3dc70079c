#include "scenes/Clear.h"

#include "app/Input.h"
#include "core/CharTemplateSet.h"
#include "core/ElasticRecord.h"
#include "core/debug.h"
#include "core/param.h"
#include "core/timer.h"
#include "graphics/util_surface.h"
#include "effect/VPXEffect.h"
#include "pack/pelkfile.h"

namespace {

constexpr float kLinesTop = 370.0f;
// The message's text sprites: 16 pixels a byte, a shadow font of 20 rows and a text font of 18;
// a sprite is one row taller than its shadow font.
const int kCharWidth = 16;
const int kShadowHeight = 20;
const int kTextHeight = 18;
const int kLineHeight = kShadowHeight + 1;
const int kScreenHeight = 480;
// Line i is centred on kLinesTop + i * kLineHeight; it shows while its top is above the bottom.
static_assert((kScreenHeight - static_cast<int>(kLinesTop) + kLineHeight / 2) / kLineHeight + 1 == CClear::MAX_LINES,
              "the lines the screen shows");

}  // namespace

CClear::CClear() {}

CClear::~CClear() { Release(); }

int CClear::SetStage(int id) {
  m_nStageId = id;
  m_nState = STATE_IDLE;
  return 1;
}

int CClear::ReadLines(const char* path, std::vector<std::string>& lines) {
  CPackFileHolder file;
  if (!path || !pack_fopen(&file, path)) {
    DebugPrint("%s : ファイルのオープンに失敗しました。\n", path ? path : "(null)");
    return 0;
  }
  char line[TEXT_LINE_BUFFER_SIZE];
  int lineNumber = 0;
  size_t taken = 0;
  while (pack_fgets(line, sizeof line, &file)) {
    ++lineNumber;
    if (IsBlankLine(line)) continue;
    // Lines below the screen would never be seen: they are not read (a file of a great many lines
    // would otherwise make as many text sprites).
    if (taken == MAX_LINES) {
      DebugPrintOnce("%s : 画面に入るのは %d 行までです。%d 行目から後は読みません\n", path,
                     static_cast<int>(MAX_LINES), lineNumber);
      break;
    }
    ++taken;
    // Only the line end goes: a CR left behind would be drawn as a box.
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    lines.push_back(text);
  }
  pack_fclose(&file);
  return 1;
}

int CClear::Setup(LPDIRECT3DDEVICE7 device) {
  Release();
  CElasticRecord* record = CCharTemplateSet::GetInstance()->GetStageTemplate(m_nStageId);
  if (!record) {
    DebugPrint("CClear::Setup() : ＩＤがセットされていません\n");
    return 0;
  }
  const std::string picture = record->GetString("CLEAR_FILE");
  LPDIRECTDRAWSURFACE7 surface = LoadBitmapSurface(device, picture.c_str(), 1);
  if (!surface) {
    DebugPrint("サーフェスの作成に失敗しました : %s\n", picture.c_str());
    return 0;
  }
  const int made = m_picture.CreateFromSurface(device, surface, nullptr);
  surface->Release();
  if (!made) {
    DebugPrint("スプライトの作成に失敗しました。\n");
    Release();
    return 0;
  }
  DWORD w = 0, h = 0;
  m_picture.GetSize(&w, &h);
  m_nWidth = static_cast<int>(w);
  m_nHeight = static_cast<int>(h);

  const std::string messages = record->GetString("MSG_FILE");
  std::vector<std::string> texts;
  if (!ReadLines(messages.c_str(), texts)) {
    DebugPrint("%s : メッセージファイルの読み込みに失敗しました。\n", messages.c_str());
    Release();
    return 0;
  }
  for (const std::string& text : texts) {
    m_lines.push_back(CreateTextSprite(device, text.c_str(), static_cast<int>(text.size()), kCharWidth, kShadowHeight,
                                       kTextHeight, RGB(255, 255, 255), 2));
  }
  return 1;
}

void CClear::Start() {
  m_dwDuration = kDuration;
  m_dwStart = GetTime(0);
  m_nState = STATE_SHOWING;
  m_button.Init(CInput::IsAnyButton() ? 1 : 0);
}

void CClear::Control() {
  const bool pressed = m_button.Update(CInput::IsAnyButton() ? 1 : 0);
  if (m_nState == STATE_SHOWN && pressed) m_nState = STATE_FINISHED;
}

int CClear::Draw(LPDIRECT3DDEVICE7 device) {
  if (m_nState == STATE_IDLE || !device) return 1;
  if (m_nState == STATE_SHOWING && GetTime(0) - m_dwStart > m_dwDuration) m_nState = STATE_SHOWN;
  D3DMATRIX scale, move, world;
  // A picture that was not made has no size to stretch by: it is left out.
  const bool picture = m_nWidth > 0 && m_nHeight > 0;
  if (picture) {
    const float s = 640.0f / static_cast<float>(m_nWidth);
    VPXSetScaleMatrix(scale, s, s, 1.0f);
    VPXSetTranslateMatrix(move, 320.0f, -240.0f, 0.0f);
    VPXMatrixMultiply(world, scale, move);
    m_picture.Draw(device, &world, 0.2f, 0);
  }
  float y = kLinesTop;
  for (CBigSprite* line : m_lines) {
    if (!line) continue;
    VPXSetTranslateMatrix(move, 320.0f, -y, 0.0f);
    line->Draw(device, &move, 1.0f, 1);
    DWORD h = 0;
    line->GetSize(nullptr, &h);
    y += static_cast<float>(h);
  }
  if (picture) {
    VPXSetTranslateMatrix(move, 320.0f, -240.0f, 0.0f);
    m_picture.Draw(device, &move, 1.0f, 0);
  }
  return 1;
}

void CClear::Release() {
  m_picture.Release();
  m_nWidth = m_nHeight = 0;
  for (CBigSprite* line : m_lines) delete line;
  m_lines.clear();
}
