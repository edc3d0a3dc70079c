// The stage backgrounds (one mood per stage, drawn in layers: sky, distant shapes, a middle
// layer, a near silhouette) and the three ending wallpapers written as JPEG.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "pictures_screens.h"

// jpeglib needs size_t and FILE declared first.
#include <jpeglib.h>

namespace content {
namespace screens {
namespace {

// Used for the random phases of each ridge octave and for the half-sine that fades the aurora
// streaks at both ends.
constexpr float kPi = 3.14159265f;

// Each stage picks one of these, and it chooses which branch of MidLayer draws the middle layer
// between the distant ridge and the near silhouette.
enum class Mid { Hills, Pines, City, Mesas, Peaks, Crystals, Castle, Domes, Waves, Pillars };

// Built only by aggregate initialisation in MoodOf, so the initialisers there must stay in exactly
// this field order. A sun radius of 1 or less hides the sun and its glow.
struct Mood {
  std::vector<Paint::Stop> sky;
  Rgb far1, far2;    // distant ridge: top and bottom colour
  Rgb mid1, mid2;    // middle layer
  Rgb near1, near2;  // near silhouette
  Rgb sun;           // sun or moon colour
  float sunX, sunY, sunR;
  bool stars;
  bool clouds;
  Rgb cloud;
  Mid mid;
  uint64_t seed;
  Rgb accent;  // windows, crystals' light, lava
};

// Stages 1 to 9 have their own case. Every other value, including 0, 11 and negatives, falls to
// the default case, which is stage 10's sky castle.
Mood MoodOf(int stage) {
  switch (stage) {
    case 1:  // morning meadow
      return {{{0, Hex(0x3b7fd9)}, {0.6f, Hex(0x8cc4f2)}, {1, Hex(0xd9f0ff)}},
              Hex(0x7aa8c8), Hex(0x9cc3d8), Hex(0x4f9a4a), Hex(0x2f6d36), Hex(0x2c5a2a),
              Hex(0x1d3f20), Hex(0xfff6c8), 520, 70, 34, false, true, Hex(0xffffff), Mid::Hills, 11,
              Hex(0xf5e26b)};
    case 2:  // seaside noon
      return {{{0, Hex(0x1f8fd6)}, {0.55f, Hex(0x7fd3f5)}, {1, Hex(0xe8fbff)}},
              Hex(0x8fb0c4), Hex(0xb4cad6), Hex(0x2a86b5), Hex(0x12577f), Hex(0xc9a56a),
              Hex(0x8c6c3c), Hex(0xffffe0), 110, 60, 30, false, true, Hex(0xffffff), Mid::Waves, 22,
              Hex(0xffffff)};
    case 3:  // desert afternoon
      return {{{0, Hex(0xd9743a)}, {0.5f, Hex(0xf2b062)}, {1, Hex(0xffe2a8)}},
              Hex(0xc98a5a), Hex(0xdba57a), Hex(0xb0603a), Hex(0x8a4024), Hex(0x6e3420),
              Hex(0x4a2214), Hex(0xfff0b0), 470, 110, 46, false, false, Hex(0xffe8c8), Mid::Mesas,
              33, Hex(0xffd080)};
    case 4:  // autumn forest at dusk
      return {{{0, Hex(0x4a2a6a)}, {0.45f, Hex(0xc2506a)}, {0.8f, Hex(0xf29a5a)}, {1, Hex(0xffd08a)}},
              Hex(0x8a4a6a), Hex(0xa86070), Hex(0x7a2e2a), Hex(0x4a1a1e), Hex(0x3a1418),
              Hex(0x200a0e), Hex(0xffd890), 160, 250, 52, false, true, Hex(0xf2b0a0), Mid::Pines, 44,
              Hex(0xff9a40)};
    case 5:  // city at night
      return {{{0, Hex(0x070b24)}, {0.6f, Hex(0x1a2458)}, {1, Hex(0x3a3a7a)}},
              Hex(0x232a5a), Hex(0x2c3468), Hex(0x161c40), Hex(0x0e1230), Hex(0x0a0c20),
              Hex(0x06070f), Hex(0xf4f2dc), 540, 64, 26, true, false, Hex(0x404070), Mid::City, 55,
              Hex(0xffd860)};
    case 6:  // snowy mountains
      return {{{0, Hex(0x6a8ec8)}, {0.6f, Hex(0xb8d0ea)}, {1, Hex(0xeef4fb)}},
              Hex(0xa8b8d8), Hex(0xc8d4e8), Hex(0x6a7ca8), Hex(0x4a5a84), Hex(0xe4ecf6),
              Hex(0xb8c6dc), Hex(0xffffff), 120, 80, 28, false, true, Hex(0xffffff), Mid::Peaks, 66,
              Hex(0xffffff)};
    case 7:  // volcano
      return {{{0, Hex(0x1a0608)}, {0.55f, Hex(0x5a1410)}, {1, Hex(0xc0401a)}},
              Hex(0x3a1010), Hex(0x501a14), Hex(0x2a0c0c), Hex(0x1a0606), Hex(0x140404),
              Hex(0x0a0202), Hex(0xff8a30), 470, 120, 20, false, true, Hex(0x5a2a24), Mid::Domes, 77,
              Hex(0xff6a1a)};
    // A sun radius of 1 fails the sunR > 1 test in DrawStageBack, so the cave gets neither sun
    // disc nor glow; the off-screen position is never used.
    case 8:  // crystal cave
      return {{{0, Hex(0x06202a)}, {0.6f, Hex(0x0c4a5a)}, {1, Hex(0x1a7a80)}},
              Hex(0x0e3a48), Hex(0x14505c), Hex(0x0a2c38), Hex(0x061c26), Hex(0x04121a),
              Hex(0x020a10), Hex(0x9af0ff), 320, -200, 1, false, false, Hex(0x1a5a66), Mid::Crystals,
              88, Hex(0x8ae8ff)};
    case 9:  // alien world
      return {{{0, Hex(0x12052a)}, {0.5f, Hex(0x40186a)}, {1, Hex(0x8a3a9a)}},
              Hex(0x3a1a5a), Hex(0x522a70), Hex(0x2a1048), Hex(0x1a0830), Hex(0x120622),
              Hex(0x080214), Hex(0xffb0e0), 150, 100, 60, true, false, Hex(0x6a2a8a), Mid::Pillars,
              99, Hex(0xff70c0)};
    default:  // sky castle at sunset
      return {{{0, Hex(0x2a3a8a)}, {0.4f, Hex(0xb05aa0)}, {0.75f, Hex(0xf28a6a)}, {1, Hex(0xffd27a)}},
              Hex(0xc07a9a), Hex(0xe0a0a8), Hex(0x6a3a6a), Hex(0x4a2450), Hex(0xf0c8c8),
              Hex(0xd0a0b0), Hex(0xfff0c0), 320, 250, 70, true, true, Hex(0xffd0d0), Mid::Castle,
              100, Hex(0xffe090)};
  }
}

// A ridge line from a few seeded sine waves.
struct Ridge {
  // Three octaves of sine waves, each with its own amplitude, frequency in radians per pixel and
  // phase, all fixed when the ridge is built.
  float base, amp[3], freq[3], phase[3];
  // Each octave halves the amplitude and doubles the frequency, then jitters both. Example:
  // amplitude 38 and roughness 0.8 give octave 0 an amplitude of 26.6 to 45.6 and a frequency of
  // 0.0064 to 0.01; octave 2 gets 9.5 times the jitter at about 0.032. Each construction draws
  // nine values from the shared generator.
  Ridge(Rng& rng, float base_, float amplitude, float roughness) : base(base_) {
    for (int i = 0; i < 3; ++i) {
      amp[i] = amplitude / static_cast<float>(1 << i) * rng.range(0.7f, 1.2f);
      freq[i] = roughness * static_cast<float>(1 << i) * rng.range(0.8f, 1.25f) / 100.0f;
      phase[i] = rng.range(0.0f, 2 * kPi);
    }
  }
  // Subtracting lifts the line where the sine is positive, because screen y grows downward. The
  // line never strays from base by more than the sum of the three amplitudes.
  float at(float x) const {
    float y = base;
    for (int i = 0; i < 3; ++i) y -= amp[i] * std::sin(x * freq[i] + phase[i]);
    return y;
  }
};

// Samples the ridge every 4 px from 8 px beyond the left edge to 8 px beyond the right. It then
// closes the shape 8 px below the bottom so no gap shows at the borders. The gradient starts 40 px
// above the base so crests take the top colour.
void FillRidge(Canvas& c, const Ridge& r, Rgb top, Rgb bottom) {
  std::vector<PointF> pts;
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  for (float x = -8; x <= w + 8; x += 4) pts.push_back({x, r.at(x)});
  pts.push_back({w + 8, h + 8});
  pts.push_back({-8, h + 8});
  c.polygon(pts, Paint::Linear(0, r.base - 40, top, 0, h, bottom));
}

void Clouds(Canvas& c, Rng& rng, Rgb color, int count, float yMax) {
  for (int i = 0; i < count; ++i) {
    const float cx = rng.range(0.0f, static_cast<float>(c.width()));
    const float cy = rng.range(20.0f, yMax);
    const float s = rng.range(0.6f, 1.3f);
    const Paint p = Paint(color).withAlpha(0.55f);
    for (int k = 0; k < 5; ++k) {
      const float dx = (static_cast<float>(k) - 2.0f) * 18 * s;
      c.ellipse(cx + dx, cy - (k == 2 ? 8 : (k % 2) * 5) * s, 22 * s, 13 * s, p);
    }
    c.ellipse(cx, cy + 4 * s, 52 * s, 9 * s, p);
  }
}

// Stars brighter than 0.9 get a dim four-pixel cross around them so the brightest ones read as
// twinkles.
void Stars(Canvas& c, Rng& rng, int count, float yMax) {
  for (int i = 0; i < count; ++i) {
    const int x = rng.range(0, c.width() - 1);
    const int y = rng.range(0, static_cast<int>(yMax));
    const float b = rng.range(0.4f, 1.0f);
    c.plot(x, y, Paint(kWhite), b);
    if (b > 0.9f) {
      c.plot(x + 1, y, Paint(kWhite), 0.4f);
      c.plot(x - 1, y, Paint(kWhite), 0.4f);
      c.plot(x, y + 1, Paint(kWhite), 0.4f);
      c.plot(x, y - 1, Paint(kWhite), 0.4f);
    }
  }
}

// The body gradient starts 150 px above the ground line and is shared by the City, Mesas, Peaks,
// Castle, Domes and Pillars branches. Every branch draws from the same generator as the rest of
// the stage, so changing the number of draws here also moves the near ridge drawn afterwards.
void MidLayer(Canvas& c, const Mood& m, Rng& rng, float ground) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  const Paint body = Paint::Linear(0, ground - 150, m.mid1, 0, h, m.mid2);
  switch (m.mid) {
    case Mid::Hills: {
      Ridge r(rng, ground - 20, 22, 1.2f);
      FillRidge(c, r, m.mid1, m.mid2);
      for (int i = 0; i < 26; ++i) {  // round trees along the hills
        const float x = rng.range(0.0f, w);
        // Trees sit 4 px below the ridge line so the trunk foot is hidden in the hill.
        const float y = r.at(x) + 4;
        const float s = rng.range(9.0f, 17.0f);
        c.line(x, y, x, y + s * 1.2f, 3, Hex(0x4a3420));
        c.circle(x, y - s * 0.3f, s, Darken(m.mid1, 0.25f));
        c.circle(x - s * 0.3f, y - s * 0.6f, s * 0.5f, Lighten(m.mid1, 0.15f));
      }
      break;
    }
    case Mid::Pines: {
      for (int i = 0; i < 38; ++i) {
        const float x = rng.range(-10.0f, w + 10);
        const float s = rng.range(26.0f, 60.0f);
        const float base = ground + rng.range(-10.0f, 30.0f);
        const Rgb col = Mix(m.mid1, m.mid2, rng.uniform());
        // The trunk is 5 px wide, centred on x, and reaches from under the lowest tier toward the
        // base.
        c.fillRect(static_cast<int>(x) - 2, static_cast<int>(base - s * 0.3f), 5,
                   static_cast<int>(s * 0.5f), Darken(col, 0.3f));
        for (int k = 0; k < 3; ++k) {
          // The three tiers step upward by 0.45*s each while their half-width shrinks from 0.45*s
          // to 0.25*s, giving a tapering fir.
          const float ty = base - s * 0.3f - static_cast<float>(k) * s * 0.45f;
          const float hw = s * (0.45f - 0.1f * static_cast<float>(k));
          c.polygon({{x - hw, ty}, {x + hw, ty}, {x, ty - s * 0.7f}}, col);
        }
      }
      break;
    }
    case Mid::City: {
      // Buildings are laid side by side from 10 px off the left edge until one passes the right
      // edge. Each is drawn 3 px narrower than its advance, which leaves a dark gap between them.
      float x = -10;
      while (x < w) {
        const float bw = rng.range(34.0f, 70.0f);
        const float bh = rng.range(90.0f, 230.0f);
        const float top = h - bh;
        c.fillRect(static_cast<int>(x), static_cast<int>(top), static_cast<int>(bw) - 3,
                   static_cast<int>(bh), body);
        if (rng.uniform() < 0.3f)  // antenna with a red light
        {
          c.line(x + bw / 2, top, x + bw / 2, top - 24, 2, m.mid1);
          c.circle(x + bw / 2, top - 25, 2.5f, Hex(0xff4040));
        }
        // Windows sit on an 11 by 14 px grid inside the building, and each cell is lit with
        // probability 0.38. The grid stops 10 px above the bottom.
        for (float wy = top + 8; wy < h - 10; wy += 14)
          for (float wx = x + 6; wx < x + bw - 12; wx += 11)
            if (rng.uniform() < 0.38f)
              c.fillRect(static_cast<int>(wx), static_cast<int>(wy), 5, 7,
                         Mix(m.accent, kWhite, rng.uniform() * 0.4f));
        x += bw;
      }
      break;
    }
    case Mid::Mesas: {
      for (int i = 0; i < 4; ++i) {
        const float x = rng.range(0.0f, w);
        const float tw = rng.range(60.0f, 140.0f);
        const float th = rng.range(70.0f, 140.0f);
        const float top = ground - th;
        // Each mesa is a trapezoid whose foot flares 30 px beyond the flat top on each side and
        // ends 10 px below the ground. A lighter 6 px strip marks the top edge.
        c.polygon({{x - tw / 2 - 30, ground + 10}, {x - tw / 2, top}, {x + tw / 2, top},
                   {x + tw / 2 + 30, ground + 10}},
                  body);
        c.fillRect(static_cast<int>(x - tw / 2), static_cast<int>(top), static_cast<int>(tw), 6,
                   Lighten(m.mid1, 0.2f));
      }
      // The dunes are drawn after the mesas so their ridge covers the mesa feet.
      Ridge dunes(rng, ground + 30, 14, 0.9f);
      FillRidge(c, dunes, Lighten(m.far2, 0.1f), m.mid1);
      break;
    }
    case Mid::Peaks: {
      for (int i = 0; i < 6; ++i) {
        const float x = rng.range(-40.0f, w + 40);
        const float ph = rng.range(110.0f, 200.0f);
        const float pw = rng.range(110.0f, 190.0f);
        // Peak bases end 40 px below the ground line. The snow cap covers roughly the top third,
        // with a jagged lower edge formed by the last three points.
        const float top = ground + 30 - ph;
        c.polygon({{x - pw, ground + 40}, {x, top}, {x + pw, ground + 40}}, body);
        c.polygon({{x - pw * 0.32f, top + ph * 0.32f}, {x, top}, {x + pw * 0.32f, top + ph * 0.32f},
                   {x + pw * 0.12f, top + ph * 0.26f}, {x - pw * 0.05f, top + ph * 0.36f},
                   {x - pw * 0.18f, top + ph * 0.27f}},
                  Hex(0xf4f8ff));
      }
      break;
    }
    case Mid::Crystals: {
      for (int i = 0; i < 22; ++i) {
        const float x = rng.range(0.0f, w);
        const float ch = rng.range(50.0f, 170.0f);
        const float cw = rng.range(10.0f, 24.0f);
        const float lean = rng.range(-0.3f, 0.3f);
        // Crystals rise from 10 px below the bottom edge. The tip is shifted sideways by lean
        // times height, so a lean of 0.3 on a 100 px crystal moves the tip 30 px.
        const float base = h + 10;
        const float tx = x + lean * ch;
        c.polygon({{x - cw, base}, {tx - cw * 0.8f, base - ch}, {tx, base - ch - cw * 1.4f},
                   {tx + cw * 0.8f, base - ch}, {x + cw, base}},
                  Paint::Linear(0, base - ch, Mix(m.mid1, m.accent, 0.5f), 0, base, m.mid2));
        c.line(tx, base - ch - cw * 1.2f, x, base, 2, Paint(m.accent).withAlpha(0.5f), false);
      }
      for (int i = 0; i < 40; ++i)  // hanging crystals from the ceiling
      {
        const float x = rng.range(0.0f, w);
        const float len = rng.range(20.0f, 70.0f);
        // Ceiling crystals start 2 px above the top edge so they appear to hang from it.
        c.polygon({{x - 8, -2}, {x + 8, -2}, {x, len}}, Darken(m.mid1, 0.2f));
      }
      break;
    }
    case Mid::Castle: {
      // The castle draws three clouds of its own on top of the sky clouds that DrawStageBack drew
      // before.
      const float cx = w * 0.5f;
      Clouds(c, rng, m.cloud, 3, 200);
      const float base = ground + 10;
      c.fillRect(static_cast<int>(cx - 120), static_cast<int>(base - 80), 240, 90, body);
      // Five towers spaced 58 px apart; the height falls by 30 px per step from the centre, giving
      // 150 px in the middle and 90 px at both ends.
      for (int k = -2; k <= 2; ++k) {
        const float tx = cx + static_cast<float>(k) * 58;
        const float th = 150 - std::abs(static_cast<float>(k)) * 30;
        c.fillRect(static_cast<int>(tx - 14), static_cast<int>(base - th), 28,
                   static_cast<int>(th), body);
        c.polygon({{tx - 20, base - th}, {tx + 20, base - th}, {tx, base - th - 40}},
                  Darken(m.mid1, 0.1f));
        c.fillRect(static_cast<int>(tx - 3), static_cast<int>(base - th + 20), 6, 10, m.accent);
        c.line(tx, base - th - 40, tx, base - th - 56, 2, m.mid2);
        c.polygon({{tx, base - th - 56}, {tx + 12, base - th - 52}, {tx, base - th - 48}},
                  Hex(0xff5a6a));
      }
      // the castle floats on a cloud bank
      for (int i = 0; i < 14; ++i)
        c.circle(cx - 200 + static_cast<float>(i) * 31, base + 14 + (i % 3) * 6.0f, 30,
                 Mix(m.near1, kWhite, 0.3f));
      break;
    }
    case Mid::Domes: {  // a volcano with lava flows
      const float vx = w * 0.72f;
      // The cone narrows from 520 px wide, below the bottom edge, to an 80 px crater 150 px above
      // the ground line.
      c.polygon({{vx - 260, h + 10}, {vx - 40, ground - 150}, {vx + 40, ground - 150},
                 {vx + 260, h + 10}},
                body);
      c.ellipse(vx, ground - 150, 40, 8, m.accent);
      for (int k = 0; k < 4; ++k) {
        std::vector<PointF> flow;
        // The four flows start 16 px apart around the crater centre. Every 10 px down each drifts
        // by (k-1.5)*3 plus noise, so the outer flows fan out by up to 4.5 px per step.
        float x = vx + static_cast<float>(k - 2) * 16;
        for (float y = ground - 150; y < h; y += 10) {
          flow.push_back({x, y});
          x += rng.range(-6.0f, 6.0f) + static_cast<float>(k - 1.5f) * 3;
        }
        c.polyline(flow, 4, Paint(m.accent).withAlpha(0.8f));
      }
      c.highlight(vx, ground - 170, 120, 80, m.accent, 0.5f);
      for (int i = 0; i < 30; ++i)  // embers
        c.circle(rng.range(vx - 120, vx + 120), rng.range(20.0f, ground - 160),
                 rng.range(1.0f, 2.5f), Lighten(m.accent, 0.3f));
      break;
    }
    case Mid::Waves: {
      // cliffs on the right, the sea below the horizon
      const float horizon = ground - 40;
      c.fillRect(0, static_cast<int>(horizon), c.width(), c.height() - static_cast<int>(horizon),
                 Paint::Linear(0, horizon, m.mid1, 0, h, m.mid2));
      for (int i = 0; i < 60; ++i) {
        const float y = rng.range(horizon + 4, h);
        const float x = rng.range(0.0f, w);
        // Wave strokes lengthen with distance below the horizon to suggest perspective. At 640x384
        // the horizon is near y=244, so a stroke at the bottom is about 43 px long.
        const float len = 8 + (y - horizon) * 0.25f;
        c.line(x, y, x + len, y, 1.5f, Paint(kWhite).withAlpha(0.45f));
      }
      // The cliff fills the lower right from 180 px inside the edge to 5 px past it. The second
      // polygon lays a grassy strip along its top.
      c.polygon({{w - 180, h + 5}, {w - 150, horizon - 70}, {w - 100, horizon - 100},
                 {w - 40, horizon - 96}, {w + 5, horizon - 120}, {w + 5, h + 5}},
                Paint::Linear(0, horizon - 120, Hex(0xb08a5a), 0, h, Hex(0x6a4a2a)));
      c.polygon({{w - 160, horizon - 80}, {w - 100, horizon - 108}, {w - 40, horizon - 104},
                 {w + 5, horizon - 128}, {w + 5, horizon - 112}, {w - 40, horizon - 92},
                 {w - 100, horizon - 96}},
                Hex(0x5a9a4a));
      break;
    }
    case Mid::Pillars: {
      for (int i = 0; i < 9; ++i) {
        const float x = rng.range(0.0f, w);
        const float ph = rng.range(90.0f, 220.0f);
        const float pw = rng.range(16.0f, 34.0f);
        // Each pillar extends 20 px below the bottom edge so its rounded lower end stays hidden. A
        // cap ellipse and a glowing orb sit on top.
        c.roundRect(x - pw / 2, h - ph, pw, ph + 20, pw / 2, body);
        c.ellipse(x, h - ph, pw * 1.1f, pw * 0.35f, Darken(m.mid1, 0.1f));
        c.circle(x, h - ph - pw * 0.5f, pw * 0.3f, m.accent);
        c.highlight(x, h - ph - pw * 0.5f, pw, pw, m.accent, 0.5f);
      }
      break;
    }
  }
}

// The darkening factor is half the squared normalised distance from the centre, capped at 1. At
// strength 0.35 the centre keeps full brightness, the middle of each edge keeps 0.825 and the
// corners keep 0.65.
void Vignette(Canvas& c, float strength) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const float dx = (static_cast<float>(x) - w / 2) / (w / 2);
      const float dy = (static_cast<float>(y) - h / 2) / (h / 2);
      const float d = std::min(1.0f, (dx * dx + dy * dy) * 0.5f);
      c.set(x, y, Scale(c.get(x, y), 1.0f - strength * d));
    }
}

}  // namespace

// The generator seed is a fixed base plus the stage's seed, so every stage redraws identically on
// each run. Layers are painted back to front: sky, stars, sun, clouds, far ridge, haze, middle
// layer, near ridge, vignette.
Canvas DrawStageBack(int stage, int width, int height) {
  const Mood m = MoodOf(stage);
  Rng rng(0x5eed0000u + m.seed);
  Canvas c(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  c.fill(Paint::Linear(0, 0, 0, h, m.sky));
  if (m.stars) Stars(c, rng, 160, h * 0.6f);
  if (m.sunR > 1) {
    c.highlight(m.sunX, m.sunY, m.sunR * 3.2f, m.sunR * 3.2f, m.sun, 0.45f);
    c.circle(m.sunX, m.sunY, m.sunR, m.sun);
  }
  if (m.clouds) Clouds(c, rng, m.cloud, 5, h * 0.4f);
  // The ground line sits at 74% of the height, about y=284 for a 384 px picture; the ridges and
  // middle layers are placed relative to it.
  const float ground = h * 0.74f;
  Ridge far(rng, ground - 70, 38, 0.8f);
  FillRidge(c, far, m.far1, m.far2);
  // a haze over the distant ridge gives depth
  c.fillRect(0, static_cast<int>(ground - 120), width, 140,
             Paint::Linear(0, ground - 120, m.far2, 0, ground + 20, m.far2).withAlpha(0.18f));
  MidLayer(c, m, rng, ground);
  // The near silhouette rests 18 px above the bottom with a small, rough profile.
  Ridge nearR(rng, h - 18, 10, 1.6f);
  FillRidge(c, nearR, m.near1, m.near2);
  // Soft darkening keeps the balls and players readable against the middle of the field.
  Vignette(c, 0.35f);
  (void)w;
  // Runs on the finished pixels, after the vignette, as the last step before returning.
  c.clearNearKeys();
  return c;
}

// Writes Back01 to Back10 at 640x384. Putting the write before "&& ok" means a failed stage does
// not stop the later ones, and the result is false if any write failed.
bool MakeStageBacks(const std::string& gameDir) {
  bool ok = true;
  for (int s = 1; s <= 10; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "Stage\\Back%02d.bmp", s);
    ok = WritePicture(DrawStageBack(s, 640, 384), gameDir, name) && ok;
  }
  return ok;
}

bool WriteJpeg(const Canvas& c, const std::string& path, int quality) {
  std::error_code ec;
  // Directory creation errors are ignored here; an unwritable path then shows up when fopen fails.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(c.width());
  cinfo.image_height = static_cast<JDIMENSION>(c.height());
  // Three interleaved 8-bit channels per pixel. The colour space must be set before
  // jpeg_set_defaults, which reads it, and the quality call must come after the defaults. TRUE
  // forces baseline quantisation tables.
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // One RGB row buffer is reused for every scanline, so the whole picture is never copied at once.
  std::vector<JSAMPLE> row(static_cast<size_t>(c.width()) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < c.width(); ++x) {
      const Rgb p = c.get(x, y);
      row[static_cast<size_t>(x) * 3] = p.r;
      row[static_cast<size_t>(x) * 3 + 1] = p.g;
      row[static_cast<size_t>(x) * 3 + 2] = p.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Checking fclose catches write errors that only surface when buffered data is flushed.
  const bool ok = std::fclose(f) == 0;
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

namespace {

void Signature(Canvas& c) {
  // The font size is a 48th of the width but at least 14: 21 at 1024 px wide, 16 at 800 and 14 at
  // 640.
  Font f(kFontSansBold, std::max(14, c.width() / 48));
  TextStyle st;
  st.fill = Paint(Hex(0xfff4e0));
  st.outline = 2;
  st.outlineColor = Hex(0x201030);
  const auto sz = f.measure("VERORAZ 2006");
  // The text is anchored at the bottom-right corner, inset by a 40th of the width and a 30th of
  // the height.
  c.text(f, "VERORAZ 2006", c.width() - sz.width - c.width() / 40,
         c.height() - sz.height - c.height() / 30, st);
}

// Dozorud: bouncing balls on a cosmic gradient, their paths traced as glowing arcs.
Canvas Dozorud(int w, int h) {
  Canvas c(w, h);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The background blends vertically between two colours. A swirl term in the range 0 to 1 then
  // mixes in a third colour, and it fades out toward the bottom through the (1 - v) factor.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = static_cast<float>(x) / fw, v = static_cast<float>(y) / fh;
      const float swirl = 0.5f + 0.5f * std::sin(u * 7.0f + std::sin(v * 5.0f) * 2.0f);
      Rgb a = Mix(Hex(0x120a3a), Hex(0x3a0a5a), v);
      a = Mix(a, Hex(0x0a3a6a), swirl * 0.45f * (1 - v));
      c.set(x, y, a);
    }
  Rng rng(0xd0202u);
  for (int i = 0; i < 220; ++i)
    c.plot(rng.range(0, w - 1), rng.range(0, h - 1), Paint(kWhite), rng.range(0.3f, 1.0f));
  const Rgb cols[] = {Hex(0xff4a6a), Hex(0xffc040), Hex(0x40d0ff), Hex(0xc070ff), Hex(0xff8030)};
  const float floor = fh * 0.86f;
  c.fillRect(0, static_cast<int>(floor), w, h - static_cast<int>(floor),
             Paint::Linear(0, floor, Hex(0x2a1050), 0, fh, Hex(0x0a0418)));
  c.line(0, floor, fw, floor, 3, Hex(0xff70c0));
  for (int k = 0; k < 5; ++k) {
    // a ball's bouncing path: a chain of parabolas, each lower than the last
    std::vector<PointF> path;
    // Ball k starts at (0.05 + 0.17k) of the width, and its first hop is (0.55 - 0.06k) of the
    // height tall.
    float x0 = fw * (0.05f + 0.17f * static_cast<float>(k));
    float hop = fh * (0.55f - 0.06f * static_cast<float>(k));
    const float span = fw * (0.12f + 0.02f * static_cast<float>(k));
    float last = x0;
    // Each hop is the parabola 4t(1-t), which peaks at 1 for t = 0.5, scaled by the hop height.
    // Hops stop after four, or once a start passes the right edge. At 1024 px ball 4 starts at
    // 747.5 with a span of 204.8, so it fits only two hops.
    for (int b = 0; b < 4 && x0 < fw; ++b) {
      for (float t = 0; t <= 1.0f; t += 0.02f) {
        path.push_back({x0 + span * t, floor - hop * 4 * t * (1 - t)});
        last = x0 + span * t;
      }
      x0 += span;
      // Each bounce reaches 60% of the previous height.
      hop *= 0.6f;
      (void)last;
    }
    // A wide additive stroke at low alpha under a thin opaque one gives the path its glow.
    c.polyline(path, 10, Paint(cols[k]).withAlpha(0.18f).withBlend(Blend::Add));
    c.polyline(path, 3, Paint(cols[k]).withAlpha(0.9f));
    // the ball at the top of its first hop
    const float bx = fw * (0.05f + 0.17f * static_cast<float>(k)) + span * 0.5f;
    const float by = floor - fh * (0.55f - 0.06f * static_cast<float>(k));
    const float r = fh * (0.07f - 0.008f * static_cast<float>(k));
    c.highlight(bx, by, r * 2.4f, r * 2.4f, cols[k], 0.5f);
    // The radial gradient is centred up and to the left, so the lit side faces that way. The small
    // white ellipse adds a specular spot.
    c.circle(bx, by, r, Paint::Radial(bx - r * 0.35f, by - r * 0.35f, r * 1.4f,
                                      {{0, Lighten(cols[k], 0.7f)}, {0.5f, cols[k]},
                                       {1, Darken(cols[k], 0.6f)}}));
    c.ellipse(bx - r * 0.35f, by - r * 0.4f, r * 0.3f, r * 0.18f, Paint(kWhite).withAlpha(0.8f),
              -0.6f);
  }
  Signature(c);
  return c;
}

// Vadavaz: a mountain lake at sunset with the peaks mirrored in the water.
Canvas Vadavaz(int w, int h) {
  Canvas c(w, h);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The sky gradient ends at the horizon; the rows below it are overwritten by the reflection.
  const float horizon = fh * 0.62f;
  c.fill(Paint::Linear(0, 0, 0, horizon,
                       {{0, Hex(0x1a2a6a)}, {0.5f, Hex(0xc05a7a)}, {0.85f, Hex(0xf2a05a)},
                        {1, Hex(0xffe0a0)}}));
  c.highlight(fw * 0.62f, horizon - fh * 0.2f, fw * 0.3f, fh * 0.2f, Hex(0xffe0a0), 0.6f);
  c.circle(fw * 0.62f, horizon - fh * 0.2f, fh * 0.06f, Hex(0xfff2c8));
  Rng rng(0xfada7u);
  Clouds(c, rng, Hex(0xffc8b0), 4, horizon * 0.5f);
  struct Layer {
    float base, amp, rough;
    Rgb top, bottom;
  };
  const Layer layers[] = {{horizon - fh * 0.12f, fh * 0.10f, 0.35f, Hex(0x8a5a8a), Hex(0xb07a90)},
                          {horizon - fh * 0.05f, fh * 0.07f, 0.6f, Hex(0x5a3a6a), Hex(0x7a4a70)},
                          {horizon, fh * 0.03f, 1.1f, Hex(0x2a1a3a), Hex(0x3a2448)}};
  for (const Layer& L : layers) {
    // Roughness is scaled by 640 divided by the width, so the ridge has the same number of bumps
    // across the picture whatever its size.
    Ridge r(rng, L.base, L.amp, L.rough * 640.0f / fw);
    std::vector<PointF> pts;
    // Ridge points are clamped to the horizon, so no hill dips into the lake area.
    for (float x = -8; x <= fw + 8; x += 4) pts.push_back({x, std::min(horizon, r.at(x))});
    pts.push_back({fw + 8, horizon});
    pts.push_back({-8, horizon});
    c.polygon(pts, Paint::Linear(0, L.base - L.amp * 2, L.top, 0, horizon, L.bottom));
  }
  // The lake: the sky and hills mirrored, darkened, with ripples.
  for (int y = static_cast<int>(horizon); y < h; ++y) {
    const float d = static_cast<float>(y) - horizon;
    for (int x = 0; x < w; ++x) {
      const int off = static_cast<int>(3.0f * std::sin(static_cast<float>(y) * 0.35f +
                                                       static_cast<float>(x) * 0.01f));
      // Row y at distance d below the horizon copies the row d+1 above it, which mirrors the
      // scene. The sideways sine offset of up to 3 px makes ripples. At 640x480 the bottom row
      // reads row 115, darkened to 70% and mixed 0.6 toward the deep water colour.
      const int sy = std::max(0, static_cast<int>(horizon - d - 1));
      const int sx = std::clamp(x + off, 0, w - 1);
      c.set(x, y, Mix(Scale(c.get(sx, sy), 0.7f), Hex(0x101a3a), std::min(0.8f, d / fh * 1.6f)));
    }
  }
  // Fifty glints scattered within 8% of the width around the sun's x position form its reflected
  // path.
  for (int i = 0; i < 50; ++i) {
    const float y = rng.range(horizon + 4, fh);
    const float x = fw * 0.62f + rng.range(-fw * 0.08f, fw * 0.08f);
    c.line(x - 12, y, x + 12, y, 1.5f, Paint(Hex(0xffe0a0)).withAlpha(0.5f));
  }
  Signature(c);
  return c;
}

// Zuzezir: aurora ribbons over a night plain, with a ring planet.
Canvas Zuzezir(int w, int h) {
  Canvas c(w, h);
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  c.fill(Paint::Linear(0, 0, 0, fh, {{0, Hex(0x02040e)}, {0.6f, Hex(0x0a1a3a)}, {1, Hex(0x1a2a4a)}}));
  Rng rng(0x2e2e21u);
  // Stars are spread over the whole height; the plain drawn later hides the lowest ones.
  Stars(c, rng, 400, fh);
  // aurora: vertical streaks whose brightness follows a wavy band
  for (int band = 0; band < 3; ++band) {
    const Rgb col = band == 0 ? Hex(0x40ffb0) : (band == 1 ? Hex(0x60a0ff) : Hex(0xd070ff));
    const float yb = fh * (0.25f + 0.1f * static_cast<float>(band));
    for (int x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x);
      // Each band's centre wavers with two sines around 25%, 35% or 45% of the height.
      const float yc = yb + fh * 0.08f * std::sin(fx / fw * 6.0f + static_cast<float>(band) * 2) +
                       fh * 0.03f * std::sin(fx / fw * 17.0f);
      const float len = fh * (0.18f + 0.06f * std::sin(fx / fw * 23.0f + static_cast<float>(band)));
      const float flick = 0.6f + 0.4f * std::sin(fx * 0.37f) * std::sin(fx * 0.11f);
      // Each column's streak runs from len above the centre to 0.2*len below it. t goes from 0 to
      // 1 over that 1.2*len span, so sin(t*pi) fades both ends, and the brightest point lies
      // 0.4*len above the centre. With additive blending, overlapping bands brighten each other.
      for (int y = static_cast<int>(yc - len); y < static_cast<int>(yc + len * 0.2f); ++y) {
        if (y < 0 || y >= h) continue;
        const float t = (static_cast<float>(y) - (yc - len)) / (len * 1.2f);
        const float a = std::sin(t * kPi) * 0.35f * flick;
        c.plot(x, y, Paint(col).withBlend(Blend::Add), a);
      }
    }
  }
  // planet with a ring
  const float px = fw * 0.78f, py = fh * 0.2f, pr = fh * 0.08f;
  // The ring ellipse is drawn before the planet so the disc covers its middle. The two line
  // segments drawn afterwards sit outside the disc and suggest the ring's front edge.
  c.ellipse(px, py, pr * 2.2f, pr * 0.45f, Paint(Hex(0xd0b080)).withAlpha(0.5f), -0.3f);
  c.circle(px, py, pr, Paint::Radial(px - pr * 0.4f, py - pr * 0.4f, pr * 1.5f, Hex(0xffd8a0),
                                     Hex(0x6a3a20)));
  c.line(px - pr * 2.1f, py + pr * 0.62f, px - pr * 0.9f, py + pr * 0.25f, 3,
         Paint(Hex(0xe0c090)).withAlpha(0.7f));
  c.line(px + pr * 0.9f, py - pr * 0.25f, px + pr * 2.1f, py - pr * 0.62f, 3,
         Paint(Hex(0xe0c090)).withAlpha(0.7f));
  // the plain and a few spires
  Ridge r(rng, fh * 0.82f, fh * 0.03f, 0.5f * 640.0f / fw);
  FillRidge(c, r, Hex(0x101828), Hex(0x04060c));
  for (int i = 0; i < 7; ++i) {
    const float x = rng.range(0.0f, fw);
    const float sh = rng.range(fh * 0.08f, fh * 0.25f);
    const float sw = rng.range(fw * 0.008f, fw * 0.02f);
    // Each spire runs from the bottom edge to sh above the ridge at its x, narrowing to 30% of its
    // base width at the top.
    c.polygon({{x - sw, fh}, {x - sw * 0.3f, r.at(x) - sh}, {x + sw * 0.3f, r.at(x) - sh}, {x + sw, fh}},
              Hex(0x080c18));
  }
  Signature(c);
  return c;
}

}  // namespace

// Three wallpapers at different sizes, all at quality 90. A failed write does not stop the others,
// and the result is false if any failed. WriteJpeg creates the Ending folder if needed.
bool MakeWallpapers(const std::string& gameDir) {
  const std::string dir = gameDir + "/Ending/";
  bool ok = WriteJpeg(Dozorud(1024, 768), dir + "Dozorud1024.jpg", 90);
  ok = WriteJpeg(Vadavaz(640, 480), dir + "Vadavaz640.jpg", 90) && ok;
  ok = WriteJpeg(Zuzezir(800, 600), dir + "Zuzezir800.jpg", 90) && ok;
  return ok;
}

}  // namespace screens
}  // namespace content
