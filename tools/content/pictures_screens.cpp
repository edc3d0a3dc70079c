// The pictures of the game's screens: caution and splash logo (Start), title screen (Title),
// ending (Ending), and in Stage the backgrounds, the clear pictures, the staff ticker and the
// stage map.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "generators.h"
#include "pictures_screens.h"

namespace content {
namespace screens {

bool WritePicture(const Canvas& c, const std::string& gameDir, const std::string& relPath) {
  std::string rel = relPath;
  for (char& ch : rel)
    if (ch == '\\') ch = '/';
  return WriteBmp(c, gameDir + "/" + rel);
}

namespace {

constexpr float kPi = 3.14159265f;

const Rgb kInk = Hex(0x1a1038);  // outline colour of the lettering

TextStyle Lettering(const Paint& fill, int outline, Rgb outlineColor = kInk) {
  TextStyle s;
  s.fill = fill;
  s.outline = outline;
  s.outlineColor = outlineColor;
  return s;
}

// The largest size (up to 'maxSize') at which 's' fits 'maxWidth' pixels.
int FitSize(const char* fontPath, const std::string& s, int maxSize, int maxWidth) {
  for (int size = maxSize; size > 8; --size) {
    Font f(fontPath, size);
    if (f.measure(s).width <= maxWidth) return size;
  }
  return 8;
}

void Ball(Canvas& c, float x, float y, float r, Rgb col) {
  c.circle(x, y, r + 2, kInk);
  c.circle(x, y, r, Paint::Radial(x - r * 0.35f, y - r * 0.35f, r * 1.45f,
                                  {{0, Lighten(col, 0.7f)}, {0.45f, col}, {1, Darken(col, 0.55f)}}));
  c.ellipse(x - r * 0.35f, y - r * 0.42f, r * 0.32f, r * 0.18f, Paint(kWhite).withAlpha(0.85f), -0.6f);
}

std::vector<PointF> Star(float cx, float cy, float outer, float inner, int points, float rot = 0) {
  std::vector<PointF> pts;
  for (int i = 0; i < points * 2; ++i) {
    const float a = rot - kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(points);
    const float r = (i % 2 == 0) ? outer : inner;
    pts.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
  }
  return pts;
}

// ---- Start ----------------------------------------------------------------------------------

Canvas Caution() {
  Canvas c(640, 480);
  c.fill(Paint::Linear(0, 0, Hex(0x0c1030), 0, 480, Hex(0x1c2460)));
  // hazard stripes top and bottom
  for (int band = 0; band < 2; ++band) {
    const int y0 = band == 0 ? 0 : 452;
    c.fillRect(0, y0, 640, 28, Hex(0xf2c31a));
    for (int k = -2; k < 24; ++k) {
      const float x = static_cast<float>(k) * 32;
      c.polygon({{x, static_cast<float>(y0)}, {x + 16, static_cast<float>(y0)},
                 {x + 44, static_cast<float>(y0 + 28)}, {x + 28, static_cast<float>(y0 + 28)}},
                Hex(0x141414));
    }
  }
  // warning sign
  const std::vector<PointF> tri = {{92, 56}, {142, 142}, {42, 142}};
  c.polygon({{92, 48}, {150, 148}, {34, 148}}, kInk);
  c.polygon(tri, Paint::Linear(0, 56, Hex(0xffe04a), 0, 142, Hex(0xf2a01a)));
  c.roundRect(87, 78, 10, 40, 4, kInk);
  c.circle(92, 129, 6, kInk);
  Font big(kFontSansBold, 64);
  c.text(big, "CAUTION", 172, 64, Lettering(Paint::Linear(0, 64, Hex(0xfff2a0), 0, 128, Hex(0xf2a01a)), 4));
  Font sub(kFontSansBold, 20);
  c.text(sub, "FOR YOUR HEALTH AND SAFETY", 176, 140, Lettering(Hex(0x9ad0ff), 0));
  c.fillRect(40, 178, 560, 3, Hex(0xf2c31a));

  Font body(kFontSans, 17);
  const char* lines[] = {
      "Play in a well-lit room and sit well back from the screen.",
      "Take a break of 10 to 15 minutes every hour, even if you",
      "do not feel you need one.",
      "Stop playing at once if you feel dizzy, sick or tired, or if",
      "your eyes, wrists or arms begin to hurt.",
      "A very small number of people may have seizures when they",
      "see flashing lights or patterns. If you or anyone in your",
      "family has ever had one, ask a doctor before you play.",
  };
  // Every point set off from the next by the same gap, the last well clear of the prompt.
  int y = 194;
  for (int i = 0; i < 8; ++i) {
    const bool bullet = i == 0 || i == 1 || i == 3 || i == 5;
    if (bullet) c.circle(52, static_cast<float>(y + 9), 4, Hex(0xf2c31a));
    c.text(body, lines[i], 66, y, Lettering(Hex(0xf0f2ff), 0));
    y += (i == 0 || i == 2 || i == 4) ? 32 : 24;
  }
  Font press(kFontSansBold, 18);
  c.textCentered(press, "PRESS ANY BUTTON", 320, 430, Lettering(Hex(0xffffff), 2, Hex(0x303880)));
  c.clearNearKeys();
  return c;
}

Canvas SplashLogo() {
  Canvas c = Canvas::Keyed(400, 120);
  // a glowing bulb with rays
  const float bx = 58, by = 58;
  for (int i = 0; i < 12; ++i) {
    const float a = kPi * 2 * static_cast<float>(i) / 12.0f;
    const float ca = std::cos(a), sa = std::sin(a);
    c.polygon({{bx + ca * 34 - sa * 6, by + sa * 34 + ca * 6}, {bx + ca * 56, by + sa * 56},
               {bx + ca * 34 + sa * 6, by + sa * 34 - ca * 6}},
              i % 2 ? Hex(0xffb01a) : Hex(0xff7a1a));
  }
  c.circle(bx, by, 36, kInk);
  c.circle(bx, by, 33, Paint::Radial(bx - 10, by - 12, 46, Hex(0xfffbe0), Hex(0xffb020)));
  Font eight(kFontSansBold, 34);
  c.textCentered(eight, "88", bx, by + 1, Lettering(Hex(0xe04a1a), 0));
  Font f(kFontSansBold, FitSize(kFontSansBold, "lumens", 70, 270));
  c.text(f, "lumens", 114, 24,
         Lettering(Paint::Linear(0, 24, Hex(0xffa030), 0, 80, Hex(0xd0401a)), 4));
  Font small(kFontSansBold, 14);
  c.text(small, "S O F T W A R E   W O R K S", 140, 98, Lettering(Hex(0x303880), 0));
  c.clearNearKeys();
  return c;
}

// ---- Title ----------------------------------------------------------------------------------

Canvas TitleBack() {
  Canvas c(80, 80, Hex(0x1a2058));
  const float centres[][2] = {{0, 0}, {80, 0}, {0, 80}, {80, 80}, {40, 40}};
  for (const auto& p : centres) {
    const float x = p[0], y = p[1];
    c.polygon({{x, y - 40}, {x + 40, y}, {x, y + 40}, {x - 40, y}}, Hex(0x262e74));
    c.polygon({{x, y - 30}, {x + 30, y}, {x, y + 30}, {x - 30, y}}, Hex(0x20286a));
    c.circle(x, y, 4, Hex(0x3a4aa0));
  }
  const float dots[][2] = {{40, 0}, {0, 40}, {80, 40}, {40, 80}};
  for (const auto& p : dots) c.circle(p[0], p[1], 2, Hex(0x5a6ac8));
  return c;
}

Canvas TitleLogo() {
  Canvas c = Canvas::Keyed(620, 180);
  const std::string word = "VERORAZ";
  // The title screen blinks its badge over the logo's top-right corner (screen x 425 on, the
  // logo's own x 415 on, down to y 96): the lettering keeps to the left of it so both read.
  const int size = FitSize(kFontSansBold, word, 140, 396);
  Font f(kFontSansBold, size);
  f.letterSpacing = 2;
  const auto sz = f.measure(word);
  const int x = 8 + (396 - sz.width) / 2, y = 14;
  // a white rim, a dark outline, then the sunset-coloured letters
  c.text(f, word, x, y, Lettering(kWhite, 10, kWhite));
  c.text(f, word, x, y, Lettering(kInk, 6));
  c.text(f, word, x, y,
         Lettering(Paint::Linear(0, static_cast<float>(y), 0, static_cast<float>(y + sz.height),
                                 {{0, Hex(0xfff4a0)}, {0.45f, Hex(0xffb02a)}, {1, Hex(0xe02a3a)}}),
                   0));
  // a gleam across the upper half of the letters
  Canvas mask = Canvas::Keyed(620, 180);
  mask.text(f, word, x, y, Lettering(kWhite, 0));
  for (int yy = y; yy < y + sz.height * 3 / 10; ++yy)
    for (int xx = 0; xx < 620; ++xx)
      if (mask.get(xx, yy) == kWhite) c.set(xx, yy, Mix(c.get(xx, yy), kWhite, 0.35f));
  // "2006" on a ribbon with three bouncing balls
  const float ry = 150;
  c.polygon({{318, ry - 22}, {606, ry - 26}, {596, ry + 22}, {312, ry + 24}}, kInk);
  c.polygon({{322, ry - 18}, {600, ry - 22}, {592, ry + 18}, {316, ry + 20}},
            Paint::Linear(0, ry - 20, Hex(0x40c8ff), 0, ry + 20, Hex(0x2a5ad0)));
  Font y2006(kFontSansBold, 40);
  c.textCentered(y2006, "2006", 458, ry, Lettering(kWhite, 3));
  Ball(c, 60, 148, 22, Hex(0xe0303a));
  Ball(c, 130, 156, 15, Hex(0xffb020));
  Ball(c, 180, 162, 10, Hex(0x3a8aff));
  Ball(c, 214, 165, 6, Hex(0xb050e0));
  for (const auto& s : {PointF{250, 150}, PointF{285, 135}}) {
    c.polygon(Star(s.x, s.y, 11, 4, 4), kInk);
    c.polygon(Star(s.x, s.y, 8, 3, 4), Hex(0xfff8c0));
  }
  c.clearNearKeys();
  return c;
}

Canvas TitleGirl(int which) {
  // drawn twice the size and shrunk for clean edges against the key
  Canvas big = Canvas::Keyed(536 * 2, 463 * 2);
  if (which == 0) {
    // shown on the right of the screen: only the left 427 pixels are seen at rest
    DrawGirlBust(big, 300 * 2, 120 * 2, 66 * 2, GirlOne(), true, -1);
  } else {
    // shown on the left of the screen: the picture's left 135 pixels are off-screen
    DrawGirlBust(big, 265 * 2, 128 * 2, 64 * 2, GirlTwo(), true, 1);
  }
  Canvas c = big.downsample(2);
  c.clearNearKeys();
  return c;
}

Canvas TitleKituen() {
  Canvas c = Canvas::Keyed(200, 96);
  std::vector<PointF> burst;
  for (int i = 0; i < 32; ++i) {
    const float a = kPi * 2 * static_cast<float>(i) / 32.0f;
    const float r = (i % 2 == 0) ? 1.0f : 0.82f;
    burst.push_back({100 + std::cos(a) * 98 * r, 48 + std::sin(a) * 46 * r});
  }
  c.polygon(burst, kInk);
  std::vector<PointF> inner;
  for (const PointF& p : burst) inner.push_back({100 + (p.x - 100) * 0.94f, 48 + (p.y - 48) * 0.9f});
  c.polygon(inner, Paint::Radial(100, 30, 110, Hex(0xfff060), Hex(0xff5a1a)));
  Font f(kFontSansBold, 22);
  c.textCentered(f, "PRESS", 100, 35, Lettering(kWhite, 3));
  c.textCentered(f, "FIRE!", 100, 61, Lettering(kWhite, 3));
  c.clearNearKeys();
  return c;
}

void BarFrameShape(Canvas& c, bool white) {
  if (white) {
    c.roundRect(0, 0, 400, 83, 14, kWhite);
    c.roundRect(4, 4, 392, 75, 11, Hex(0xf0f4ff));
    return;
  }
  c.roundRect(0, 0, 400, 83, 14, Hex(0xc8d0ff));
  c.roundRect(3, 3, 394, 77, 12, Paint::Linear(0, 0, Hex(0x4a52a0), 0, 83, Hex(0x1a1d48)));
  for (const int x : {6, 346}) {
    c.roundRect(static_cast<float>(x), 6, 48, 70, 8, Hex(0x0a0c24));
    c.roundRect(static_cast<float>(x + 1), 7, 46, 68, 7, Paint::Linear(0, 7, Hex(0x2a3478), 0, 75, Hex(0x101440)));
  }
  c.fillRect(59, 8, 280, 67, Hex(0x8a98f0));
  c.fillRect(61, 10, 276, 63, Paint::Linear(0, 10, Hex(0x060a26), 0, 73, Hex(0x1a2860)));
  for (const float x : {30.0f, 370.0f})
    for (const float y : {79.0f}) c.circle(x, y, 2, Hex(0xc8d0ff));
}

Canvas TitleBar(bool white) {
  Canvas c = Canvas::Keyed(400, 83);
  BarFrameShape(c, white);
  c.clearNearKeys();
  return c;
}

Canvas TitleBarLabel(const std::string& label, Rgb color) {
  Canvas c = Canvas::Keyed(400, 83);
  // the window shows (63, 12)-(335, 71) of this picture
  c.roundRect(64, 13, 270, 57, 10, Hex(0x0a0c24));
  c.roundRect(66, 15, 266, 53, 9, Paint::Linear(0, 15, Lighten(color, 0.35f), 0, 68, Darken(color, 0.35f)));
  c.roundRect(72, 18, 254, 16, 7, Paint(kWhite).withAlpha(0.25f));
  Font f(kFontSansBold, 34);
  c.textCentered(f, label, 199, 41, Lettering(kWhite, 3));
  c.clearNearKeys();
  return c;
}

Canvas TitleArrow() {
  Canvas c = Canvas::Keyed(36, 20);
  c.polygon({{18, 0}, {36, 20}, {0, 20}}, kInk);
  c.polygon({{18, 4}, {31, 18}, {5, 18}}, Paint::Linear(0, 4, Hex(0xfff4a0), 0, 18, Hex(0xf2a01a)));
  c.clearNearKeys();
  return c;
}

// Eight caption strips of 415x42; only the left part of each (its caption width) is shown.
Canvas TitleStaff() {
  Canvas c = Canvas::Keyed(415, 336);
  const int shown[8] = {415, 328, 268, 357, 268, 415, 380, 345};
  const char* captions[8] = {"SPLIT EVERY BALL TO WIN!", "FIRE WIRES UPWARD",  "GRAB THE ITEMS",
                             "BREAK THE BLOCKS",         "BEAT THE CLOCK",     "TEAM UP WITH A FRIEND",
                             "TEN STAGES TO CLEAR",      "(C) 2006 88LUMENS"};
  const Rgb colors[8] = {Hex(0xffe060), Hex(0x80d8ff), Hex(0xffa0c0), Hex(0xa0ffb0),
                         Hex(0xffb060), Hex(0xc0a0ff), Hex(0x80f0e0), Hex(0xffffff)};
  for (int i = 0; i < 8; ++i) {
    const int size = FitSize(kFontSansBold, captions[i], 26, shown[i] - 10);
    Font f(kFontSansBold, size);
    const auto sz = f.measure(captions[i]);
    c.text(f, captions[i], 4, 42 * i + (42 - sz.height) / 2,
           Lettering(Paint::Linear(0, static_cast<float>(42 * i + 8), kWhite, 0,
                                   static_cast<float>(42 * i + 34), colors[i]),
                     3));
  }
  c.clearNearKeys();
  return c;
}

// ---- Stage: ticker, clear pictures, map ------------------------------------------------------

// The staff ticker scrolls along the bottom edge one pixel a frame and wraps at its width, so it
// is exactly one screen wide.
Canvas StaffTicker() {
  Canvas c = Canvas::Keyed(640, 32);
  const std::vector<std::string> parts = {"VERORAZ 2006", "PROGRAM VZ TEAM", "ART VZ TEAM",
                                          "SOUND VZ TEAM", "THANKS FOR PLAYING!"};
  const int minGap = 34;  // room for the star between two parts
  int size = 18;
  int total = 0;
  for (;; --size) {
    Font f(kFontSansBold, size);
    total = 0;
    for (const std::string& p : parts) total += f.measure(p).width;
    if (total + minGap * static_cast<int>(parts.size()) <= 640 || size <= 9) break;
  }
  Font f(kFontSansBold, size);
  const int gap = (640 - total) / static_cast<int>(parts.size());
  int x = gap / 2;
  for (const std::string& p : parts) {
    const auto sz = f.measure(p);
    c.text(f, p, x, (32 - sz.height) / 2, Lettering(Hex(0xfff0a0), 2));
    x += sz.width + gap;
    // a star halfway to the next part (the last one sits where the picture wraps around)
    for (const float sx : {static_cast<float>(x - gap / 2), static_cast<float>(x - gap / 2 - 640)}) {
      c.polygon(Star(sx, 16, 8, 3, 5), kInk);
      c.polygon(Star(sx, 16, 6, 2, 5), Hex(0xff8ac0));
    }
  }
  c.clearNearKeys();
  return c;
}

// The clear screen shows its picture at its own size in the middle (one texture, so no more than
// 256x256) over a faint enlarged copy, drawn without the colour key: the picture is opaque. It is
// drawn last, centred on row 240, and the message lines start at row 370 (their sprites reach
// 10 rows above it): 224 rows end the picture at row 352, clear of the first line.
Canvas ClearPicture(int stage) {
  Canvas big = DrawStageBack(stage, 512, 448);
  // a burst of light behind the girl
  for (int i = 0; i < 16; ++i) {
    const float a = kPi * 2 * static_cast<float>(i) / 16.0f + 0.1f * static_cast<float>(stage);
    big.polygon({{256, 250}, {256 + std::cos(a) * 420, 250 + std::sin(a) * 420},
                 {256 + std::cos(a + 0.18f) * 420, 250 + std::sin(a + 0.18f) * 420}},
                Paint(kWhite).withAlpha(0.14f));
  }
  if (stage == 10) {
    DrawGirlBust(big, 170, 150, 56, GirlTwo(), true, -1);
    DrawGirlBust(big, 342, 140, 58, GirlOne(), true, 1);
  } else if (stage % 2 == 1) {
    DrawGirlBust(big, 246, 110, 72, GirlOne(), true, 1);
  } else {
    DrawGirlBust(big, 266, 110, 72, GirlTwo(), true, -1);
  }
  Rng rng(0xc1ea0u + static_cast<uint64_t>(stage));
  for (int i = 0; i < 7; ++i) {
    // sparkles to the sides, clear of the faces
    const float x = (i % 2 == 0) ? rng.range(24.0f, 110.0f) : rng.range(402.0f, 488.0f);
    const float y = rng.range(24.0f, 300.0f);
    const float r = rng.range(10.0f, 20.0f);
    big.polygon(Star(x, y, r, r * 0.35f, 4), Paint(Hex(0xfffbe0)).withAlpha(0.9f));
  }
  Canvas c = big.downsample(2);
  // a frame and the stage ribbon
  c.frameRect(0, 0, 256, 224, 4, kInk);
  c.frameRect(4, 4, 248, 216, 2, Hex(0xfff0c0));
  c.fillRect(6, 176, 244, 36, Paint(kInk).withAlpha(0.65f));
  char label[32];
  if (stage == 10)
    std::snprintf(label, sizeof label, "ALL CLEAR!");
  else
    std::snprintf(label, sizeof label, "STAGE %d CLEAR!", stage);
  Font f(kFontSansBold, 24);
  c.textCentered(f, label, 128, 194,
                 Lettering(Paint::Linear(0, 182, Hex(0xfff4a0), 0, 206, Hex(0xffa02a)), 3));
  c.clearNearKeys();
  return c;
}

// Where each stage sits on the map picture, in screen pixels: the same places as the map
// file's x and y of each stage.
const int kMapSpots[10][2] = {{96, 300},  {168, 250}, {240, 296}, {312, 236}, {384, 288},
                              {456, 230}, {528, 272}, {544, 176}, {448, 120}, {320, 84}};

Canvas MapBack() {
  Canvas c(640, 384);
  c.fill(Paint::Linear(0, 0, Hex(0x1a5a9a), 0, 384, Hex(0x0a2a5a)));
  Rng rng(0x3a9u);
  for (int i = 0; i < 80; ++i) {  // waves
    const float x = rng.range(0.0f, 640.0f), y = rng.range(0.0f, 384.0f);
    c.polyline({{x, y}, {x + 5, y - 3}, {x + 10, y}, {x + 15, y - 3}}, 1.5f, Paint(Hex(0x6ab0e0)).withAlpha(0.5f));
  }
  // the island follows the road through the stages: sand, then grass a little inside it
  const Paint grass = Paint::Linear(0, 20, Hex(0x7ab85a), 0, 360, Hex(0x4a8a3a));
  for (int pass = 0; pass < 2; ++pass) {
    const Paint& p = pass == 0 ? Paint(Hex(0xf0e0a0)) : grass;
    const float grow = pass == 0 ? 8.0f : 0.0f;
    for (int s = 0; s < 10; ++s) {
      const float x = static_cast<float>(kMapSpots[s][0]), y = static_cast<float>(kMapSpots[s][1]);
      c.circle(x, y, 50 + grow + static_cast<float>((s * 7) % 5) * 4, p);
      if (s + 1 < 10)
        c.line(x, y, static_cast<float>(kMapSpots[s + 1][0]), static_cast<float>(kMapSpots[s + 1][1]),
               84 + grow * 2, p);
    }
    // the inland between the two arms of the road
    c.ellipse(330, 220, 150 + grow, 70 + grow, p);
  }
  // regions tinted after the stages' moods
  const Rgb tints[10] = {Hex(0x8ad070), Hex(0x60c0e0), Hex(0xe0b070), Hex(0xd07050), Hex(0x6a6aa0),
                         Hex(0xf0f4ff), Hex(0xa03a2a), Hex(0x3a9aa0), Hex(0x9a5ab0), Hex(0xf0a0c0)};
  for (int s = 0; s < 10; ++s)
    c.circle(static_cast<float>(kMapSpots[s][0]), static_cast<float>(kMapSpots[s][1]), 34,
             Paint(tints[s]).withAlpha(0.55f));
  // the dotted road between the stages
  for (int s = 0; s + 1 < 10; ++s) {
    const float x0 = static_cast<float>(kMapSpots[s][0]), y0 = static_cast<float>(kMapSpots[s][1]);
    const float x1 = static_cast<float>(kMapSpots[s + 1][0]), y1 = static_cast<float>(kMapSpots[s + 1][1]);
    for (float t = 0.15f; t < 0.9f; t += 0.1f)
      c.circle(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 2.5f, Hex(0x5a3a1a));
  }
  Font f(kFontSansBold, 16);
  for (int s = 0; s < 10; ++s) {
    const float x = static_cast<float>(kMapSpots[s][0]), y = static_cast<float>(kMapSpots[s][1]);
    c.circle(x, y, 13, kInk);
    c.circle(x, y, 11, Paint::Radial(x - 4, y - 4, 16, Hex(0xfff4c0), Hex(0xe08a2a)));
    c.textCentered(f, std::to_string(s + 1), x, y, Lettering(kInk, 0));
  }
  // compass rose
  c.polygon(Star(590, 330, 26, 6, 4), kInk);
  c.polygon(Star(590, 330, 22, 4, 4), Hex(0xfff0c0));
  Font small(kFontSansBold, 12);
  c.textCentered(small, "N", 590, 296, Lettering(kWhite, 2));
  c.clearNearKeys();
  return c;
}

Canvas MapPoint() {
  Canvas c = Canvas::Keyed(64, 64);
  c.ring(32, 32, 28, 6, kInk);
  c.ring(32, 32, 27, 4, Hex(0xff4a5a));
  c.polygon(Star(32, 32, 18, 7, 5), kInk);
  c.polygon(Star(32, 32, 15, 6, 5), Hex(0xfff060));
  c.clearNearKeys();
  return c;
}

// ---- Ending ---------------------------------------------------------------------------------

Canvas EndingBg() {
  Canvas c(640, 480);
  c.fill(Paint::Linear(0, 0, 0, 300, {{0, Hex(0x101a4a)}, {0.5f, Hex(0x6a3a8a)}, {0.8f, Hex(0xe07a6a)},
                                      {1, Hex(0xffd08a)}}));
  Rng rng(0xe4d1u);
  for (int i = 0; i < 90; ++i)
    c.plot(rng.range(0, 639), rng.range(0, 140), Paint(kWhite), rng.range(0.3f, 1.0f));
  // the sun coming up over the hills, with rays
  for (int i = 0; i < 18; ++i) {
    const float a = kPi + kPi * static_cast<float>(i) / 18.0f;
    c.polygon({{320, 250}, {320 + std::cos(a) * 500, 250 + std::sin(a) * 500},
               {320 + std::cos(a + 0.08f) * 500, 250 + std::sin(a + 0.08f) * 500}},
              Paint(Hex(0xfff0c0)).withAlpha(0.12f));
  }
  c.highlight(320, 250, 200, 120, Hex(0xffe0a0), 0.6f);
  c.circle(320, 250, 56, Paint::Radial(310, 235, 70, Hex(0xfffbe8), Hex(0xffc060)));
  // balloons made of the game's balls drifting up
  const Rgb cols[] = {Hex(0xe0303a), Hex(0xffb020), Hex(0x3a8aff), Hex(0xb050e0), Hex(0x40d0a0)};
  for (int i = 0; i < 9; ++i) {
    const float x = rng.range(40.0f, 600.0f), y = rng.range(40.0f, 200.0f);
    const float r = rng.range(8.0f, 20.0f);
    c.line(x, y + r, x + 3, y + r + 30, 1, Paint(Hex(0xfff0e0)).withAlpha(0.6f));
    Ball(c, x, y, r, cols[i % 5]);
  }
  // hills
  for (int layer = 0; layer < 3; ++layer) {
    std::vector<PointF> pts;
    const float base = 250.0f + static_cast<float>(layer) * 18;
    for (float x = -8; x <= 648; x += 8)
      pts.push_back({x, base - 20 * std::sin(x / (90.0f + 30 * static_cast<float>(layer)) + static_cast<float>(layer) * 2)});
    pts.push_back({648, 488});
    pts.push_back({-8, 488});
    const Rgb top = layer == 0 ? Hex(0x8a4a7a) : (layer == 1 ? Hex(0x5a2e5a) : Hex(0x3a1a40));
    c.polygon(pts, Paint::Linear(0, base - 20, top, 0, 480, Hex(0x140a1e)));
  }
  // a calm band behind the four text lines and, at its lower right, the closing caption (drawn
  // at y 444 to 468)
  c.roundRect(40, 250, 560, 224, 18, Paint(Hex(0x0a0616)).withAlpha(0.45f));
  c.clearNearKeys();
  return c;
}

Canvas EndingText1() {
  Canvas c = Canvas::Keyed(525, 192);
  const char* lines[4] = {"ALL TEN STAGES ARE CLEAR!", "THE BALLS ARE GONE AND THE SKY IS CALM.",
                          "THANK YOU FOR PLAYING", "VERORAZ 2006"};
  const Rgb colors[4] = {Hex(0xfff4a0), Hex(0xffffff), Hex(0xffb0d0), Hex(0x80d8ff)};
  for (int i = 0; i < 4; ++i) {
    const int size = FitSize(kFontSansBold, lines[i], i == 3 ? 34 : 26, 505);
    Font f(kFontSansBold, size);
    c.textCentered(f, lines[i], 262, 48.0f * static_cast<float>(i) + 24,
                   Lettering(Paint::Linear(0, 48.0f * static_cast<float>(i) + 10, kWhite, 0,
                                           48.0f * static_cast<float>(i) + 38, colors[i]),
                             3));
  }
  c.clearNearKeys();
  return c;
}

Canvas EndingText2() {
  Canvas c = Canvas::Keyed(240, 24);
  Font f(kFontSansBold, 16);
  c.textCentered(f, "- THE END -", 120, 12, Lettering(Hex(0xfff0c0), 2));
  c.clearNearKeys();
  return c;
}

}  // namespace
}  // namespace screens

bool GenerateScreenPictures(const std::string& gameDir) {
  using namespace screens;
  bool ok = true;
  auto put = [&](const Canvas& c, const char* rel) { ok = WritePicture(c, gameDir, rel) && ok; };

  put(Caution(), "Start\\Caution.bmp");
  put(SplashLogo(), "Start\\88lumens.bmp");

  put(TitleBack(), "Title\\TitleBack.bmp");
  put(TitleLogo(), "Title\\TitleLogo.bmp");
  put(TitleGirl(0), "Title\\TitleGirl1.bmp");
  put(TitleGirl(1), "Title\\TitleGirl2.bmp");
  put(TitleKituen(), "Title\\TitleKituen.bmp");
  put(TitleBar(false), "Title\\TitleBar.bmp");
  put(TitleBar(true), "Title\\TitleBarWhite.bmp");
  put(TitleBarLabel("1P", Hex(0xe03a4a)), "Title\\TitleBar1.bmp");
  put(TitleBarLabel("2P", Hex(0x2a8ae0)), "Title\\TitleBar2.bmp");
  put(TitleBarLabel("1P+2P", Hex(0x9a4ad0)), "Title\\TitleBar3.bmp");
  put(TitleBarLabel("QUIT", Hex(0x70708a)), "Title\\TitleBar4.bmp");
  put(TitleArrow(), "Title\\TitleArrow.bmp");
  put(TitleStaff(), "Title\\TitleStaff.bmp");

  ok = MakeStageBacks(gameDir) && ok;
  for (int s = 1; s <= 10; ++s) {
    char name[40];
    std::snprintf(name, sizeof name, "Stage\\Clear%02d.bmp", s);
    put(ClearPicture(s), name);
  }
  put(StaffTicker(), "Stage\\Staff.bmp");
  put(MapBack(), "Stage\\MapBack.bmp");
  put(MapPoint(), "Stage\\MapPoint.bmp");

  put(EndingBg(), "Ending\\EndingBg.bmp");
  put(EndingText1(), "Ending\\EndingText1.bmp");
  put(EndingText2(), "Ending\\EndingText2.bmp");
  ok = MakeWallpapers(gameDir) && ok;
  return ok;
}

}  // namespace content
