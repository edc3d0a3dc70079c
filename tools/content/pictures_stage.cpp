// The stage pictures: balls, item icons, wires, wall tiles, gates and the additive effects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "generators.h"
#include "pictures_stage.h"

namespace content {

namespace stage {

namespace {

const float kPi = 3.14159265f;

// Clamps v to the range [0, 1].
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Smoothstep: 0 below e0, 1 above e1, and an S curve between them. For example, Smooth(0.90, 0.92,
// 0.91) = 0.5. e0 must differ from e1.
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Adds a soft round glow (additive, for effects on black).
void AddGlow(Canvas& c, float cx, float cy, float r, Rgb col, float strength) {
  // Visits the bounding square plus one pixel of margin and measures from each pixel centre.
  // Coverage falls off as (1−d)² times strength, so a pixel at half the radius gets 0.25·strength.
  // r must be positive.
  Paint p = Paint(col).withBlend(Blend::Add);
  for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
    for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
      float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy)) / r;
      if (d >= 1) continue;
      float a = (1 - d) * (1 - d);
      c.plot(x, y, p, a * strength);
    }
}

}  // namespace

// Works on a copy, so the caller's canvas is left untouched by clearNearKeys. The file goes under
// gameDir/Stage, and the result is WriteBmp's.
bool Save(const Canvas& c, const std::string& gameDir, const std::string& name) {
  Canvas out = c;
  if (out.keyed()) out.clearNearKeys();
  return WriteBmp(out, gameDir + "/Stage/" + name);
}

// Letters are drawn in three passes: an optional rim with a drop shadow, a body with a three-stop
// gradient, and an additive gloss.
void Letter(Canvas& c, const std::string& text, float cx, float cy, int maxSize, int maxWidth,
            const Lettering& st) {
  const char* path = st.font ? st.font : kFontSansBold;
  int size = maxSize;
  // Steps the size down until the text plus outline and rim on both sides fits. For example, with
  // maxWidth 200, outline 3 and rim 2, the text itself must be at most 190 px wide. The search
  // stops at size 6 even if the text is still too wide.
  for (; size > 6; --size) {
    Font probe(path, size);
    if (probe.measure(text).width + 2 * (st.outlineWidth + st.rimWidth) <= maxWidth) break;
  }
  Font font(path, size);
  Font::Size s = font.measure(text);
  // The same vertical bounds anchor the body gradient and the gloss cut-off.
  float top = cy - s.height / 2.0f, bottom = cy + s.height / 2.0f;
  // The rim is a wider outline in the rim colour, shadowed 3 px right and 4 px down in the outline
  // colour. It is drawn first so the body covers its inner part.
  TextStyle rim;
  rim.fill = Paint(st.rim);
  rim.outline = st.outlineWidth + st.rimWidth;
  rim.outlineColor = st.rim;
  rim.shadowDx = 3;
  rim.shadowDy = 4;
  rim.shadowColor = st.outline;
  TextStyle body;
  body.fill = Paint::Linear(0, top, 0, bottom, {{0.0f, st.top}, {0.5f, st.mid}, {1.0f, st.bottom}});
  body.outline = st.outlineWidth;
  body.outlineColor = st.outline;
  if (st.rimWidth > 0) c.textCentered(font, text, cx, cy, rim);
  c.textCentered(font, text, cx, cy, body);
  // A gloss line across the upper half of the letters.
  TextStyle gloss;
  // White above 42% of the letter height and black below. Because the blend is additive, the black
  // part adds nothing, and only the upper part brightens by 25%.
  gloss.fill = Paint([top, s](float, float y) {
    return y < top + s.height * 0.42f ? Hex(0xFFFFFF) : Hex(0x000000);
  });
  gloss.fill.blend = Blend::Add;
  gloss.fill.alpha = 0.25f;
  c.textCentered(font, text, cx, cy, gloss);
}

// ---------------------------------------------------------------------------------------------
// Balls: shaded spheres with a band and two spots that show the spin.

namespace {

struct Vec3 {
  float x, y, z;
};
// Callers here pass only fixed non-zero vectors, so l is never zero.
Vec3 Norm(Vec3 v) {
  float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Shades a sphere pixel by pixel. From the screen offset it rebuilds a surface normal, lays a band
// and two spots on the surface, applies ambient plus diffuse light, a specular highlight and a rim
// light, then darkens the edge into an outline.
void DrawBall(Canvas& c, float cx, float cy, float r, Rgb base, Rgb band) {
  const Vec3 light = Norm({-0.55f, -0.65f, 0.75f});
  const Vec3 axis = Norm({0.75f, 0.6f, 0.26f});
  const Vec3 spot1 = Norm({-0.5f, 0.62f, 0.6f});
  const Vec3 spot2 = Norm({0.55f, -0.62f, 0.56f});
  Rgb outline = Darken(base, 0.72f);
  // The box reaches 2 px past the radius so the antialiased edge is fully covered.
  int x0 = static_cast<int>(cx - r - 2), x1 = static_cast<int>(cx + r + 2);
  int y0 = static_cast<int>(cy - r - 2), y1 = static_cast<int>(cy + r + 2);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
      float d2 = dx * dx + dy * dy;
      float dist = std::sqrt(d2) * r;
      // Coverage is 1 more than half a pixel inside the radius and 0 more than half a pixel
      // outside, which antialiases the silhouette.
      float cov = Clamp01(r - dist + 0.5f);
      if (cov <= 0) continue;
      // Clamping d2 to 1 gives edge pixels just outside the radius a flat normal (nz = 0) instead
      // of a NaN.
      float nz = std::sqrt(std::max(0.0f, 1 - std::min(d2, 1.0f)));
      Vec3 n{dx, dy, nz};
      // Surface pattern.
      float b = std::fabs(Dot(n, axis));
      float bandW = 0.16f;
      float inBand = 1 - Smooth(bandW - 0.03f, bandW + 0.03f, b);
      // A dark seam where b crosses the band width, fading out over 0.035 on either side.
      float edgeLine = 1 - Smooth(0.0f, 0.035f, std::fabs(b - bandW));
      // Each spot is a cap of normals within about 25° of its direction (cosine above 0.9). spot2
      // uses a slightly higher threshold, so it is a little smaller.
      float s1 = Smooth(0.90f, 0.92f, Dot(n, spot1));
      float s2 = Smooth(0.93f, 0.95f, Dot(n, spot2));
      Rgb col = Mix(base, band, inBand);
      col = Mix(col, Darken(base, 0.35f), std::max(s1, s2));
      col = Mix(col, Darken(base, 0.5f), edgeLine * 0.6f);
      // Lighting.
      float diff = std::max(0.0f, Dot(n, light));
      // Ambient 0.38 plus diffuse up to 0.75 can reach 1.13. Above 1, the colour is lightened
      // instead of scaled, so it does not clip.
      float shade = 0.38f + 0.75f * diff;
      Rgb lit = shade <= 1 ? Scale(col, shade) : Lighten(col, (shade - 1) * 0.6f);
      // The half vector between the light and the viewer (0, 0, 1). Raising n·h to the 40th power
      // gives a tight highlight.
      Vec3 h = Norm({light.x, light.y, light.z + 1});
      float shine = std::pow(std::max(0.0f, Dot(n, h)), 40.0f);
      lit = Lighten(lit, shine * 0.85f);
      // Rim light from below right and a dark outline.
      float rim = Smooth(0.78f, 1.0f, std::sqrt(d2)) * Clamp01(dx * 0.6f + dy * 0.8f);
      lit = Mix(lit, Lighten(base, 0.3f), rim * 0.35f);
      // The outline ramps in between 3.2 and 1.8 px inside the edge, so its width in pixels does
      // not depend on r.
      float ol = Smooth(r - 3.2f, r - 1.8f, dist);
      lit = Mix(lit, outline, ol);
      c.plot(x, y, Paint(lit), cov);
    }
  }
}

}  // namespace

bool MakeBalls(const std::string& gameDir) {
  struct Look {
    uint32_t base, band;
  };
  const Look looks[9] = {
      {0xE02828, 0xFFF0E0},  // red
      {0x2A5CE8, 0xE8F4FF},  // blue
      {0x1FA046, 0xF0FFE0},  // green
      {0xF2C21A, 0xFFFFF0},  // yellow
      {0x8A3AD8, 0xF8E8FF},  // purple
      {0xF07818, 0xFFF4D8},  // orange
      {0xF05AA8, 0xFFF0F8},  // pink
      {0x18B8D8, 0xF0FFFF},  // cyan
      {0x9AA4B4, 0xFFFFFF},  // silver
  };
  Canvas c = Canvas::Keyed(480, 480);
  for (int n = 0; n < 9; ++n) {
    // The balls sit in a 3 × 3 grid of 160 px cells. For example, n = 5 is centred at (400, 240).
    // A 64 px radius leaves 16 px of clear space in each cell.
    float cx = (n % 3) * 160 + 80.0f, cy = (n / 3) * 160 + 80.0f;
    DrawBall(c, cx, cy, 64.0f, Hex(looks[n].base), Hex(looks[n].band));
  }
  return Save(c, gameDir, "ball.bmp");
}

// ---------------------------------------------------------------------------------------------
// Item icons.

namespace {

const Rgb kInk = Hex(0x20102A);

// Three nested rounded squares (30, 27 and 24 px): an ink border, then the rim colour, then the
// body gradient. flash lays 45% white over the body.
void IconFrame(Canvas& c, int x, int y, Rgb fill, Rgb rim, bool flash) {
  Paint body = Paint::Linear(0, y + 2.0f, 0, y + 30.0f,
                             {{0.0f, Lighten(fill, 0.45f)}, {0.5f, fill}, {1.0f, Darken(fill, 0.35f)}});
  c.roundRect(x + 1.0f, y + 1.0f, 30, 30, 7, kInk);
  c.roundRect(x + 2.5f, y + 2.5f, 27, 27, 6, rim);
  c.roundRect(x + 4.0f, y + 4.0f, 24, 24, 5, body);
  if (flash) c.roundRect(x + 4.0f, y + 4.0f, 24, 24, 5, Paint(kWhite).withAlpha(0.45f));
  c.highlight(x + 12.0f, y + 9.0f, 9, 4, kWhite, 0.5f);
}

// Two arrows, at x+12 and x+20. Each shaft and head is drawn in ink first, then narrower in
// colour, so the ink shows as an outline.
void DoubleWireGlyph(Canvas& c, int x, int y, Rgb wire) {
  for (int k = 0; k < 2; ++k) {
    float wx = x + 12.0f + k * 8;
    c.line(wx, y + 26.0f, wx, y + 12.0f, 3.2f, kInk);
    c.line(wx, y + 26.0f, wx, y + 12.0f, 1.6f, wire);
    c.polygon({{wx - 4.5f, y + 13.0f}, {wx, y + 5.0f}, {wx + 4.5f, y + 13.0f}}, kInk);
    c.polygon({{wx - 3.0f, y + 12.0f}, {wx, y + 7.0f}, {wx + 3.0f, y + 12.0f}}, Lighten(wire, 0.5f));
  }
}

void SpeedGlyph(Canvas& c, int x, int y, Rgb shoe) {
  // A winged boot.
  c.polygon({{x + 9.0f, y + 9.0f}, {x + 17.0f, y + 9.0f}, {x + 17.0f, y + 19.0f}, {x + 25.0f, y + 21.0f},
             {x + 25.0f, y + 26.0f}, {x + 8.0f, y + 26.0f}},
            kInk);
  // The same boot outline as the ink polygon, inset by about 1.5 px, so the ink forms a border.
  c.polygon({{x + 10.5f, y + 10.5f}, {x + 15.5f, y + 10.5f}, {x + 15.5f, y + 20.0f}, {x + 23.5f, y + 22.0f},
             {x + 23.5f, y + 24.5f}, {x + 9.5f, y + 24.5f}},
            shoe);
  c.fillRect(x + 9, y + 23, 15, 2, kWhite);
  for (int k = 0; k < 3; ++k) {
    float wy = y + 11.0f + k * 3.5f;
    c.line(x + 16.0f, wy, x + 23.0f - k, wy - 3.0f, 2.6f, kInk);
    c.line(x + 16.0f, wy, x + 23.0f - k, wy - 3.0f, 1.3f, kWhite);
  }
  for (int k = 0; k < 3; ++k) c.line(x + 3.0f, y + 14.0f + k * 4, x + 7.0f, y + 14.0f + k * 4, 1.4f, kWhite);
}

void Burger(Canvas& c, int x, int y, bool flash) {
  float cx = x + 16.0f;
  c.ellipse(cx, y + 24.5f, 13.5f, 5.0f, kInk);        // bottom bun outline
  c.ellipse(cx, y + 24.0f, 12.0f, 3.8f, Hex(0xD88A34));
  c.ellipse(cx, y + 20.0f, 14.0f, 3.6f, kInk);         // patty outline
  c.ellipse(cx, y + 20.0f, 12.8f, 2.6f, Hex(0x6A3418));
  c.polygon({{x + 4.0f, y + 17.0f}, {x + 28.0f, y + 17.0f}, {x + 24.0f, y + 21.0f}, {x + 20.0f, y + 18.5f},
             {x + 16.0f, y + 21.5f}, {x + 12.0f, y + 18.5f}, {x + 8.0f, y + 21.0f}},
            Hex(0xFFC828));                              // cheese
  c.ellipse(cx, y + 16.5f, 14.0f, 2.2f, Hex(0x4CC030)); // lettuce
  c.ellipse(cx, y + 12.0f, 13.8f, 9.0f, kInk);         // top bun outline
  c.fillRect(x + 1, y + 13, 30, 4, Paint(kKey));       // flat underside of the top bun
  c.ellipse(cx, y + 12.5f, 12.5f, 8.0f,
            Paint::Radial(cx - 4, y + 8.0f, 14, Hex(0xF8C070), Hex(0xC87020)));
  c.fillRect(x + 3, y + 13, 26, 3, Hex(0xC87020));
  c.fillRect(x + 2, y + 15, 28, 1, kInk);
  for (int k = 0; k < 6; ++k) {
    // Two rows of three seeds, with the second row moved 3.5 px right and down.
    float sx = cx - 8 + (k % 3) * 7 + (k / 3) * 3.5f, sy = y + 7.0f + (k / 3) * 3.5f;
    c.ellipse(sx, sy, 1.3f, 0.8f, Hex(0xFFF6DC), 0.4f);
  }
  if (flash) c.highlight(cx, y + 16.0f, 15, 11, kWhite, 0.55f);
}

void Shield(Canvas& c, int x, int y) {
  std::vector<PointF> outer = {{x + 16.0f, y + 2.0f}, {x + 29.0f, y + 7.0f}, {x + 27.0f, y + 19.0f},
                               {x + 16.0f, y + 30.0f}, {x + 5.0f, y + 19.0f}, {x + 3.0f, y + 7.0f}};
  std::vector<PointF> inner = {{x + 16.0f, y + 5.0f}, {x + 26.0f, y + 9.0f}, {x + 24.5f, y + 18.5f},
                               {x + 16.0f, y + 27.0f}, {x + 7.5f, y + 18.5f}, {x + 6.0f, y + 9.0f}};
  c.polygon(outer, kInk);
  c.polygon(inner, Paint::Linear(0, y + 5.0f, 0, y + 27.0f, Hex(0xFFB040), Hex(0xD04010)));
  c.line(x + 16.0f, y + 8.0f, x + 16.0f, y + 24.0f, 2.0f, Hex(0xFFF0C0));
  c.line(x + 10.0f, y + 13.0f, x + 22.0f, y + 13.0f, 2.0f, Hex(0xFFF0C0));
}

}  // namespace

// A 4 × 3 sheet of 32 px icons. In the icon rows, columns 0 and 1 use the two player colours, and
// column 3 is the flashing form of column 2. Row 1 has plain, flashing and plain burgers, then the
// shield.
bool MakeItems(const std::string& gameDir) {
  Canvas c = Canvas::Keyed(128, 96);
  const Rgb p1 = Hex(0xF04848), p2 = Hex(0x3890F8);
  // Row 0: double wire.
  IconFrame(c, 0, 0, Hex(0xF8E0E0), p1, false);
  DoubleWireGlyph(c, 0, 0, p1);
  IconFrame(c, 32, 0, Hex(0xE0ECFF), p2, false);
  DoubleWireGlyph(c, 32, 0, p2);
  IconFrame(c, 64, 0, Hex(0xFFD850), Hex(0xFF7020), false);
  DoubleWireGlyph(c, 64, 0, Hex(0xE02060));
  IconFrame(c, 96, 0, Hex(0xFFD850), Hex(0xFFFFFF), true);
  DoubleWireGlyph(c, 96, 0, Hex(0xFF5090));
  // Row 1: burgers and the shield.
  Burger(c, 0, 32, false);
  Burger(c, 32, 32, true);
  Burger(c, 64, 32, false);
  Shield(c, 96, 32);
  // Row 2: speed-up.
  IconFrame(c, 0, 64, Hex(0xF8E0E0), p1, false);
  SpeedGlyph(c, 0, 64, p1);
  IconFrame(c, 32, 64, Hex(0xE0ECFF), p2, false);
  SpeedGlyph(c, 32, 64, p2);
  IconFrame(c, 64, 64, Hex(0x60E0F0), Hex(0x2050D0), false);
  SpeedGlyph(c, 64, 64, Hex(0xF03030));
  IconFrame(c, 96, 64, Hex(0x60E0F0), Hex(0xFFFFFF), true);
  SpeedGlyph(c, 96, 64, Hex(0xFF6060));
  return Save(c, gameDir, "item.bmp");
}

// ---------------------------------------------------------------------------------------------
// Wires: the harpoon head (8 frames of 16 x 64, tip at the top) and the rope (8 frames of 16 x 16).

bool MakeWires(const std::string& gameDir) {
  const Rgb glow[2] = {Hex(0xFF6A30), Hex(0x40B0FF)};
  const Rgb core[2] = {Hex(0xFFE8A0), Hex(0xD8F4FF)};
  bool ok = true;
  // Each player gets its own head sheet and rope sheet in its own colour pair.
  for (int p = 0; p < 2; ++p) {
    Canvas head = Canvas::Keyed(128, 64);
    Canvas rope = Canvas::Keyed(128, 16);
    for (int f = 0; f < 8; ++f) {
      float x0 = f * 16.0f, cx = x0 + 8;
      // The phase makes one full turn over 8 frames, so the animation loops without a jump.
      float phase = f / 8.0f * 2 * kPi;
      // Head: the arrow tip and a glowing twisted shaft.
      head.polygon({{cx, 1.0f}, {cx + 7.5f, 16.0f}, {cx + 3.0f, 14.0f}, {cx + 3.0f, 64.0f},
                    {cx - 3.0f, 64.0f}, {cx - 3.0f, 14.0f}, {cx - 7.5f, 16.0f}},
                   kInk);
      head.polygon({{cx, 3.5f}, {cx + 5.5f, 14.5f}, {cx + 2.0f, 13.0f}, {cx - 2.0f, 13.0f},
                    {cx - 5.5f, 14.5f}},
                   Paint::Linear(cx - 5, 4, cx + 5, 14, Hex(0xFFFFFF), Hex(0xA0A8C0)));
      // The 4 px shaft (cx−2 to cx+1) brightens where the cosine is highest. The sine of phase +
      // 0.45·y moves that bright line sideways, a twist about 14 px long.
      for (int y = 14; y < 64; ++y) {
        float t = std::sin(phase + y * 0.45f);
        for (int x = -2; x <= 1; ++x) {
          float u = (x + 0.5f) / 2.5f;
          float bright = 0.55f + 0.45f * std::cos((u - t * 0.6f) * 2.2f);
          head.set(static_cast<int>(cx) + x, y, Mix(glow[p], core[p], bright));
        }
      }
      // Sparkle rings along the shaft moving up with the frame.
      for (int k = 0; k < 3; ++k) {
        // For f = 0 the rings are at y = 60, 44 and 28. For f = 1 they are at 54, 38 and 22. They
        // rise 6 px per frame and wrap within 48 px.
        float ry = 60.0f - std::fmod(f * 6.0f + k * 16.0f, 48.0f);
        head.line(cx - 3.5f, ry, cx + 3.5f, ry, 1.6f, Lighten(core[p], 0.6f));
      }
      // Rope: a twisted strand, phase shifted per frame.
      for (int y = 0; y < 16; ++y) {
        // One full twist per 16 rows means the frame tiles vertically without a seam, because row
        // 16 would match row 0.
        float s = std::sin(phase + y * 2 * kPi / 16);
        float xa = cx + s * 2.2f, xb = cx - s * 2.2f;
        rope.set(static_cast<int>(cx) - 3, y, kInk);
        rope.set(static_cast<int>(cx) + 2, y, kInk);
        for (int x = -2; x <= 1; ++x) {
          float px = cx + x + 0.5f;
          float da = std::fabs(px - xa), db = std::fabs(px - xb);
          // The sign of the cosine chooses which of the two strands is in front on this row.
          bool front = std::cos(phase + y * 2 * kPi / 16) > 0;
          float d = front ? da : db;
          // Pixels on the front strand get the core colour, fading to darkened glow at 3 px from
          // it.
          rope.set(static_cast<int>(cx) + x, y, Mix(core[p], Darken(glow[p], 0.3f), Clamp01(d / 3.0f)));
        }
      }
    }
    std::string n = p == 0 ? "1P" : "2P";
    // Save is placed left of && ok, so every file is still written after an earlier failure.
    ok = Save(head, gameDir, "Wire" + n + ".bmp") && ok;
    ok = Save(rope, gameDir, "Rope" + n + ".bmp") && ok;
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Wall tiles.

namespace {

enum class Surface { Steel, Brick, Glass, Crystal, Stone, Tile, Frame, FrameBand };

// The body of a tile: the same on every tile of a row, so runs of tiles join without seams.
Rgb TileBody(Surface kind, Rgb base, int x, int y) {
  Rgb mid = Lighten(base, 0.15f);
  float t = (x + y) / 30.0f;
  Rgb col = Mix(mid, Darken(base, 0.12f), t);
  switch (kind) {
    case Surface::Steel:
    case Surface::Frame:
    case Surface::FrameBand:
      // Marks pixels where 7y+3x is a multiple of 11, a sparse diagonal pattern, for example (0,
      // 0) and (1, 1).
      if ((y * 7 + x * 3) % 11 == 0) col = Darken(col, 0.08f);  // brushed lines
      break;
    case Surface::Brick: {
      // Two courses of bricks with mortar.
      int joint = y < 8 ? 4 : 12;
      if (y % 8 < 3) col = Mix(col, Lighten(base, 0.3f), 0.3f);
      // Mortar falls on rows 7 and 15 and the joint column. Rows 0 and 8 and the column after the
      // joint get a highlight.
      if (y % 8 == 7 || x == joint) col = Darken(base, 0.35f);
      else if (y % 8 == 0 || x == joint + 1) col = Lighten(base, 0.25f);
      break;
    }
    case Surface::Glass: {
      // Clear body with two diagonal glints.
      int d = (x + y) % 16;
      col = Mix(Darken(base, 0.1f), Lighten(base, 0.2f), y / 15.0f);
      if (d == 5 || d == 6 || d == 12) col = Lighten(base, 0.55f);
      break;
    }
    case Surface::Crystal: {
      // Facets: four triangles meeting in the middle, lit from the top left.
      int dx = x - 8, dy = y - 8;
      bool vertical = std::abs(dy) > std::abs(dx);
      // The top facet is lightest, then the left one; the right facet is slightly dark and the
      // bottom one darker. The two diagonals through (8, 8) are drawn bright as ridges.
      float f = vertical ? (dy < 0 ? 0.45f : -0.3f) : (dx < 0 ? 0.25f : -0.1f);
      col = f > 0 ? Lighten(base, f) : Darken(base, -f);
      if (std::abs(dx) == std::abs(dy)) col = Lighten(base, 0.6f);
      break;
    }
    case Surface::Stone: {
      // Speckled stone.
      unsigned h = static_cast<unsigned>(x * 73856093u ^ y * 19349663u);
      h = (h ^ (h >> 13)) * 0x5bd1e995u;
      // n lies in [0, 1]. Pixels far from 0.5 move most toward light or dark.
      float n = ((h >> 8) & 255) / 255.0f;
      col = Mix(col, n > 0.5f ? Lighten(base, 0.2f) : Darken(base, 0.25f), std::fabs(n - 0.5f));
      break;
    }
    case Surface::Tile:
      // A glossy tile with a bright upper half.
      if (y < 7) col = Mix(col, Lighten(base, 0.45f), 0.4f);
      break;
  }
  return col;
}

// sides is a bit mask of open edges: 1 right, 2 left, 4 below, 8 above. For example, 5 opens the
// right edge and the bottom edge.
void WallTile(Canvas& c, int tx, int ty, Rgb base, int sides, Surface kind) {
  int x0 = tx * 16, y0 = ty * 16;
  bool right = sides & 1, left = sides & 2, below = sides & 4, above = sides & 8;
  Rgb light = Lighten(base, 0.55f), dark = Darken(base, 0.45f), deep = Darken(base, 0.7f);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) c.set(x0 + x, y0 + y, TileBody(kind, base, x, y));
  if (kind == Surface::FrameBand) {
    c.fillRect(x0, y0 + 6, 16, 4, Darken(base, 0.25f));
    c.fillRect(x0, y0 + 6, 16, 1, Lighten(base, 0.25f));
  }
  // A rivet at the centre: a dark disc, a light disc offset up and left, and one white pixel.
  if (kind == Surface::Steel || kind == Surface::FrameBand) {
    c.circle(x0 + 8.0f, y0 + 8.0f, 2.6f, deep);
    c.circle(x0 + 7.6f, y0 + 7.6f, 1.8f, light);
    c.set(x0 + 7, y0 + 7, kWhite);
  }
  // The open sides: lit top/left, shaded bottom/right, mitred corners, a dark rim.
  const int b = 3;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // 99 stands in for an edge that is not open. It is larger than any real distance, which is
      // at most 15.
      int dTop = above ? y : 99, dLeft = left ? x : 99, dBottom = below ? 15 - y : 99,
          dRight = right ? 15 - x : 99;
      int m = std::min(std::min(dTop, dLeft), std::min(dBottom, dRight));
      if (m >= b) continue;
      Rgb col;
      // Mitred corners: top beats right and left beats bottom only when nearer or tied. For
      // example, with top and right open, pixel (14, 1) is lit as top, and (15, 2) is in the right
      // edge's outer rim, so it is deep. The pixels nearest each edge (m = 0) take the light or
      // deep rim colours.
      if (m == dTop && (dTop <= dRight)) col = m == 0 ? light : Lighten(base, 0.4f);
      else if (m == dLeft && dLeft <= dBottom) col = m == 0 ? light : Lighten(base, 0.3f);
      else col = m == 0 ? deep : dark;
      c.set(x0 + x, y0 + y, col);
    }
  }
}

}  // namespace

bool MakeWall(const std::string& gameDir) {
  // Rows by colour class: 0 steel, 1 red brick, 2 green glass, 3 yellow crystal, 4 stone,
  // 5..7 red, green and yellow tiles; 8 and 9 the frame.
  struct Row {
    uint32_t colour;
    Surface kind;
  };
  const Row rows[10] = {{0x7C8498, Surface::Steel},   {0xC0402E, Surface::Brick},
                        {0x38B070, Surface::Glass},   {0xE8B818, Surface::Crystal},
                        {0x8C8478, Surface::Stone},   {0xE04848, Surface::Tile},
                        {0x3CB45A, Surface::Tile},    {0xF0C430, Surface::Tile},
                        {0x5A6C88, Surface::Frame},   {0x5A6C88, Surface::FrameBand}};
  // 16 columns by 10 rows of 16 px tiles. The canvas is plain, not keyed.
  Canvas c(256, 160);
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 16; ++col) WallTile(c, col, row, Hex(rows[row].colour), col, rows[row].kind);
  return Save(c, gameDir, "BgWall.bmp");
}

// ---------------------------------------------------------------------------------------------
// Gates A..D: arched doors of 64 x 80 standing on their cell, with a swirling portal.

bool MakeGates(const std::string& gameDir) {
  Canvas c = Canvas::Keyed(256, 80);
  const Rgb tone[4] = {Hex(0xF04040), Hex(0x3C78F0), Hex(0x30C060), Hex(0xF0C020)};
  const char* letters[4] = {"A", "B", "C", "D"};
  Font font(kFontSansBold, 15);
  for (int g = 0; g < 4; ++g) {
    float x0 = g * 64.0f, cx = x0 + 32;
    Rgb stone = Hex(0x9A9AB0), stoneDark = Hex(0x505068);
    // Frame: an arch of stone with a keystone.
    std::vector<PointF> arch;
    // The arch starts at the bottom left and runs over the top half of an ellipse (angles π to 2π,
    // with y growing downward), then back down. Closing the polygon adds the bottom edge. The
    // inner stone shape is the same outline inset by 2 px.
    arch.push_back({x0 + 4, 80});
    for (int k = 0; k <= 16; ++k) {
      float a = kPi + k * kPi / 16;
      arch.push_back({cx + 28 * std::cos(a), 30 + 26 * std::sin(a)});
    }
    arch.push_back({x0 + 60, 80});
    c.polygon(arch, kInk);
    std::vector<PointF> inner;
    inner.push_back({x0 + 6, 80});
    for (int k = 0; k <= 16; ++k) {
      float a = kPi + k * kPi / 16;
      inner.push_back({cx + 26 * std::cos(a), 30 + 24 * std::sin(a)});
    }
    inner.push_back({x0 + 58, 80});
    c.polygon(inner, Paint::Linear(x0, 0, x0 + 64, 80, stone, stoneDark));
    // Portal.
    std::vector<PointF> hole;
    // The portal opening has radius 18 around y = 32, so its top is at y = 14. The glowing fill
    // inside it is inset by another 2 px.
    hole.push_back({x0 + 14, 80});
    for (int k = 0; k <= 16; ++k) {
      float a = kPi + k * kPi / 16;
      hole.push_back({cx + 18 * std::cos(a), 32 + 18 * std::sin(a)});
    }
    hole.push_back({x0 + 50, 80});
    c.polygon(hole, kInk);
    std::vector<PointF> glowHole;
    glowHole.push_back({x0 + 16, 80});
    for (int k = 0; k <= 16; ++k) {
      float a = kPi + k * kPi / 16;
      glowHole.push_back({cx + 16 * std::cos(a), 32 + 16 * std::sin(a)});
    }
    glowHole.push_back({x0 + 48, 80});
    // The gradient is centred low, at y = 52, so the portal is brightest below its middle.
    c.polygon(glowHole, Paint::Radial(cx, 52, 34, {{0.0f, kWhite}, {0.35f, Lighten(tone[g], 0.5f)},
                                                   {1.0f, Darken(tone[g], 0.5f)}}));
    // Swirl.
    for (int k = 0; k < 40; ++k) {
      float t = k / 40.0f;
      // Two turns of a spiral whose radius grows from 2 to 15 and is stretched 1.4 times
      // vertically. The gate index g offsets the start angle, so each swirl differs. For example,
      // dot 20 lies at radius 8.5. Dots outside y = 18 to 78 are skipped.
      float a = t * 4 * kPi + g;
      float r = 2 + t * 13;
      float px = cx + r * std::cos(a), py = 50 + r * std::sin(a) * 1.4f;
      if (py > 78 || py < 18) continue;
      c.circle(px, py, 1.1f, Paint(kWhite).withAlpha(0.75f));
    }
    // Stone joints and the keystone with the letter.
    for (int k = 0; k < 3; ++k) {
      // Joints at y = 46, 58 and 70 on both pillars.
      float y = 46 + k * 12.0f;
      c.line(x0 + 6, y, x0 + 13, y, 1.0f, stoneDark);
      c.line(x0 + 51, y, x0 + 58, y, 1.0f, stoneDark);
    }
    c.bevel(static_cast<int>(x0) + 4, 74, 56, 6, 1, Lighten(stone, 0.4f), stoneDark);
    // An 18 × 17 keystone over the arch top at y = 4. It carries the letter, centred at y = 9.5.
    c.roundRect(cx - 9, 1, 18, 17, 3, kInk);
    c.roundRect(cx - 7.5f, 2.5f, 15, 14, 2, Paint::Linear(0, 2, 0, 17, Lighten(tone[g], 0.4f), tone[g]));
    TextStyle st;
    st.fill = Paint(kWhite);
    st.outline = 1;
    st.outlineColor = kInk;
    c.textCentered(font, letters[g], cx, 9.5f, st);
  }
  return Save(c, gameDir, "BgGate.bmp");
}

// ---------------------------------------------------------------------------------------------
// Additive effects on black.

bool MakeEffects(const std::string& gameDir) {
  bool ok = true;
  // Explosion: a white flash that swells into an orange fireball, rings out and fades to smoke.
  for (int f = 0; f < 12; ++f) {
    Canvas c(128, 128);
    // t goes from 0 on the first frame to 1 on the twelfth.
    float t = f / 11.0f;
    // The generator is rebuilt with a fixed seed on every frame, so the draws at 758 to 760 repeat
    // each frame.
    Rng rng(0xB0B + 17);
    float cx = 64, cy = 64;
    // The radius grows as √t: 20 at frame 1, about 40 at frame 4 and 58 at frame 12.
    float radius = 20 + 38 * std::sqrt(t);
    float heat = 1 - t;
    // Flame blobs (the same blobs in every frame, so the fire grows rather than flickers).
    for (int k = 0; k < 30; ++k) {
      float a = rng.range(0.0f, 2 * kPi);
      float d = rng.range(0.05f, 0.8f);
      float br = rng.range(0.3f, 0.55f);
      float bx = cx + std::cos(a) * d * radius, by = cy + std::sin(a) * d * radius - t * 10 * d;
      float r = br * radius * (0.8f + 0.5f * t);
      // While heat is high the inner mix leans pale. It turns fully to the middle stop once heat
      // drops to 0.375, and the outer mix turns toward the dark stop below heat 0.45.
      Rgb col = Mix(Hex(0x801808), Mix(Hex(0xF06018), Hex(0xFFE090), Clamp01(heat * 1.6f - 0.6f)),
                    Clamp01(heat * 2.2f));
      AddGlow(c, bx, by, r, col, 0.55f + 0.25f * heat);
    }
    // Hot core.
    float core = Clamp01(1.2f - t * 1.6f);
    AddGlow(c, cx, cy, radius * 0.75f, Hex(0xFFF8D0), core);
    // Shock ring.
    if (f >= 1 && f <= 8) {
      // The ring is shown on frames 2 to 9. Its radius grows from 21.8 to 62.4 while it thins from
      // 3.7 to 1.6 px and fades.
      float rr = 16 + f * 5.8f;
      c.ring(cx, cy, rr, 4.0f - f * 0.3f,
             Paint(Hex(0xFFE0A0)).withBlend(Blend::Add).withAlpha(0.9f * (1 - f / 9.0f)));
    }
    // Sparks.
    Rng sparks(400 + 1);
    for (int k = 0; k < 22; ++k) {
      float a = sparks.range(0.0f, 2 * kPi);
      float s = sparks.range(0.6f, 1.1f);
      float d = (14 + 52 * t) * s;
      // Sparks farther than 60 px are dropped, so they stay inside the faded border.
      if (d > 60) continue;
      float x = cx + std::cos(a) * d, y = cy + std::sin(a) * d;
      c.line(x, y, x - std::cos(a) * 5 * (1 - t), y - std::sin(a) * 5 * (1 - t), 1.8f,
             Paint(Hex(0xFFF0B0)).withBlend(Blend::Add).withAlpha(1 - t * 0.8f));
    }
    // Keep the border black so the quad's edges never show.
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        float d = std::sqrt((x - 63.5f) * (x - 63.5f) + (y - 63.5f) * (y - 63.5f));
        // The fade goes from 1 within 54 px of the centre to 0 at 63.5 px, so the corners are
        // black. Over the second half of the animation the whole frame also dims, down to 30% by
        // the last frame.
        float fade = (1 - Smooth(54, 63.5f, d)) * (1 - 0.7f * Smooth(0.5f, 1.0f, t));
        c.set(x, y, Scale(c.get(x, y), fade));
      }
    char name[32];
    // Names run EnemyBomb01.bmp to EnemyBomb12.bmp.
    std::snprintf(name, sizeof name, "EnemyBomb%02d.bmp", f + 1);
    ok = Save(c, gameDir, name) && ok;
  }
  // Needle: a streak pointing along +x, its head bright and its tail fading.
  {
    Canvas c(64, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x) {
        // u runs from 0 at the left to 1 at the right. The width grows from 0.8 to 3.4 px, and the
        // core brightness grows as u², so the left end fades. The halo is 2.6 times wider. tip
        // fades out the last 5 px.
        float u = x / 63.0f;
        float w = 0.8f + 2.6f * u;
        float d = std::fabs(y + 0.5f - 8);
        float core = Clamp01(1 - d / w) * u * u;
        float halo = Clamp01(1 - d / (w * 2.6f)) * u * 0.55f;
        float tip = Smooth(58, 63, x + 0.5f);
        core *= 1 - tip;
        halo *= 1 - tip;
        // Each channel is capped at 255 before the cast, so bright sums cannot wrap around.
        c.set(x, y,
              Rgb(static_cast<uint8_t>(std::min(255.0f, 255 * (core + halo * 0.6f))),
                  static_cast<uint8_t>(std::min(255.0f, 255 * (core * 0.95f + halo * 0.75f))),
                  static_cast<uint8_t>(std::min(255.0f, 255 * (core * 0.8f + halo * 0.95f)))));
      }
    ok = Save(c, gameDir, "NeedleY64.bmp") && ok;
  }
  // Star: a four-pointed sparkle with a soft glow.
  {
    Canvas c(32, 32);
    c.highlight(16, 16, 11, 11, Hex(0xFFE070), 0.55f);
    std::vector<PointF> star;
    for (int k = 0; k < 8; ++k) {
      // Eight points alternate between radius 15 and 3.2, starting at −π/2. This gives four long
      // points: up, right, down and left.
      float a = k * kPi / 4 - kPi / 2;
      float r = k % 2 == 0 ? 15.0f : 3.2f;
      star.push_back({16 + r * std::cos(a), 16 + r * std::sin(a)});
    }
    c.polygon(star, Paint::Radial(16, 16, 15, kWhite, Hex(0xFFB020)).withBlend(Blend::Add));
    c.highlight(16, 16, 4, 4, kWhite, 1.0f);
    ok = Save(c, gameDir, "StarY32.bmp") && ok;
  }
  // Ground wiper glow: a band brightest in the middle, fading to the sides and the top.
  {
    Canvas c(64, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        float u = std::min(1.0f, std::fabs(x - 31.5f) / 31.5f), v = (y + 0.5f) / 32;
        // u is 0 at the centre and 1 at the sides. v runs from 0 at the top to 1 at the bottom. a
        // is (1−u²)² times a term that rises from 0.25 to 1 with v², so the band is brightest at
        // the bottom centre.
        float a = (1 - u * u) * (1 - u * u) * (0.25f + 0.75f * v * v);
        // Stripes 2 px wide every 8 px, growing stronger toward the bottom.
        float line = (std::fmod(x + 0.5f, 8.0f) < 2.0f ? 0.25f : 0.0f) * v;
        a = Clamp01(a + line * (1 - u * u));
        // For a = 1 the colour is (255, 255, 255). For a = 0.5 it is about (93, 118, 127).
        c.set(x, y,
              Rgb(static_cast<uint8_t>(120 * a + 135 * a * a), static_cast<uint8_t>(220 * a + 35 * a * a),
                  static_cast<uint8_t>(255 * a)));
      }
    ok = Save(c, gameDir, "GroundWiper.bmp") && ok;
  }
  return ok;
}

}  // namespace stage

bool GenerateStagePictures(const std::string& gameDir) {
  // Every maker runs even after a failure, because each call is placed left of && ok. One message
  // is printed if any of them failed.
  bool ok = true;
  ok = stage::MakeBalls(gameDir) && ok;
  ok = stage::MakePlayerSheets(gameDir) && ok;
  ok = stage::MakeClearGirls(gameDir) && ok;
  ok = stage::MakeItems(gameDir) && ok;
  ok = stage::MakeWires(gameDir) && ok;
  ok = stage::MakeWall(gameDir) && ok;
  ok = stage::MakeGates(gameDir) && ok;
  ok = stage::MakeCockpit(gameDir) && ok;
  ok = stage::MakeDigits(gameDir) && ok;
  ok = stage::MakeLogos(gameDir) && ok;
  ok = stage::MakeBanners(gameDir) && ok;
  ok = stage::MakeEffects(gameDir) && ok;
  if (!ok) std::cerr << "stage pictures: some files could not be written\n";
  return ok;
}

}  // namespace content
