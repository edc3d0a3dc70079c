/*
 * Tests the number displays drawn with sprites. It covers text formatting with a clamped digit
 * count, the two-place value text, counting toward a target, pop-up numbers that register in the
 * CNumber render set and leave it, per-digit squash pops, digits drawn from a generated bitmap
 * sheet, the minutes-and-seconds display, and the frame rate display blitted from its own bitmaps.
 * The fixture resets the frame clock and all timers before each test. Afterwards it releases the
 * loaded digit sheet and destroys the render set singleton, so no texture or registration carries
 * over into the next test. Each sheet cell is one solid colour, so a drawn pixel shows which digit
 * cell was sampled.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <sys/stat.h>

#include "core/timer.h"
#include "graphics/Number.h"
#include "test_sprite_support.h"

namespace {

// Digit cells of 28 x 28: digit d is one flat colour, the separator (cell 10) white.
uint32_t CellColour(int cell) {
  static const uint32_t kColours[11] = {0xFF0000, 0x0000FF, 0xFF00FF, 0xFFFF00, 0x00FFFF,
                                        0x800000, 0x000080, 0x8000FF, 0xFF0080, 0x800080, 0xFFFFFF};
  return kColours[cell];
}
uint32_t DigitSheet(int x, int) { return CellColour(x / 28); }

uint16_t To565(uint32_t rgb) {
  // Keeps the top 5, 6 and 5 bits of red, green and blue and packs them as 565; white 0xFFFFFF
  // packs to 0xFFFF.
  return static_cast<uint16_t>((((rgb >> 16) & 0xFF) >> 3) << 11 | (((rgb >> 8) & 0xFF) >> 2) << 5 | ((rgb & 0xFF) >> 3));
}

class NumberTest : public vztest::SpriteFixture {
 protected:
  void SetUp() override {
    SpriteFixture::SetUp();
    if (HasFatalFailure()) return;
    ResetFrameClock();
    ResetAllTimers();
  }
  void TearDown() override {
    // Releasing the sheet and destroying the render set singleton keeps textures and registrations
    // from one test out of the next.
    CNumber::ReleaseDigits();
    CRenderSet<CNumber>::DestroyInstance();
    SpriteFixture::TearDown();
  }
  void LoadSheet() {
    vztest::WriteBmp("number_digits.bmp", 28 * 11, 28, &DigitSheet);
    // The last argument matches the 28-pixel cells written above.
    ASSERT_EQ(1, CNumber::LoadDigits(Device(), "number_digits.bmp", 28));
  }
  void DrawPass(CNumber& n) {
    // The update flag is cleared, so Draw renders inside a scene.
    g_isUpdatePhase = 0;
    ASSERT_TRUE(BeginScene());
    n.Draw(Device());
    ASSERT_TRUE(EndScene());
  }
};

TEST_F(NumberTest, FormatsWithTheDigitCount) {
  struct Case {
    int digits, value;
    const char* text;
  } cases[] = {
      {1, 5, "5"},        {3, 7, "007"},     {3, -5, "-05"},    {2, 12345, "12345"},
      {15, 123, "000000000000123"},          {15, INT_MIN, "-00002147483648"},
      {16, 42, "000000000000042"},           {40, INT_MAX, "000002147483647"},
      // Fewer than one place keeps one: a negative count would pad on the right.
      {0, 7, "7"},        {-20, 7, "7"},     {INT_MIN, -42, "-42"},
  };
  // Widths count the sign: 3 places of -5 give "-05", and 15 places of INT_MIN give the sign plus
  // 14 characters. A value wider than the count, such as 12345 in 2 places, prints in full.
  for (const Case& c : cases) {
    CNumber n(0);
    n.SetDigits(c.digits);
    n.Set(c.value);
    EXPECT_EQ(c.text, n.GetText()) << c.digits << " " << c.value;
    EXPECT_EQ(c.value, n.GetValue());
    // GetDigits reports the clamped count: 16 and 40 read back as 15, while 0, -20 and INT_MIN
    // read back as 1.
    EXPECT_EQ(c.digits > 15 ? 15 : c.digits < 1 ? 1 : c.digits, n.GetDigits());
  }
  CNumber n(9);
  EXPECT_EQ("9", n.GetText());
  // Add refreshes the text as well: 9 + 3 prints as "12" with one digit place.
  n.Add(3);
  EXPECT_EQ("12", n.GetText());
  n.Clear();
  EXPECT_EQ("0", n.GetText());
}

TEST_F(NumberTest, TooManyDigitsIsReported) {
  CNumber n(1);
  // Empty the captured debug output so only what SetDigits writes is compared.
  vztest::CapturedDebugText().clear();
  n.SetDigits(15);
  EXPECT_EQ("", vztest::CapturedDebugText());
  // A count above 15 writes one line of debug text; 15 itself writes nothing.
  n.SetDigits(16);
  EXPECT_EQ("桁数は最大で 15 です。\n", vztest::CapturedDebugText());
}

TEST_F(NumberTest, ValueTextFormatsTwoDigitsOrMore) {
  CValueText t;
  EXPECT_EQ("0", t.GetText());
  const struct {
    int v;
    const char* text;
  } cases[] = {{60, "60"}, {5, "05"}, {100, "100"}, {-3, "-3"}};
  for (const auto& c : cases) {
    t.SetValue(c.v);
    EXPECT_EQ(c.text, t.GetText());
    EXPECT_EQ(c.v, t.GetValue());
  }
  // Draw with no device returns 0.
  EXPECT_EQ(0, t.Draw(nullptr));
}

TEST_F(NumberTest, CountsTowardTheTargetEverySecondPass) {
  const struct {
    int start, step, target;
    std::vector<int> shown;
  } cases[] = {{0, 7, 20, {7, 14, 20}}, {0, 5, 10, {5, 10, 10}}, {30, -12, 5, {18, 6, 5}}};
  for (const auto& c : cases) {
    CCountNumber n;
    n.Set(c.start);
    n.StartCount(c.step, c.target);
    ASSERT_EQ(1, n.IsCounting());
    std::vector<int> shown;
    int passes = 0;
    // The 100-pass cap stops a count that never reaches its target.
    while (n.IsCounting() && passes < 100) {
      AdvanceFrameClock();
      const int before = n.GetValue();
      n.Update();
      ++passes;
      if (passes % 2 == 1) EXPECT_EQ(before, n.GetValue()) << "odd pass " << passes;
      else shown.push_back(n.GetValue());
    }
    EXPECT_EQ(c.shown, shown) << c.step;
    EXPECT_EQ(c.target, n.GetValue());
  }
  CCountNumber n;
  // A step of 0 does not start counting.
  n.StartCount(0, 50);
  EXPECT_EQ(0, n.IsCounting());
  n.Set(3);
  n.StartCount(10, 50);
  // Two clock advances before one Update, as on the even passes above, so the value moves once: 3
  // + 10 = 13.
  AdvanceFrameClock();
  AdvanceFrameClock();
  n.Update();
  EXPECT_EQ(13, n.GetValue());
  // Cancel puts back the value from when StartCount was called and stops counting.
  n.Cancel();
  EXPECT_EQ(3, n.GetValue());
  EXPECT_EQ(0, n.IsCounting());
}

TEST_F(NumberTest, PopupRisesFortyPassesThenLeavesItsSet) {
  const struct {
    int value;
    float scale;
  } scales[] = {{50, 0.6f}, {100, 0.6f}, {101, 0.63f}, {1000, 0.66f}, {1200, 0.7f}, {10000, 0.7f}};
  for (const auto& c : scales) {
    CNumber n(c.value);
    n.StartPopup(0, 0);
    g_isUpdatePhase = 0;
    n.Execute(nullptr, Device());
    EXPECT_FLOAT_EQ(c.scale, n.GetPopupScale()) << c.value;
  }
  // Without StartPopup, Execute leaves the scale at 1.0 even for a large value.
  CNumber big(20000);
  big.Execute(nullptr, Device());
  EXPECT_FLOAT_EQ(1.0f, big.GetPopupScale());

  CNumber n(1200);
  n.StartPopup(100.0f, -200.0f);
  const int index = n.GetIndex();
  ASSERT_GE(index, 0);
  // StartPopup registers the number in the singleton set at the index it reports.
  EXPECT_EQ(&n, CRenderSet<CNumber>::GetInstance()->Get(index));
  // Each iteration is one update pass and two draw passes. Only the update pass raises y by 0.5,
  // so after pass p, y is -200 + 0.5p. On pass 40 the number leaves the set and its index reads
  // -1.
  for (int pass = 1; pass <= 40; ++pass) {
    g_isUpdatePhase = 1;
    CRenderSet<CNumber>::GetInstance()->ExecuteAll(nullptr, Device());
    // A Tab pause: draw passes only, nothing moves.
    g_isUpdatePhase = 0;
    CRenderSet<CNumber>::GetInstance()->ExecuteAll(nullptr, Device());
    CRenderSet<CNumber>::GetInstance()->ExecuteAll(nullptr, Device());
    EXPECT_FLOAT_EQ(-200.0f + 0.5f * pass, n.GetPopupPosition().y);
    EXPECT_EQ(pass < 40 ? index : -1, n.GetIndex()) << pass;
  }
  EXPECT_FLOAT_EQ(0.7f, n.GetPopupScale());
  EXPECT_EQ(nullptr, CRenderSet<CNumber>::GetInstance()->Get(index));
  // The global phase flag is left at 0 for the tests that follow.
  g_isUpdatePhase = 0;
}

TEST_F(NumberTest, DestroyedPopupLeavesItsSet) {
  int index = -1;
  {
    CNumber n(5);
    n.StartPopup(0, 0);
    index = n.GetIndex();
    ASSERT_GE(index, 0);
  }
  EXPECT_EQ(nullptr, CRenderSet<CNumber>::GetInstance()->Get(index));
}

TEST_F(NumberTest, ChangedDigitsPopAndSettle) {
  CPopNumber n(9);
  n.SetDigits(2);
  EXPECT_EQ("09", n.GetText());
  n.Add(1);  // "09" -> "10": both places change
  n.Set(11);  // flags nothing
  // Scale y over five passes at the default factor 0.3 is 1 - 0.3, then 1 - 1.5 x 0.3 twice, then
  // 1 - 0.3, then 1. Scale x is always the reciprocal, so x times y stays 1.
  const float ys[5] = {0.7f, 0.55f, 0.55f, 0.7f, 1.0f};
  for (int pass = 0; pass < 6; ++pass) {
    n.UpdatePop();
    for (int i = 0; i < 2; ++i) {
      const CPopNumber::PopState& p = n.GetPopState(i);
      // The first UpdatePop clears the changed flag; the pass count runs from there.
      EXPECT_EQ(0, p.changed);
      if (pass < 5) {
        EXPECT_NEAR(ys[pass], p.scale.y, 1e-5f) << pass;
        EXPECT_NEAR(1.0f / ys[pass], p.scale.x, 1e-5f) << pass;
        EXPECT_EQ(0, p.settled) << pass;
      } else {
        EXPECT_EQ(1.0f, p.scale.y);
        EXPECT_EQ(1.0f, p.scale.x);
        EXPECT_EQ(1, p.settled);
      }
    }
  }
  n.Add(1);  // "11" -> "12": only the last place
  EXPECT_EQ(0, n.GetPopState(0).changed);
  EXPECT_EQ(1, n.GetPopState(1).changed);
  // With popping off, Add updates the value but flags nothing, even though 12 + 10 = 22 changes
  // place 0.
  n.SetPopping(0);
  n.UpdatePop();
  n.Add(10);
  EXPECT_EQ(0, n.GetPopState(0).changed);
}

// The pop factor sets how deep a changed digit squashes; the pop keeps its five passes.
TEST_F(NumberTest, PopFactorSetsTheSquashDepth) {
  const struct {
    float factor;
    float got;  // the factor the display keeps
    float ys[5];
  } cases[] = {
      {0.3f, 0.3f, {0.7f, 0.55f, 0.55f, 0.7f, 1.0f}},      // the lives and score displays
      {0.25f, 0.25f, {0.75f, 0.625f, 0.625f, 0.75f, 1.0f}},  // the jump count
      {0.0f, 0.3f, {0.7f, 0.55f, 0.55f, 0.7f, 1.0f}},      // ignored: the pop stays as it was
      {-1.0f, 0.3f, {0.7f, 0.55f, 0.55f, 0.7f, 1.0f}},
      {2.0f, 0.5f, {0.5f, 0.25f, 0.25f, 0.5f, 1.0f}},      // never squashed flat
  };
  for (const auto& c : cases) {
    CPopNumber n(1);
    // Factors at or below zero are ignored and 0.3 is kept; 2.0 is held to 0.5, so y dips to 0.25
    // and never to zero. The factor 0.25 gives 0.75 and 1 - 1.5 x 0.25 = 0.625.
    n.SetPopFactor(c.factor);
    EXPECT_FLOAT_EQ(c.got, n.GetPopFactor()) << c.factor;
    n.Add(1);
    for (int pass = 0; pass < 6; ++pass) {
      n.UpdatePop();
      const CPopNumber::PopState& p = n.GetPopState(0);
      if (pass < 5) {
        EXPECT_NEAR(c.ys[pass], p.scale.y, 1e-5f) << c.factor << " pass " << pass;
        EXPECT_EQ(0, p.settled) << c.factor << " pass " << pass;
      } else {
        EXPECT_EQ(1, p.settled) << c.factor;
        EXPECT_EQ(1.0f, p.scale.y);
      }
    }
  }
}

// A pop-up that does not rise stays in its set until its owner takes it out.
TEST_F(NumberTest, StandingPopupStaysUntilTakenOut) {
  CNumber n(3);
  n.SetPopupSpeed(0.0f);
  // Speed 0 makes the pop-up stand still: 200 update passes leave y at -20 and the number still
  // registered.
  n.StartPopup(10.0f, -20.0f);
  for (int pass = 0; pass < 200; ++pass) {
    g_isUpdatePhase = 1;
    n.Execute(nullptr, Device());
  }
  g_isUpdatePhase = 0;
  EXPECT_GE(n.GetIndex(), 0);
  EXPECT_FLOAT_EQ(-20.0f, n.GetPopupPosition().y);
  n.SetPopupPosition(30.0f, -40.0f);
  EXPECT_FLOAT_EQ(30.0f, n.GetPopupPosition().x);
  // Unregister takes it out of the set and resets its index to -1.
  n.Unregister();
  EXPECT_EQ(-1, n.GetIndex());
}

// Centred row at pixel (320, 240): cell i of n has its centre at 320 + (i - n/2) * 28 + 14.
TEST_F(NumberTest, DigitsAreDrawnInTheirCells) {
  LoadSheet();
  const struct {
    int digits, value;
  } cases[] = {{2, 12}, {3, 905}, {1, 7}, {4, -31}};
  for (const auto& c : cases) {
    CNumber n(0);
    n.SetDigits(c.digits);
    n.Set(c.value);
    n.SetOffset(D3DVECTOR{320.0f, -240.0f, 0.0f});
    Clear(0xFF000000u);
    DrawPass(n);
    const std::string& text = n.GetText();
    const int len = static_cast<int>(text.size());
    for (int i = 0; i < len; ++i) {
      // The same formula as above, written with 2i - len: place 1 of 3 has its centre at 320 + (2
      // - 3) x 14 + 14 = 320.
      const int cx = 320 + (2 * i - len) * 14 + 14;
      // The minus sign samples no digit cell, so its place stays black.
      const uint16_t expected = text[static_cast<size_t>(i)] == '-' ? 0 : To565(CellColour(text[static_cast<size_t>(i)] - '0'));
      EXPECT_EQ(expected, Pixel565(cx, 240)) << text << " place " << i;
      // A second probe 12 pixels left and 10 up stays inside the same 28-pixel cell.
      EXPECT_EQ(expected, Pixel565(cx - 12, 230)) << text << " place " << i;
    }
    // Just outside both ends of the row, the cleared black remains.
    EXPECT_EQ(0, Pixel565(320 - len * 14 - 2, 240)) << text;
    EXPECT_EQ(0, Pixel565(320 + len * 14 + 1, 240)) << text;
  }
}

// "007": the leading zeros at half alpha over white, the seven opaque.
TEST_F(NumberTest, LeadingZerosAreHalfTransparent) {
  LoadSheet();
  CPopNumber n(7);
  n.SetDigits(3);
  n.SetOffset(D3DVECTOR{320.0f, -240.0f, 0.0f});
  Clear(0xFFFFFFFFu);
  DrawPass(n);
  // Sprite alpha 0.5: stage alpha = texture 1 x 0.5 + diffuse 0.5 x 0.5 = 0.75. Red over white:
  // red stays 31, green 63 x 0.25 = 15.75 -> 16, blue 31 x 0.25 = 7.75 -> 8.
  for (int x : {278, 306}) EXPECT_EQ(static_cast<uint16_t>((31 << 11) | (16 << 5) | 8), Pixel565(x, 240)) << x;
  // The 7 is drawn at full alpha, so its cell colour replaces the white.
  EXPECT_EQ(To565(CellColour(7)), Pixel565(334, 240));
}

// 125 seconds: "2", the separator and "05" at the anchors.
TEST_F(NumberTest, TimeDisplayShowsMinutesSeparatorAndSeconds) {
  LoadSheet();
  // 125 seconds is 2 minutes and 5 seconds. The three positions anchor the minutes, the separator
  // and the seconds pair.
  CPlacedPopNumber t(125);
  t.SetPositions(D3DVECTOR{100.0f, -100.0f, 0.0f}, D3DVECTOR{150.0f, -100.0f, 0.0f},
                 D3DVECTOR{220.0f, -100.0f, 0.0f});
  Clear(0xFF000000u);
  DrawPass(t);
  EXPECT_EQ(To565(CellColour(2)), Pixel565(100, 100));
  EXPECT_EQ(To565(CellColour(10)), Pixel565(150, 100));
  // The seconds are two cells centred on x 220, so their centres are at 206 and 234.
  EXPECT_EQ(To565(CellColour(0)), Pixel565(206, 100));
  EXPECT_EQ(To565(CellColour(5)), Pixel565(234, 100));

  // The score display follows its count, not its own value.
  CScoreNumber s(0);
  s.SetPositions(D3DVECTOR{100.0f, -100.0f, 0.0f}, D3DVECTOR{150.0f, -100.0f, 0.0f},
                 D3DVECTOR{220.0f, -100.0f, 0.0f});
  // Set and Add act on the count, and GetValue follows it.
  s.Set(61);
  EXPECT_EQ(61, s.GetCount().GetValue());
  s.Add(60);
  EXPECT_EQ(121, s.GetCount().GetValue());
  EXPECT_EQ(121, s.GetValue());
  // Setting only the count to 183 draws 3, 0, 3, so drawing reads the count.
  s.GetCount().Set(183);
  Clear(0xFF000000u);
  DrawPass(s);
  EXPECT_EQ(To565(CellColour(3)), Pixel565(100, 100));
  EXPECT_EQ(To565(CellColour(0)), Pixel565(206, 100));
  EXPECT_EQ(To565(CellColour(3)), Pixel565(234, 100));
}

uint32_t FpsLabel(int, int) { return 0xFF0000; }
// Glyph g (8 x 14) is '1' + g; '0' is glyph 9. Each glyph is blue with its index in the red bits.
uint32_t FpsGlyphs(int x, int) { return (static_cast<uint32_t>(x / 8) * 24u) << 16 | 0x0000FF; }

TEST_F(NumberTest, FrameRateDisplayBlitsLabelAndDigits) {
  CFPSDisplay fps;
  // Draw before Load returns 0.
  EXPECT_EQ(0, fps.Draw(Back()));
  // Load reads its two bitmaps from a Stage directory under the working directory.
  mkdir("Stage", 0755);
  vztest::WriteBmp("Stage/FPSNumbers.bmp", 80, 14, &FpsGlyphs);
  vztest::WriteBmp("Stage/FPS.bmp", 24, 14, &FpsLabel);
  ASSERT_EQ(1, fps.Load(Device()));
  fps.SetPosition(D3DVECTOR{5.0f, 461.0f, 0.0f});
  fps.SetValue(60);
  Clear(0xFF000000u);
  ASSERT_EQ(1, fps.Draw(Back()));
  // The 24 x 14 label starts at the position; (5, 461) and (28, 474) are its opposite corners.
  EXPECT_EQ(To565(0xFF0000), Pixel565(5, 461));
  EXPECT_EQ(To565(0xFF0000), Pixel565(28, 474));
  // Digits follow the label with no gap: "6" starts at x 29 = 5 + 24, and "0" one 8-pixel glyph
  // later at 37.
  EXPECT_EQ(To565(FpsGlyphs(8 * 5, 0)), Pixel565(29, 461));  // '6' is glyph 5
  EXPECT_EQ(To565(FpsGlyphs(8 * 9, 0)), Pixel565(37, 467));  // '0' is glyph 9
  // Past the two digits at x 45, and left of the label, the background stays black.
  EXPECT_EQ(0, Pixel565(45, 467));
  EXPECT_EQ(0, Pixel565(4, 461));

  // Released before the devices go: nothing more is drawn, and a second release is harmless.
  fps.Release();
  fps.Release();
  Clear(0xFF000000u);
  EXPECT_EQ(0, fps.Draw(Back()));
  EXPECT_EQ(0, Pixel565(5, 461));
}

}  // namespace
