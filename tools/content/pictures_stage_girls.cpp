// The two heroines: the 3 x 2 walk/stand/knocked/clear sheets (48 x 64 cells, facing left) and
// the big clear-pose pictures that fly in after a stage clear.
#include <algorithm>
#include <cmath>

#include "pictures_stage.h"

namespace content {
namespace stage {

namespace {

// Every Pose angle and the lean pass through kDeg before std::sin or std::cos, because the poses
// are written in degrees.
const float kDeg = 3.14159265f / 180.0f;
// This ink is used in two ways: DrawGirl lays it under each coloured stroke, and Outline sets key
// pixels to it round the shrunk figure.
const Rgb kLine = Hex(0x1C1024);

// Aggregate-initialised in field order, so the Hex lists in PlayerOne and PlayerTwo must follow
// this order exactly; ponytail chooses which hair shape DrawGirl paints behind the head.
struct Look {
  Rgb hair, hairDark, hairLight;
  Rgb outfit, outfitDark, trim;
  Rgb legs, shoes, ribbon, eyes;
  bool ponytail;
};

Look PlayerOne() {
  return {Hex(0xE8602C), Hex(0xA83A18), Hex(0xFFA060), Hex(0x2F6CE0), Hex(0x1C3C98), kWhite,
          Hex(0xF4F4FA), Hex(0xD82030), Hex(0xFFD020), Hex(0x2A60B0), true};
}
Look PlayerTwo() {
  return {Hex(0x5A3C9C), Hex(0x30205E), Hex(0x9C7CE0), Hex(0xE8407C), Hex(0x9C1E4C), Hex(0xFFE070),
          Hex(0x303048), Hex(0x402060), Hex(0x40D0E0), Hex(0x8A2050), false};
}

// kSkinDark shades the back arm's skin so it reads as further away, and feeds the cheek shading on
// the head.
const Rgb kSkin = Hex(0xFFD8B8), kSkinDark = Hex(0xE8A888);

// Angles are in degrees from straight down, positive swinging towards the left (the way the
// girl faces).
struct Pose {
  // Applied in Figure::at, so every point, stroke and ellipse turns with it about the hip pivot,
  // including the head and limbs.
  float lean = 0;                    // whole body turned about the hips
  float frontThigh = 0, frontShin = 0, backThigh = 0, backShin = 0;
  float frontArm = 0, frontFore = 0, backArm = 0, backFore = 0;
  float headTilt = 0;
  // Both the Figure pivot and DrawGirl's hipY subtract bob, so the whole body shifts and the lean
  // still turns about the hips.
  float bob = 0;                     // body raised by this much (walk bounce)
  int face = 0;                      // 0 normal, 1 hurt, 2 wink and smile
  bool vSign = false;
};

// Draws in design units (the 48 x 64 cell) scaled by 's' with the cell's top-left at (ox, oy).
class Figure {
 public:
  // The pivot (24, 42 - bob) is the same hip point DrawGirl builds from; if the two ever differ,
  // leaning would also slide the body sideways.
  Figure(Canvas& c, float ox, float oy, float s, const Pose& p) : c_(c), ox_(ox), oy_(oy), s_(s), p_(p) {
    pivotX_ = 24;
    pivotY_ = 42 - p.bob;
  }
  // Rotates the design point about the pivot by -lean, then scales by s and adds the origin. For
  // example, with lean 0, s 4 and origin (0, 8), the hip (24, 42) maps to (96, 176).
  PointF at(float x, float y) const {
    float a = -p_.lean * kDeg;
    float dx = x - pivotX_, dy = y - pivotY_;
    float rx = dx * std::cos(a) - dy * std::sin(a), ry = dx * std::sin(a) + dy * std::cos(a);
    return {ox_ + (pivotX_ + rx) * s_, oy_ + (pivotY_ + ry) * s_};
  }
  // The stroke width is scaled by s_ as well, so line weights keep their proportions at any
  // drawing scale.
  void limb(PointF a, PointF b, float w, const Paint& p) {
    PointF pa = at(a.x, a.y), pb = at(b.x, b.y);
    c_.line(pa.x, pa.y, pb.x, pb.y, w * s_, p);
  }
  // The ellipse angle also subtracts the lean, so tilted blobs such as the ribbon turn with the
  // body.
  void blob(float x, float y, float rx, float ry, const Paint& p, float ang = 0) {
    PointF q = at(x, y);
    c_.ellipse(q.x, q.y, rx * s_, ry * s_, p, ang * kDeg - p_.lean * kDeg);
  }
  // The points are taken by value, so mapping them in place leaves the caller's list alone.
  void poly(std::vector<PointF> pts, const Paint& p) {
    for (PointF& q : pts) q = at(q.x, q.y);
    c_.polygon(pts, p);
  }
  float s() const { return s_; }

 private:
  Canvas& c_;
  float ox_, oy_, s_;
  Pose p_;
  float pivotX_, pivotY_;
};

// At angle 0 the end lies len straight below; positive angles move it left. For example, from (22,
// 42) at 90° with len 9.5, the end is (12.5, 42).
PointF Swing(PointF from, float angleDeg, float len) {
  float a = angleDeg * kDeg;
  return {from.x - std::sin(a) * len, from.y + std::cos(a) * len};
}

// Paints back to front: hair behind, back arm, back leg, front leg, body, head, face, and the
// front arm last. This order alone decides what overlaps what.
void DrawGirl(Canvas& c, float ox, float oy, float s, const Look& L, const Pose& p) {
  Figure f(c, ox, oy, s, p);
  const float hipY = 42 - p.bob;
  PointF hipF{22, hipY}, hipB{26, hipY};
  PointF shoulderF{21, hipY - 14}, shoulderB{27, hipY - 14};
  PointF head{23, hipY - 26};

  // Each segment is stroked twice, first wider in kLine and then narrower in colour, which leaves
  // a thin dark rim; back limbs are darkened 25% for depth.
  auto leg = [&](PointF hip, float thigh, float shin, bool back) {
    PointF knee = Swing(hip, thigh, 9.5f), foot = Swing(knee, shin, 9.5f);
    Rgb legCol = back ? Darken(L.legs, 0.25f) : L.legs;
    f.limb(hip, knee, 6.4f, kLine);
    f.limb(knee, foot, 6.0f, kLine);
    f.limb(hip, knee, 4.6f, legCol);
    f.limb(knee, foot, 4.2f, legCol);
    // Shoe pointing forward (left), along the shin's perpendicular.
    float a = shin * kDeg;
    // The toe runs along (-cos a, -sin a), perpendicular to the shin. With the shin at 0° the toe
    // points 3.2 units straight left.
    PointF toe{foot.x - std::cos(a) * 3.2f, foot.y - std::sin(a) * 3.2f};
    Rgb shoe = back ? Darken(L.shoes, 0.25f) : L.shoes;
    f.limb(foot, toe, 6.0f, kLine);
    f.limb(foot, toe, 4.2f, shoe);
    f.blob(toe.x + 0.6f, toe.y - 0.9f, 0.9f, 0.5f, Paint(kWhite).withAlpha(0.6f));
  };
  // Built like leg, with shorter segments (7 and 6.5). Only the front arm is ever passed vSign,
  // since the back arm call hard-codes false.
  auto arm = [&](PointF sh, float upper, float fore, bool back, bool vSign) {
    PointF elbow = Swing(sh, upper, 7.0f), hand = Swing(elbow, fore, 6.5f);
    Rgb sleeve = back ? Darken(L.outfit, 0.3f) : L.outfit;
    Rgb skin = back ? kSkinDark : kSkin;
    f.limb(sh, elbow, 5.4f, kLine);
    f.limb(elbow, hand, 4.6f, kLine);
    f.limb(sh, elbow, 3.8f, sleeve);
    f.limb(elbow, hand, 3.2f, skin);
    f.blob(hand.x, hand.y, 2.6f, 2.6f, kLine);
    f.blob(hand.x, hand.y, 1.9f, 1.9f, skin);
    if (vSign) {
      float a = fore * kDeg;
      PointF dir{-std::sin(a), std::cos(a)};
      for (int k = -1; k <= 1; k += 2) {
        // Each fingertip lies 4.5 units along the forearm direction, offset 1.6 across it to one
        // side for k = -1 and to the other for k = 1, giving two spread fingers.
        PointF tip{hand.x + dir.x * 4.5f + k * dir.y * 1.6f, hand.y + dir.y * 4.5f - k * dir.x * 1.6f};
        f.limb(hand, tip, 2.4f, kLine);
        f.limb(hand, tip, 1.2f, skin);
      }
    }
  };

  // Hair behind the body.
  if (L.ponytail) {
    // The dark polygon is filled first and a slightly inset gradient polygon over it, so a dark
    // border remains round the ponytail.
    f.poly({{head.x + 6, head.y - 6}, {head.x + 16, head.y - 2}, {head.x + 17, head.y + 9}, {head.x + 12, head.y + 14},
            {head.x + 12, head.y + 6}, {head.x + 5, head.y + 2}},
           kLine);
    f.poly({{head.x + 6.5f, head.y - 4.5f}, {head.x + 15, head.y - 1}, {head.x + 15.8f, head.y + 8.5f},
            {head.x + 13, head.y + 11.5f}, {head.x + 12.5f, head.y + 5}, {head.x + 6, head.y + 1}},
           Paint::Linear(head.x + 6, head.y - 4, head.x + 16, head.y + 10, L.hair, L.hairDark));
  } else {
    f.poly({{head.x - 2, head.y - 8}, {head.x + 11, head.y - 5}, {head.x + 13, head.y + 17}, {head.x + 9, head.y + 19},
            {head.x + 4, head.y + 16}, {head.x + 1, head.y + 8}},
           kLine);
    f.poly({{head.x - 1, head.y - 6.5f}, {head.x + 9.8f, head.y - 4}, {head.x + 11.8f, head.y + 16},
            {head.x + 9, head.y + 17.6f}, {head.x + 5, head.y + 15}, {head.x + 2, head.y + 8}},
           Paint::Linear(0, head.y - 6, 0, head.y + 18, L.hair, L.hairDark));
  }

  // The back limbs go before the body, so the top and skirt cover where they join it.
  arm(shoulderB, p.backArm, p.backFore, true, false);
  leg(hipB, p.backThigh, p.backShin, true);
  leg(hipF, p.frontThigh, p.frontShin, false);

  // Body: a top and a flared skirt.
  f.poly({{16, hipY + 6}, {32, hipY + 6}, {29, hipY - 4}, {19, hipY - 4}}, kLine);
  f.poly({{17.3f, hipY + 5}, {30.7f, hipY + 5}, {28, hipY - 3}, {20, hipY - 3}},
         Paint::Linear(0, hipY - 3, 0, hipY + 5, L.outfit, L.outfitDark));
  f.poly({{17.3f, hipY + 4}, {30.7f, hipY + 4}, {30.9f, hipY + 5}, {17.1f, hipY + 5}}, L.trim);
  f.blob(24, hipY - 9, 6.4f, 8.4f, kLine);
  f.blob(24, hipY - 9, 5.2f, 7.2f, Paint::Linear(18, 0, 30, 0, Lighten(L.outfit, 0.25f), L.outfitDark));
  f.poly({{20, hipY - 15}, {24, hipY - 10}, {28, hipY - 15}}, L.trim);           // collar
  f.blob(24, hipY - 3.5f, 5.4f, 1.3f, L.ribbon);                                 // belt
  for (float px : {21.0f, 24.0f, 27.0f})                                         // skirt pleats
    f.limb({px, hipY - 1.5f}, {px + (px - 24) * 0.35f, hipY + 3.5f}, 0.5f,
           Paint(L.outfitDark).withAlpha(0.8f));
  f.blob(21.5f, hipY - 12, 1.4f, 3.0f, Paint(kWhite).withAlpha(0.25f));          // sheen

  // Head.
  f.blob(head.x, head.y, 10.6f, 10.2f, kLine);
  f.blob(head.x, head.y + 0.5f, 9.4f, 9.0f, kSkin);
  f.blob(head.x + 4.5f, head.y + 2.5f, 5.0f, 5.5f, kSkinDark.r ? Mix(kSkin, kSkinDark, 0.35f) : kSkin);
  // Hair cap and bangs.
  f.poly({{head.x - 10.5f, head.y + 1}, {head.x - 9, head.y - 7}, {head.x - 2, head.y - 11.5f},
          {head.x + 7, head.y - 10}, {head.x + 11, head.y - 2}, {head.x + 10.5f, head.y + 7},
          {head.x + 6, head.y + 3}, {head.x + 3, head.y - 2}, {head.x, head.y - 3}, {head.x - 3, head.y - 1},
          {head.x - 6, head.y - 3}, {head.x - 8, head.y + 2}},
         Paint::Linear(0, head.y - 11, 0, head.y + 4, L.hairLight, L.hair));
  f.limb({head.x - 6, head.y - 8}, {head.x + 2, head.y - 9.5f}, 1.3f, Lighten(L.hairLight, 0.4f));
  for (float hx : {-4.0f, 0.0f, 4.0f})  // strands in the bangs
    f.limb({head.x + hx, head.y - 9}, {head.x + hx - 1.2f, head.y - 3.5f}, 0.45f,
           Paint(L.hairDark).withAlpha(0.7f));
  // Ribbon.
  f.blob(head.x + 7, head.y - 8, 2.8f, 2.0f, kLine, 30);
  f.blob(head.x + 7, head.y - 8, 2.0f, 1.3f, L.ribbon, 30);
  // Face (towards the left).
  float ex = head.x - 5.0f, ey = head.y + 1.5f;
  // Hurt face: crossed-line eyes and a round open mouth, with no pupils or blush.
  if (p.face == 1) {
    f.limb({ex - 1.6f, ey - 1.6f}, {ex + 1.6f, ey + 1.6f}, 1.1f, kLine);
    f.limb({ex - 1.6f, ey + 1.6f}, {ex + 1.6f, ey - 1.6f}, 1.1f, kLine);
    f.limb({ex + 4.6f, ey - 1.4f}, {ex + 7.0f, ey + 1.4f}, 1.0f, kLine);
    f.limb({ex + 4.6f, ey + 1.4f}, {ex + 7.0f, ey - 1.4f}, 1.0f, kLine);
    f.blob(ex + 1.5f, ey + 5.5f, 1.6f, 1.9f, kLine);
  } else {
    // Wink: the near eye becomes a flat line, while the far eye is drawn as usual; the triangle
    // mouth below goes with it.
    if (p.face == 2) {
      f.limb({ex - 1.8f, ey + 0.4f}, {ex + 1.4f, ey + 0.4f}, 1.1f, kLine);
    } else {
      f.blob(ex, ey, 1.5f, 2.4f, kLine);
      f.blob(ex, ey + 0.3f, 1.0f, 1.8f, L.eyes);
      f.blob(ex - 0.4f, ey - 0.8f, 0.5f, 0.6f, kWhite);
    }
    f.blob(ex + 5.8f, ey, 1.2f, 2.2f, kLine);
    f.blob(ex + 5.8f, ey + 0.3f, 0.8f, 1.6f, L.eyes);
    f.blob(ex + 5.5f, ey - 0.6f, 0.35f, 0.45f, kWhite);
    f.blob(ex - 0.5f, ey + 3.2f, 1.6f, 0.8f, Paint(Hex(0xFF8080)).withAlpha(0.6f));
    if (p.face == 2) {
      f.poly({{ex, ey + 5}, {ex + 3.2f, ey + 5}, {ex + 1.6f, ey + 7}}, kLine);
    } else {
      f.limb({ex + 0.6f, ey + 5.5f}, {ex + 2.4f, ey + 5.8f}, 0.9f, kLine);
    }
  }
  // Front arm last.
  arm(shoulderF, p.frontArm, p.frontFore, false, p.vSign);
}

// Only k 0 and 1 are special cased; any other k returns stride C. All three strides lean 4°.
Pose Walk(int k) {
  Pose p;
  p.lean = 4;
  if (k == 0) {  // A: front leg forward, back leg behind
    p.frontThigh = 28, p.frontShin = 12, p.backThigh = -24, p.backShin = -40;
    p.frontArm = -28, p.frontFore = -10, p.backArm = 30, p.backFore = 55;
  } else if (k == 1) {  // B: passing, one knee lifted
    // The passing frame raises the body by 1.2 units, which is the walk bounce.
    p.frontThigh = 2, p.frontShin = -2, p.backThigh = 18, p.backShin = -30, p.bob = 1.2f;
    p.frontArm = 4, p.frontFore = 20, p.backArm = -4, p.backFore = 10;
  } else {  // C: the other leg forward
    p.frontThigh = -26, p.frontShin = -42, p.backThigh = 26, p.backShin = 10;
    p.frontArm = 32, p.frontFore = 58, p.backArm = -26, p.backFore = -8;
  }
  return p;
}

Pose Stand() {
  Pose p;
  p.frontThigh = 4, p.frontShin = 2, p.backThigh = -4, p.backShin = -2;
  p.frontArm = 8, p.frontFore = 18, p.backArm = -10, p.backFore = -4;
  return p;
}

// Leans back 32°, drops 1 unit, and flings both arms almost overhead (±150°) with the hurt face.
Pose Knocked() {
  Pose p;
  p.lean = -32;
  p.bob = -1;
  p.frontThigh = 40, p.frontShin = 70, p.backThigh = -30, p.backShin = 10;
  p.frontArm = 150, p.frontFore = 120, p.backArm = -150, p.backFore = -120;
  p.face = 1;
  return p;
}

// Used for the last sheet cell and, with the lean changed, for both clear pictures.
Pose Cheer() {
  Pose p;
  p.lean = -3;
  p.frontThigh = 8, p.frontShin = 2, p.backThigh = -30, p.backShin = -80;
  p.frontArm = 128, p.frontFore = 168, p.backArm = -40, p.backFore = 30;
  p.face = 2;
  p.vSign = true;
  return p;
}

// A one-pixel dark outline round the figure on a keyed canvas.
void Outline(Canvas& c) {
  // Neighbours are tested on a copy, so pixels inked in this pass do not count as figure;
  // otherwise the ink would spread across the whole key area in a single pass.
  Canvas src = c;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      // Only key pixels with a non-key pixel among their eight neighbours get inked, giving a
      // one-pixel ring.
      if (src.get(x, y) != kKey) continue;
      bool edge = false;
      for (int v = -1; v <= 1 && !edge; ++v)
        for (int u = -1; u <= 1; ++u) {
          int xx = x + u, yy = y + v;
          if (src.inside(xx, yy) && src.get(xx, yy) != kKey) {
            edge = true;
            break;
          }
        }
      if (edge) c.set(x, y, kLine);
    }
}

// The 144 x 128 sheet holds 3 columns by 2 rows of 48 x 64 cells: walk A, B, C on top, and stand,
// knocked and cheer below.
Canvas Sheet(const Look& look) {
  const int kS = 4;
  Canvas sheet = Canvas::Keyed(144, 128);
  Pose poses[6] = {Walk(0), Walk(1), Walk(2), Stand(), Knocked(), Cheer()};
  for (int i = 0; i < 6; ++i) {
    // Each cell is drawn, shrunk and outlined on its own, so nothing reaches into a neighbour;
    // the feet stand on the cell's bottom row.
    Canvas big = Canvas::Keyed(48 * kS, 64 * kS);
    // Drawn at 4x with a 2-unit top offset, so a standing foot reaches about 42 + 9.5 + 9.5 + 2 =
    // 63 units, the cell's bottom row.
    DrawGirl(big, 0, 2.0f * kS, kS, look, poses[i]);
    Canvas cell = big.downsample(kS);
    Outline(cell);
    // Clearing the top row and the side columns removes outline ink that touches the cell edge, so
    // adjacent cells never meet.
    for (int k = 0; k < 48; ++k) cell.set(k, 0, kKey);
    for (int k = 0; k < 64; ++k) cell.set(0, k, kKey), cell.set(47, k, kKey);
    // The column is i % 3 and the row is i / 3; for example, Knocked (i 4) lands at (48, 64).
    sheet.blit(cell, (i % 3) * 48, (i / 3) * 64);
  }
  return sheet;
}

}  // namespace

// Save runs before && ok, so the second sheet is still written if the first fails, and ok reports
// any failure.
bool MakePlayerSheets(const std::string& gameDir) {
  bool ok = Save(Sheet(PlayerOne()), gameDir, "Girl1P.bmp");
  ok = Save(Sheet(PlayerTwo()), gameDir, "Girl2P.bmp") && ok;
  return ok;
}

bool MakeClearGirls(const std::string& gameDir) {
  // 48 x 64 design units at 5.5 pixels each, drawn twice as large and shrunk for clean edges.
  const float kScale = 5.5f;
  // The result is 264 x 376: 48 and 64 units at 5.5 pixels each, plus 24 extra pixels of height.
  const int w = static_cast<int>(48 * kScale), h = static_cast<int>(64 * kScale) + 24;
  bool ok = true;
  for (int g = 0; g < 2; ++g) {
    Canvas big = Canvas::Keyed(w * 2, h * 2);
    Pose p = Cheer();
    p.lean = -6;
    // The 8-pixel offset on the double-size canvas becomes 4 pixels after the shrink.
    DrawGirl(big, 0, 8, kScale * 2, g == 0 ? PlayerOne() : PlayerTwo(), p);
    Canvas pic = big.downsample(2);
    // The second pass treats the first ring as figure and adds another, giving a two-pixel dark
    // border.
    Outline(pic);
    Outline(pic);
    // Sparkles round the pose.
    Rgb spark = g == 0 ? Hex(0xFFE060) : Hex(0x80F0FF);
    // The sparkle centres are in final pixel coordinates, near the corners of the 264-wide
    // picture.
    const float pts[4][2] = {{30, 40}, {230, 70}, {40, 250}, {238, 236}};
    for (const auto& q : pts) {
      std::vector<PointF> star;
      // Eight points at 45° steps, alternating radius 14 and 4, make a four-pointed star.
      for (int k = 0; k < 8; ++k) {
        float a = k * 3.14159265f / 4;
        float r = k % 2 == 0 ? 14.0f : 4.0f;
        star.push_back({q[0] + r * std::cos(a), q[1] + r * std::sin(a)});
      }
      pic.polygon(star, kLine);
      // The star is pulled 70% of the way toward its centre for the coloured fill, leaving the
      // dark star as a border.
      for (PointF& s : star) s = {q[0] + (s.x - q[0]) * 0.7f, q[1] + (s.y - q[1]) * 0.7f};
      pic.polygon(star, spark);
    }
    // Flipping after the sparkles mirrors their positions as well.
    if (g == 1) pic = pic.flippedX();  // the second girl flies in from the left, facing right
    ok = Save(pic, gameDir, g == 0 ? "StageClearGirl1.bmp" : "StageClearGirl2.bmp") && ok;
  }
  return ok;
}

}  // namespace stage
}  // namespace content
