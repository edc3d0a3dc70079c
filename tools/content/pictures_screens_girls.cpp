// The two heroines as simple vector figures (hair, face, outfit), drawn on the title screen and
// the clear pictures.
#include <cmath>
#include <vector>

#include "pictures_screens.h"

namespace content {
namespace screens {
namespace {

constexpr float kPi = 3.14159265f;

// Strokes the closed outline first (the first point is appended so the stroke returns to the
// start), then fills the same points over it. The fill covers the inner half of the stroke, so
// only about t/2 of line colour shows outside the shape. pts must hold at least one point, because
// front() is read unconditionally.
void OutlinedPolygon(Canvas& c, std::vector<PointF> pts, const Paint& fill, Rgb line, float t) {
  std::vector<PointF> closed = pts;
  closed.push_back(pts.front());
  c.polyline(closed, t, line);
  c.polygon(pts, fill);
}

// The line-coloured ellipse is t/2 larger on each radius and the fill is drawn on top of it, which
// leaves a rim of width t/2. Both calls take the same angle, so a rotated ellipse keeps an even
// rim.
void OutlinedEllipse(Canvas& c, float x, float y, float rx, float ry, const Paint& fill, Rgb line,
                     float t, float angle = 0) {
  c.ellipse(x, y, rx + t / 2, ry + t / 2, line, angle);
  c.ellipse(x, y, rx, ry, fill, angle);
}

// An arm as two capsules (sleeve, forearm) with a hand.
void Arm(Canvas& c, PointF shoulder, PointF elbow, PointF hand, float u, const GirlLook& g,
         Rgb skin, Rgb line, bool vSign) {
  // Outline width for the arm, the same 7% of u that DrawGirlBust uses for its own outlines.
  const float t = u * 0.07f;
  // Each outline stroke is t wider than its coloured stroke and is drawn before it, so a t/2 edge
  // shows on each side.
  c.line(shoulder.x, shoulder.y, elbow.x, elbow.y, u * 0.62f + t, line);
  c.line(elbow.x, elbow.y, hand.x, hand.y, u * 0.42f + t, line);
  // The forearm is drawn before the sleeve so that the sleeve's round end covers the elbow joint.
  c.line(elbow.x, elbow.y, hand.x, hand.y, u * 0.42f, skin);
  c.line(shoulder.x, shoulder.y, elbow.x, elbow.y, u * 0.62f,
         Paint::Linear(shoulder.x, shoulder.y, g.outfit, elbow.x, elbow.y, g.outfitDark));
  // cuff of the sleeve
  const float dx = elbow.x - shoulder.x, dy = elbow.y - shoulder.y;
  // Length of the upper arm, used to get its unit direction. shoulder and elbow must differ, or
  // this divides by zero.
  const float len = std::sqrt(dx * dx + dy * dy);
  // The cuff sits 0.12u back from the elbow along the upper arm, so it lies on the sleeve rather
  // than on the skin.
  const PointF cuff{elbow.x - dx / len * u * 0.12f, elbow.y - dy / len * u * 0.12f};
  // (-dy, dx)/len is perpendicular to the upper arm, so this is a 0.6u band across the 0.62u-wide
  // sleeve. For example, with u = 10 the band is 6 px long and 1.4 px thick, drawn 1.2 px short of
  // the elbow.
  c.line(cuff.x - dy / len * u * 0.3f, cuff.y + dx / len * u * 0.3f, cuff.x + dy / len * u * 0.3f,
         cuff.y - dx / len * u * 0.3f, u * 0.14f, g.trim);
  // Two fingers run from the hand to points 0.22u to either side and 0.62u higher. They are drawn
  // before the hand so the palm ellipse hides where they join.
  if (vSign) {
    const float hx = hand.x, hy = hand.y;
    for (int k = -1; k <= 1; k += 2) {
      const float ex = hx + static_cast<float>(k) * u * 0.22f, ey = hy - u * 0.62f;
      c.line(hx, hy, ex, ey, u * 0.17f + t, line);
      c.line(hx, hy, ex, ey, u * 0.17f, skin);
    }
  }
  // The hand is drawn last so it covers the ends of the forearm and of the fingers.
  OutlinedEllipse(c, hand.x, hand.y, u * 0.27f, u * 0.24f, skin, line, t);
}

}  // namespace

// The values are an aggregate initialiser, so they bind to GirlLook's fields in declaration order.
// Reordering those fields would silently swap the colours here and in GirlTwo.
GirlLook GirlOne() {
  // orange ponytail, blue sailor top, yellow bow: the player-1 girl of the stage sprites
  return {Hex(0xe8702a), Hex(0xa8401a), Hex(0xffb070), Hex(0x2a56c0), Hex(0x16307a),
          Hex(0xfff4f0), Hex(0x3a7ad8), Hex(0xffd030), true};
}

// Same layout as GirlOne, with the final flag false.
GirlLook GirlTwo() {
  // long purple hair, crimson sailor top, cyan bow: the player-2 girl
  return {Hex(0x7a4ac8), Hex(0x40207a), Hex(0xc0a0ff), Hex(0xc02a5a), Hex(0x7a1236),
          Hex(0xfff4f0), Hex(0xc04a8a), Hex(0x40d0e0), false};
}

// Paints back to front, with later shapes covering earlier ones: back hair, neck and torso, collar
// and bow, arms, face, fringe and side locks, shine, accessory. u scales the whole figure, cx is
// its horizontal centre, and top is the top of the hair. facing is used both as a sign and as a
// multiplier. A facing of 0 draws like a positive one with no feature shift, and a facing of 2
// doubles the shift.
void DrawGirlBust(Canvas& c, float cx, float top, float u, const GirlLook& g, bool wave,
                  int facing) {
  const Rgb skin = Hex(0xffdcc4);
  const Rgb skinShade = Hex(0xf0b89c);
  const Rgb line = Hex(0x3a1a24);
  const float t = u * 0.07f;
  // For example, with top = 100 and u = 20: cy = 123 and sy = 154.
  const float cy = top + 1.15f * u;    // face centre
  const float sy = cy + 1.55f * u;     // shoulder line
  // This offset moves the eyes, cheeks, bangs, nose and mouth. Pupils, nose and mouth use 1.6, 1.5
  // and 1.2 times it, so inner features move further and the head seems to turn. With u = 20 and
  // facing = 1 the offset is 1.6 px.
  const float fx = static_cast<float>(facing) * u * 0.08f;
  // One gradient is shared by the tail, back hair, crown, fringe and side locks, so they all shade
  // alike at any given height.
  const Paint hairPaint = Paint::Linear(cx, top, g.hair, cx, cy + 3 * u, g.hairDark);

  // Hair behind the head.
  if (g.ponytail) {
    const float side = facing >= 0 ? -1.0f : 1.0f;  // the tail swings away from the gaze
    std::vector<PointF> tail;
    // The outer edge runs down (13 points) and the inner edge comes back up (88), forming a closed
    // crescent. sin(a·0.8π) bulges most at a = 0.625. At a = 1 the outer edge is about 1.46u out
    // at cy+2.5u and the inner edge about 1.29u out at cy+2.8u, which closes the tip.
    for (int i = 0; i <= 12; ++i) {
      const float a = static_cast<float>(i) / 12.0f;
      tail.push_back({cx + side * (u * 0.7f + u * 1.3f * std::sin(a * kPi * 0.8f)),
                      cy - u * 0.9f + a * u * 3.4f});
    }
    for (int i = 12; i >= 0; --i) {
      const float a = static_cast<float>(i) / 12.0f;
      tail.push_back({cx + side * (u * 0.2f + u * 1.0f * std::sin(a * kPi * 0.8f) + a * u * 0.5f),
                      cy - u * 0.7f + a * u * 3.5f});
    }
    OutlinedPolygon(c, tail, hairPaint, line, t);
  } else {
    // Long back hair: a panel 2.9u wide at its widest, reaching cy+3.3u below the face.
    OutlinedPolygon(c,
                    {{cx - u * 1.12f, cy - u * 0.3f}, {cx - u * 1.45f, cy + u * 2.4f},
                     {cx - u * 1.2f, cy + u * 3.3f}, {cx + u * 1.2f, cy + u * 3.3f},
                     {cx + u * 1.45f, cy + u * 2.4f}, {cx + u * 1.12f, cy - u * 0.3f}},
                    hairPaint, line, t);
  }
  // The crown ellipse sits behind the head, which is drawn later and slightly smaller, so only a
  // rim of hair shows around it.
  OutlinedEllipse(c, cx, cy - u * 0.1f, u * 1.16f, u * 1.14f, hairPaint, line, t);

  // Neck and body.
  c.fillRect(static_cast<int>(cx - u * 0.27f), static_cast<int>(cy + u * 0.6f),
             static_cast<int>(u * 0.54f), static_cast<int>(u * 1.1f), skinShade);
  // Shoulders slope out from ±1.05u to ±1.65u, and the body ends 4.2u below the shoulder line.
  const std::vector<PointF> torso = {{cx - u * 1.65f, sy + u * 0.35f}, {cx - u * 1.05f, sy - u * 0.12f},
                                     {cx + u * 1.05f, sy - u * 0.12f}, {cx + u * 1.65f, sy + u * 0.35f},
                                     {cx + u * 1.4f, sy + u * 4.2f},  {cx - u * 1.4f, sy + u * 4.2f}};
  OutlinedPolygon(c, torso, Paint::Linear(cx - u, sy, g.outfit, cx + u, sy + u * 3, g.outfitDark),
                  line, t);
  // sailor collar and a bow
  OutlinedPolygon(c,
                  {{cx - u * 1.1f, sy - u * 0.1f}, {cx - u * 0.28f, sy - u * 0.1f}, {cx, sy + u * 0.9f},
                   {cx + u * 0.28f, sy - u * 0.1f}, {cx + u * 1.1f, sy - u * 0.1f},
                   {cx + u * 1.2f, sy + u * 0.45f}, {cx, sy + u * 1.35f}, {cx - u * 1.2f, sy + u * 0.45f}},
                  g.trim, line, t);
  // Skin fills the V between the collar's inner points. It uses the same three points as the
  // collar notch so the two meet exactly.
  c.polygon({{cx - u * 0.28f, sy - u * 0.1f}, {cx, sy + u * 0.9f}, {cx + u * 0.28f, sy - u * 0.1f}},
            skinShade);
  c.line(cx - u * 1.0f, sy + u * 0.3f, cx, sy + u * 1.15f, u * 0.07f, g.outfit);
  c.line(cx + u * 1.0f, sy + u * 0.3f, cx, sy + u * 1.15f, u * 0.07f, g.outfit);
  // Two loops and two tails all start near (cx, sy+1.1u). The knot ellipse drawn after them covers
  // the join.
  OutlinedPolygon(c, {{cx, sy + u * 1.1f}, {cx - u * 0.6f, sy + u * 0.8f}, {cx - u * 0.55f, sy + u * 1.5f}},
                  g.ribbon, line, t);
  OutlinedPolygon(c, {{cx, sy + u * 1.1f}, {cx + u * 0.6f, sy + u * 0.8f}, {cx + u * 0.55f, sy + u * 1.5f}},
                  g.ribbon, line, t);
  OutlinedPolygon(c, {{cx - u * 0.1f, sy + u * 1.15f}, {cx - u * 0.35f, sy + u * 2.0f}, {cx - u * 0.1f, sy + u * 1.9f}},
                  g.ribbon, line, t);
  OutlinedPolygon(c, {{cx + u * 0.1f, sy + u * 1.15f}, {cx + u * 0.35f, sy + u * 2.0f}, {cx + u * 0.1f, sy + u * 1.9f}},
                  g.ribbon, line, t);
  OutlinedEllipse(c, cx, sy + u * 1.1f, u * 0.17f, u * 0.15f, Lighten(g.ribbon, 0.2f), line, t);

  // Arms: the resting one hangs down, the other waves a V sign beside the face (or rests too).
  const float waveSide = facing >= 0 ? 1.0f : -1.0f;
  const float restSide = -waveSide;
  Arm(c, {cx + restSide * u * 1.45f, sy + u * 0.3f}, {cx + restSide * u * 1.85f, sy + u * 1.8f},
      {cx + restSide * u * 1.45f, sy + u * 3.1f}, u, g, skin, line, false);
  if (wave) {
    // The raised hand ends 1.7u above the shoulder line, which is cy − 0.15u, about eye height
    // beside the face.
    Arm(c, {cx + waveSide * u * 1.45f, sy + u * 0.3f}, {cx + waveSide * u * 2.35f, sy - u * 0.3f},
        {cx + waveSide * u * 2.05f, sy - u * 1.7f}, u, g, skin, line, true);
  } else {
    Arm(c, {cx + waveSide * u * 1.45f, sy + u * 0.3f}, {cx + waveSide * u * 1.85f, sy + u * 1.8f},
        {cx + waveSide * u * 1.45f, sy + u * 3.1f}, u, g, skin, line, false);
  }

  // Head.
  OutlinedEllipse(c, cx, cy, u * 0.98f, u * 1.02f, Paint::Linear(cx, cy - u, skin, cx, cy + u, skin), line, t);
  c.ellipse(cx, cy + u * 0.85f, u * 0.45f, u * 0.12f, Paint(skinShade).withAlpha(0.6f));
  // cheeks
  c.ellipse(cx - u * 0.55f + fx, cy + u * 0.45f, u * 0.2f, u * 0.1f, Paint(Hex(0xff8a9a)).withAlpha(0.5f));
  c.ellipse(cx + u * 0.55f + fx, cy + u * 0.45f, u * 0.2f, u * 0.1f, Paint(Hex(0xff8a9a)).withAlpha(0.5f));
  // eyes
  for (int k = -1; k <= 1; k += 2) {
    // k = −1 gives the left eye and k = +1 the right, each 0.4u from centre.
    const float ex = cx + static_cast<float>(k) * u * 0.4f + fx;
    const float ey = cy + u * 0.12f;
    c.ellipse(ex, ey, u * 0.22f, u * 0.3f, kWhite);
    // The iris gradient runs from darkened at the top to lightened at the bottom. Pupil and
    // catchlights are offset by a further 0.6·fx.
    c.ellipse(ex + fx * 0.6f, ey + u * 0.03f, u * 0.17f, u * 0.25f,
              Paint::Linear(ex, ey - u * 0.25f, Darken(g.eyes, 0.45f), ex, ey + u * 0.25f,
                            Lighten(g.eyes, 0.35f)));
    c.ellipse(ex + fx * 0.6f, ey + u * 0.05f, u * 0.08f, u * 0.12f, Hex(0x140a18));
    c.circle(ex + fx * 0.6f - u * 0.07f, ey - u * 0.08f, u * 0.065f, kWhite);
    c.circle(ex + fx * 0.6f + u * 0.07f, ey + u * 0.12f, u * 0.035f, kWhite);
    // upper lid and lash
    c.polyline({{ex - u * 0.26f, ey - u * 0.18f}, {ex - u * 0.1f, ey - u * 0.3f},
                {ex + u * 0.12f, ey - u * 0.3f}, {ex + u * 0.27f, ey - u * 0.2f}},
               u * 0.08f, line);
    // k points outward, so the lash flick always leaves the outer corner of each eye.
    c.line(ex + static_cast<float>(k) * u * 0.26f, ey - u * 0.2f, ex + static_cast<float>(k) * u * 0.36f,
           ey - u * 0.27f, u * 0.05f, line);
    // brow
    c.line(ex - u * 0.18f, ey - u * 0.5f, ex + u * 0.18f, ey - u * 0.52f - static_cast<float>(k) * u * 0.03f,
           u * 0.05f, g.hairDark);
  }
  // nose and an open smile
  c.line(cx + fx * 1.5f, cy + u * 0.42f, cx + fx * 1.5f + u * 0.04f, cy + u * 0.47f, u * 0.04f, skinShade);
  const float mx = cx + fx * 1.2f, my = cy + u * 0.6f;
  std::vector<PointF> mouth;
  // a runs from 0 to π, so the 11 points trace the lower half of an ellipse from the left corner
  // to the right. Closing the polygon adds the flat top lip line.
  for (int i = 0; i <= 10; ++i) {
    const float a = kPi * static_cast<float>(i) / 10.0f;
    mouth.push_back({mx - std::cos(a) * u * 0.17f, my + std::sin(a) * u * 0.16f});
  }
  OutlinedPolygon(c, mouth, Hex(0xb02a3a), line, u * 0.04f);
  c.ellipse(mx, my + u * 0.1f, u * 0.08f, u * 0.04f, Hex(0xff7a8a));

  // Fringe: the crown of the head and pointed bangs over the forehead.
  std::vector<PointF> fringe;
  // a from π to 2π traces the upper half of an ellipse (y grows downward), from the left side over
  // the crown to the right. The bangs are not shifted by fx.
  for (int i = 0; i <= 16; ++i) {
    const float a = kPi + kPi * static_cast<float>(i) / 16.0f;
    fringe.push_back({cx + std::cos(a) * u * 1.1f, cy - u * 0.12f + std::sin(a) * u * 1.08f});
  }
  // The fringe goes down the right side to the bang line. The tips run from right to left, so the
  // outline continues without crossing itself.
  fringe.push_back({cx + u * 1.08f, cy + u * 0.5f});
  const float tips[] = {0.85f, 0.55f, 0.2f, -0.15f, -0.5f, -0.85f};
  for (int i = 0; i < 6; ++i) {
    const float bx = cx + tips[i] * u + fx;
    // Each bang tip is followed by a notch 0.45u up. Odd tips hang 0.12u lower than even ones for
    // a ragged edge.
    fringe.push_back({bx + u * 0.05f, cy - u * 0.1f + (i % 2) * u * 0.12f});
    fringe.push_back({bx - u * 0.12f, cy - u * 0.45f});
  }
  fringe.push_back({cx - u * 1.08f, cy + u * 0.5f});
  OutlinedPolygon(c, fringe, hairPaint, line, t);
  // side locks framing the face
  for (int k = -1; k <= 1; k += 2) {
    const float s = static_cast<float>(k);
    OutlinedPolygon(c,
                    {{cx + s * u * 1.1f, cy - u * 0.4f}, {cx + s * u * 1.12f, cy + u * 1.25f},
                     {cx + s * u * 0.82f, cy + u * 0.85f}, {cx + s * u * 0.8f, cy - u * 0.2f}},
                    hairPaint, line, t);
  }
  // shine on the hair
  c.ellipse(cx - u * 0.35f, cy - u * 0.78f, u * 0.42f, u * 0.1f, Paint(g.hairLight).withAlpha(0.8f),
            -0.35f);
  c.ellipse(cx + u * 0.35f, cy - u * 0.82f, u * 0.25f, u * 0.07f, Paint(g.hairLight).withAlpha(0.7f),
            0.3f);

  // Accessory: a hair bow (ponytail) or a star clip.
  if (g.ponytail) {
    // The bow is on the same side as the ponytail, because its side is computed the same way as at
    // the tail.
    const float side = facing >= 0 ? -1.0f : 1.0f;
    const float bx = cx + side * u * 0.8f, by = cy - u * 0.85f;
    OutlinedPolygon(c, {{bx, by}, {bx - u * 0.45f, by - u * 0.35f}, {bx - u * 0.45f, by + u * 0.3f}},
                    g.ribbon, line, t);
    OutlinedPolygon(c, {{bx, by}, {bx + u * 0.45f, by - u * 0.35f}, {bx + u * 0.45f, by + u * 0.3f}},
                    g.ribbon, line, t);
    OutlinedEllipse(c, bx, by, u * 0.13f, u * 0.13f, Lighten(g.ribbon, 0.3f), line, t);
  } else {
    // The star clip goes on the raised-arm side.
    const float side = facing >= 0 ? 1.0f : -1.0f;
    const float bx = cx + side * u * 0.75f, by = cy - u * 0.6f;
    std::vector<PointF> star;
    // Ten points alternate between 0.3u and 0.13u radius, starting straight up at −π/2 and
    // stepping π/5 each time. This gives an upright five-pointed star.
    for (int i = 0; i < 10; ++i) {
      const float a = -kPi / 2 + kPi * static_cast<float>(i) / 5.0f;
      const float r = (i % 2 == 0) ? u * 0.3f : u * 0.13f;
      star.push_back({bx + std::cos(a) * r, by + std::sin(a) * r});
    }
    OutlinedPolygon(c, star, g.ribbon, line, t);
  }
}

}  // namespace screens
}  // namespace content
