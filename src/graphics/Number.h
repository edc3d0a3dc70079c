// Number displays. The CNumber family draws decimal digits as textured quads inside a scene, one
// shared sprite per digit: plain numbers, numbers counting toward a target, score pop-ups that
// float up and vanish, numbers whose changed digits squash and spring back, and minutes-and-seconds
// time displays. CValueText / CFPSDisplay blit the frame-rate number onto the render target with
// DirectDraw, outside any scene.
#pragma once

#include <string>

#include "core/renderset.h"
#include "direct3d.h"
#include "directdraw.h"
#include "graphics/Sprite.h"

class CNumber : public CRenderSetMember<CNumber> {
 public:
  enum { MAX_DIGITS = 15, DIGIT_COUNT = 10 };

  explicit CNumber(int value = 0);
  ~CNumber() override {}

  // Cuts the ten digit sprites and the separator from one row of square cells. 1, or 0 when the
  // file does not load.
  static int LoadDigits(LPDIRECT3DDEVICE7 device, const char* fileName, int cell);
  static void ReleaseDigits();
  static int GetCellSize() { return s_cellSize; }
  static CSprite* GetDigitSprite(int digit) { return &s_digits[digit]; }
  static CSprite* GetSeparatorSprite() { return &s_separator; }

  int Execute(IDirectDrawSurface7* target, IDirect3DDevice7* device) override;
  virtual void Add(int d);
  virtual void Set(int v);
  virtual void SetDigits(int n);
  virtual int Draw(IDirect3DDevice7* device);

  int GetValue() const { return m_value; }
  void Clear() { Set(0); }
  int GetDigits() const { return m_digits; }
  const std::string& GetText() const { return m_text; }
  void SetGlyphScale(float s) { m_glyphScale = s; }
  void SetNumberScale(float s) { m_numberScale = s; }
  void SetOffset(const D3DVECTOR& v) { m_offset = v; }
  const D3DVECTOR& GetOffset() const { return m_offset; }

  // Starts a score pop-up at (x, y): registers it in the number render set.
  void StartPopup(float x, float y);
  const D3DVECTOR& GetPopupPosition() const { return m_popupPosition; }
  void SetPopupPosition(float x, float y) {
    m_popupPosition.x = x;
    m_popupPosition.y = y;
  }
  // Rise per update pass of a pop-up (0.5). A pop-up that does not rise stays shown until its
  // owner takes it out of the render set.
  void SetPopupSpeed(float speed) { m_popupSpeed = speed; }
  float GetPopupSpeed() const { return m_popupSpeed; }
  float GetPopupScale() const { return m_popupScale; }
  float GetPopupDistance() const { return m_popupDistance; }

 protected:
  // "%0*d" of count and v into a bounded buffer.
  static std::string Format(int count, int v);
  // x of position i in a centred row of n cells.
  static float CellX(int i, int n);

  int m_value;
  int m_digits = 1;
  std::string m_text;
  float m_glyphScale = 1.0f;
  float m_numberScale = 1.0f;
  D3DVECTOR m_offset = {0.0f, 0.0f, 0.0f};
  D3DVECTOR m_popupPosition = {0.0f, 0.0f, 0.0f};
  float m_popupScale = 1.0f;
  float m_popupDistance = 0.0f;
  float m_popupSpeed = 0.5f;

  static CSprite s_digits[DIGIT_COUNT];
  static CSprite s_separator;
  static int s_cellSize;
};

class CCountNumber : public CNumber {
 public:
  CCountNumber() : CNumber(0) {}
  ~CCountNumber() override {}

  void StartCount(int step, int target);
  void Update();
  int IsCounting() const { return m_counting; }
  void Cancel();

 private:
  int m_interval = 20;
  DWORD m_lastStepTime = 0;
  int m_step = 0;
  int m_startValue = 0;
  int m_target = 0;
  int m_counting = 0;
};

class CPopNumber : public CNumber {
 public:
  enum { POP_STATES = 16 };
  struct PopState {
    int changed = 0;
    int settled = 1;
    float speed = 0.0f;
    float acceleration = 0.0f;
    D3DVECTOR scale = {1.0f, 1.0f, 1.0f};
  };

  explicit CPopNumber(int value = 0);
  ~CPopNumber() override {}

  void Add(int d) override;
  void Set(int v) override;
  void SetDigits(int n) override;
  int Draw(IDirect3DDevice7* device) override;
  // Starts and advances the digit pops; once per update pass.
  void UpdatePop();
  const PopState& GetPopState(int i) const { return m_pops[i]; }
  void SetPopping(int on) { m_popping = on; }
  // How deep a changed digit squashes: it starts shrinking by the factor per pass and springs back
  // under half the factor, so the pop always takes five passes (0.3: 0.7, 0.55, 0.55, 0.7, 1.0;
  // the cockpit's lives and score use 0.3, the jump count 0.25). A factor of 0 or less keeps the
  // pop as it was; one above 0.5 is taken as 0.5.
  void SetPopFactor(float factor);
  float GetPopFactor() const { return -m_startPopSpeed; }

 protected:
  // The squash of pop state i about the digit's lower edge.
  void PopMatrix(int i, D3DMATRIX* out) const;

  PopState m_pops[POP_STATES];
  std::string m_previousText;
  float m_startPopSpeed = -0.3f;
  float m_startPopAcceleration = 0.15f;
  int m_popping = 1;
  float m_leadingZeroAlpha = 0.5f;
};

class CPlacedPopNumber : public CPopNumber {
 public:
  // The longest time the display shows: one digit of minutes and two of seconds (9:59).
  enum { MAX_SECONDS = 9 * 60 + 59 };

  explicit CPlacedPopNumber(int value = 0) : CPopNumber(value) {}
  ~CPlacedPopNumber() override {}

  void SetPositions(const D3DVECTOR& minutes, const D3DVECTOR& separator, const D3DVECTOR& seconds);
  int Draw(IDirect3DDevice7* device) override;

 protected:
  // Draws `seconds` as minutes, separator and two seconds digits.
  void DrawTime(IDirect3DDevice7* device, int seconds);

  D3DVECTOR m_minutesAnchor = {0.0f, 0.0f, 0.0f};
  D3DVECTOR m_secondsAnchor = {0.0f, 0.0f, 0.0f};
  D3DVECTOR m_separatorAnchor = {0.0f, 0.0f, 0.0f};
};

class CScoreNumber : public CPlacedPopNumber {
 public:
  explicit CScoreNumber(int value = 0) : CPlacedPopNumber(value) {}
  ~CScoreNumber() override {}

  void Add(int d) override;
  void Set(int v) override;
  int Draw(IDirect3DDevice7* device) override;
  CCountNumber& GetCount() { return m_count; }

 private:
  CCountNumber m_count;
};

class CValueText {
 public:
  CValueText() = default;
  virtual ~CValueText() {}
  CValueText(const CValueText&) = delete;
  CValueText& operator=(const CValueText&) = delete;

  virtual int GetDigits() { return 2; }
  virtual void SetValue(int v);
  virtual int GetValue() { return m_value; }
  virtual int Draw(IDirectDrawSurface7* target) {
    (void)target;
    return 0;
  }
  const std::string& GetText() const { return m_text; }

 protected:
  int m_value = 0;
  std::string m_text = "0";
};

class CFPSDisplay : public CValueText {
 public:
  CFPSDisplay() = default;
  ~CFPSDisplay() override;

  // Loads the glyphs and the label, both keyed on pure green. 1, or 0 when one does not load.
  int Load(LPDIRECT3DDEVICE7 device);
  // Frees the glyphs and the label (the shut-down calls it before the devices go); safe to run
  // twice, and Draw then draws nothing until the next Load.
  void Release();
  void SetPosition(const D3DVECTOR& v) { m_position = v; }
  int Draw(IDirectDrawSurface7* target) override;

 private:
  IDirectDrawSurface7* m_label = nullptr;
  IDirectDrawSurface7* m_glyphs = nullptr;
  D3DVECTOR m_position = {0.0f, 0.0f, 0.0f};
};
