// The stage's screen parts: the cockpit strip and its panels, the digit sheets, the logos and
// the banners.
#include <cmath>
#include <cstdio>

#include "pictures_stage.h"

namespace content {
namespace stage {

namespace {

const Rgb kNavy = Hex(0x1A1030);
const Rgb kP1 = Hex(0xF04848), kP2 = Hex(0x3890F8);

// A recessed slot of the cockpit where numbers or icons sit.
void Slot(Canvas& c, int x, int y, int w, int h) {
  c.roundRect(x - 1.0f, y - 1.0f, w + 2.0f, h + 2.0f, 5, Hex(0x8090B0));
  c.roundRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 4,
              Paint::Linear(0, static_cast<float>(y), 0, static_cast<float>(y + h), Hex(0x080818), Hex(0x20284A)));
}

TextStyle Plain(Rgb fill, int outline, Rgb outlineColor) {
  TextStyle s;
  s.fill = Paint(fill);
  s.outline = outline;
  s.outlineColor = outlineColor;
  return s;
}

}  // namespace

bool MakeCockpit(const std::string& gameDir) {
  bool ok = true;
  {
    // The strip under the play field. Player 1 uses the upper left band, player 2 the lower
    // right band; the slots sit where the numbers and icons are drawn.
    Canvas c(640, 96);
    c.fill(Paint::Linear(0, 0, 0, 96, {{0.0f, Hex(0x5A6A90)}, {0.08f, Hex(0x3A4668)},
                                       {0.9f, Hex(0x262C48)}, {1.0f, Hex(0x181C30)}}));
    for (int x = 0; x < 640; x += 4) c.line(x + 0.5f, 3, x + 0.5f, 95, 1, Paint(Hex(0x000000)).withAlpha(0.08f));
    c.fillRect(0, 0, 640, 2, Hex(0xA0B0D8));
    c.fillRect(0, 2, 640, 1, Hex(0x101428));
    // Player 1's plate (icons above, score below, the point label at its right end) and
    // player 2's plate lower right; each player's lives sit right of the name panel.
    c.roundRect(128, 0, 288, 50, 10, Paint(kP1).withAlpha(0.35f));
    c.roundRect(188, 48, 288, 48, 10, Paint(kP2).withAlpha(0.35f));
    Slot(c, 136, 3, 236, 44);
    Slot(c, 196, 51, 236, 44);
    Slot(c, 104, 67, 60, 29);
    Slot(c, 580, 67, 60, 29);
    // Vents on the free corners.
    for (int k = 0; k < 6; ++k) {
      c.roundRect(14.0f + k * 16, 10, 8, 40, 4, Hex(0x141830));
      c.roundRect(15.0f + k * 16, 11, 6, 38, 3, Hex(0x2A3050));
      c.roundRect(494.0f + k * 22, 10, 12, 36, 4, Hex(0x141830));
      c.roundRect(495.0f + k * 22, 11, 10, 34, 3, Hex(0x2A3050));
    }
    // Screws.
    const float screws[4][2] = {{6, 60}, {122, 8}, {482, 8}, {634, 8}};
    for (const auto& q : screws) {
      c.circle(q[0], q[1], 3.2f, Hex(0x101020));
      c.circle(q[0] - 0.4f, q[1] - 0.4f, 2.4f, Hex(0xB0B8D0));
      c.line(q[0] - 2, q[1], q[0] + 1.2f, q[1], 0.8f, Hex(0x303040));
    }
    ok = Save(c, gameDir, "CockpitBg.bmp") && ok;
  }
  // Name panels: the player's tag in the player's colour.
  for (int p = 0; p < 2; ++p) {
    Canvas c = Canvas::Keyed(105, 28);
    Rgb col = p == 0 ? kP1 : kP2;
    c.roundRect(0, 0, 105, 28, 8, kNavy);
    c.roundRect(2, 2, 101, 24, 7, Paint::Linear(0, 2, 0, 26, Lighten(col, 0.35f), Darken(col, 0.35f)));
    c.highlight(40, 8, 40, 5, kWhite, 0.45f);
    Font big(kFontSansBold, 20), small(kFontSansBold, 11);
    c.textCentered(big, p == 0 ? "1P" : "2P", 27, 14, Plain(kWhite, 2, kNavy));
    c.textCentered(small, "LIFE", 78, 14, Plain(Hex(0xFFF0B0), 1, kNavy));
    ok = Save(c, gameDir, p == 0 ? "CockpitName1.bmp" : "CockpitName2.bmp") && ok;
  }
  {
    Canvas c = Canvas::Keyed(162, 32);
    c.roundRect(0, 0, 162, 32, 9, kNavy);
    c.roundRect(2, 2, 158, 28, 8, Paint::Linear(0, 2, 0, 30, Hex(0x707890), Hex(0x303448)));
    Font f(kFontSansBold, 17);
    c.textCentered(f, "PLEASE WAIT", 81, 16, Plain(Hex(0xE8ECF8), 2, kNavy));
    ok = Save(c, gameDir, "CockpitWait.bmp") && ok;
  }
  {
    Canvas c = Canvas::Keyed(35, 22);
    c.roundRect(0, 0, 35, 22, 6, kNavy);
    c.roundRect(1.5f, 1.5f, 32, 19, 5, Paint::Linear(0, 1, 0, 21, Hex(0xFFE070), Hex(0xE08010)));
    Font f(kFontSansBold, 11);
    c.textCentered(f, "PTS", 17.5f, 11, Plain(kWhite, 1, kNavy));
    ok = Save(c, gameDir, "CockpitPoint.bmp") && ok;
  }
  return ok;
}

bool MakeDigits(const std::string& gameDir) {
  bool ok = true;
  {
    // Score digits 0..9 and the time separator, 28 x 28 each.
    Canvas c = Canvas::Keyed(308, 28);
    Font f(kFontSansBold, 27);
    for (int i = 0; i < 11; ++i) {
      std::string s = i < 10 ? std::string(1, static_cast<char>('0' + i)) : ":";
      float cx = i * 28 + 14.0f;
      TextStyle st;
      st.fill = Paint::Linear(0, 3, 0, 25, {{0.0f, Hex(0xFFFFE0)}, {0.45f, Hex(0xFFD030)}, {1.0f, Hex(0xF07010)}});
      st.outline = 2;
      st.outlineColor = kNavy;
      Canvas cell = Canvas::Keyed(28, 28);
      cell.textCentered(f, s, 14, 14, st);
      c.blit(cell, static_cast<int>(cx) - 14, 0);
    }
    ok = Save(c, gameDir, "CockpitScore.bmp") && ok;
  }
  {
    // Frame-rate glyphs "1234567890", 8 x 14 each, and the label.
    Canvas c = Canvas::Keyed(80, 14);
    Font f(kFontSansBold, 10);
    const char* order = "1234567890";
    for (int i = 0; i < 10; ++i) {
      Canvas cell = Canvas::Keyed(8, 14);
      cell.textCentered(f, std::string(1, order[i]), 4, 7, Plain(Hex(0xFFFF80), 1, kNavy));
      c.blit(cell, i * 8, 0);
    }
    ok = Save(c, gameDir, "FPSNumbers.bmp") && ok;
    Canvas l = Canvas::Keyed(24, 14);
    Font lf(kFontSansBold, 9);
    l.textCentered(lf, "FPS", 12, 7, Plain(Hex(0x80FFFF), 1, kNavy));
    ok = Save(l, gameDir, "FPS.bmp") && ok;
  }
  return ok;
}

bool MakeLogos(const std::string& gameDir) {
  bool ok = true;
  {
    Canvas c = Canvas::Keyed(235, 32);
    Lettering st;
    st.outlineWidth = 2;
    st.rimWidth = 1;
    st.top = Hex(0xE0FFFF);
    st.mid = Hex(0x40C8FF);
    st.bottom = Hex(0x2040E0);
    Letter(c, "VERORAZ 2006", 117.5f, 15, 24, 228, st);
    ok = Save(c, gameDir, "StageLogo.bmp") && ok;
  }
  {
    Canvas c = Canvas::Keyed(68, 32);
    Lettering st;
    st.outlineWidth = 2;
    st.rimWidth = 1;
    Letter(c, "STAGE", 34, 16, 20, 66, st);
    ok = Save(c, gameDir, "StageName.bmp") && ok;
  }
  return ok;
}

namespace {

// A banner: the lettering over a burst of rays, all hard-edged against the key.
Canvas Banner(int w, int h, const std::string& line1, const std::string& line2, const Lettering& st,
              Rgb ray) {
  Canvas c = Canvas::Keyed(w, h);
  float cx = w / 2.0f, cy = h / 2.0f;
  // Rays behind the text.
  for (int k = 0; k < 16; ++k) {
    float a0 = k * 2 * 3.14159265f / 16, a1 = a0 + 0.12f;
    float r = std::min(w, h * 2) * 0.48f;
    c.polygon({{cx, cy}, {cx + r * std::cos(a0), cy + r * 0.45f * std::sin(a0)},
               {cx + r * std::cos(a1), cy + r * 0.45f * std::sin(a1)}},
              ray);
  }
  c.ellipse(cx, cy, w * 0.36f, h * 0.3f, Lighten(ray, 0.3f));
  if (line2.empty()) {
    Letter(c, line1, cx, cy, h * 2 / 3, w - 8, st);
  } else {
    Letter(c, line1, cx, h * 0.3f, h * 2 / 5, w - 16, st);
    Letter(c, line2, cx, h * 0.7f, h * 2 / 5, w - 8, st);
  }
  return c;
}

}  // namespace

bool MakeBanners(const std::string& gameDir) {
  bool ok = true;
  Lettering warm;
  warm.outlineWidth = 5;
  warm.rimWidth = 3;
  ok = Save(Banner(300, 151, "READY?", "", warm, Hex(0xF08020)), gameDir, "StageStart.bmp") && ok;

  Lettering cool;
  cool.top = Hex(0xF0FFFF);
  cool.mid = Hex(0x50D8FF);
  cool.bottom = Hex(0x2050E0);
  cool.outlineWidth = 5;
  cool.rimWidth = 3;
  ok = Save(Banner(438, 151, "TIME UP!", "", cool, Hex(0x3070D0)), gameDir, "StageTimeUp.bmp") && ok;

  Lettering grim;
  grim.top = Hex(0xFFE0E0);
  grim.mid = Hex(0xFF4040);
  grim.bottom = Hex(0x901020);
  grim.outline = Hex(0x200818);
  grim.outlineWidth = 5;
  grim.rimWidth = 3;
  ok = Save(Banner(438, 151, "GAME OVER", "", grim, Hex(0x602040)), gameDir, "GameOver.bmp") && ok;

  Lettering gold = warm;
  gold.top = Hex(0xFFFFF0);
  gold.mid = Hex(0xFFE040);
  gold.bottom = Hex(0xF08010);
  ok = Save(Banner(348, 190, "STAGE", "CLEAR!", gold, Hex(0xF05080)), gameDir, "StageClear.bmp") && ok;

  {
    // The time bonus: the label on top and, on the row where the seconds and the points are
    // drawn, the "x100" between them and "PTS" after the points. The picture rests at x 280, so
    // its row holds the whole clock from the minutes digit (about x 306 on screen) to the points
    // and their "PTS" (up to about x 630).
    Canvas c = Canvas::Keyed(356, 100);
    c.roundRect(0, 0, 356, 100, 14, kNavy);
    c.roundRect(3, 3, 350, 94, 12, Paint::Linear(0, 3, 0, 97, Hex(0x3A58C0), Hex(0x182460)));
    c.roundRect(8, 64, 340, 32, 8, Hex(0x0C1230));
    Lettering st = gold;
    st.outlineWidth = 3;
    st.rimWidth = 2;
    Letter(c, "TIME BONUS", 178, 32, 36, 320, st);
    Font f(kFontSansBold, 17);
    c.textCentered(f, "x100", 143, 80, Plain(kWhite, 2, kNavy));
    c.textCentered(f, "PTS", 335, 80, Plain(Hex(0xFFE070), 2, kNavy));
    ok = Save(c, gameDir, "StageClearTimeBonus.bmp") && ok;
  }
  return ok;
}

}  // namespace stage
}  // namespace content
