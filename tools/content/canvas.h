// A small RGB drawing library for the content generator: a canvas of 8-bit channels, filled
// shapes with smooth edges, gradients, a few shading helpers, text through FreeType, a seeded
// random generator, and BMP/PNG writers. Everything is deterministic: the same calls give the
// same bytes on every run.
//
// Keyed pictures (pure green = transparent) must keep hard edges against the key colour, or the
// blended edge turns into a greenish fringe in the game. A canvas made with Canvas::Keyed() draws
// smooth edges only over pixels that are already opaque; over pure green a shape pixel is either
// fully set (coverage >= 1/2) or left alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace content {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  constexpr Rgb() = default;
  constexpr Rgb(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

constexpr Rgb kKey{0, 255, 0};  // the transparent colour of every keyed picture
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

Rgb Hex(uint32_t rrggbb);                // 0xRRGGBB
Rgb Mix(Rgb a, Rgb b, float t);          // a..b, t in 0..1
Rgb Lighten(Rgb c, float t);             // towards white
Rgb Darken(Rgb c, float t);              // towards black
Rgb Scale(Rgb c, float f);               // each channel times f (clamped)
// True for colours that turn into the key after the game's 16-bit conversion but are not the key.
bool IsNearKey(Rgb c);

struct PointF {
  float x = 0, y = 0;
};

enum class Blend { Normal, Add, Multiply };

// What a shape is filled with: a solid colour, a gradient or any function of the pixel centre.
// 'alpha' scales the coverage (0..1); 'blend' picks how the colour meets the canvas.
struct Paint {
  std::function<Rgb(float x, float y)> colorAt;
  float alpha = 1.0f;
  Blend blend = Blend::Normal;

  Paint(Rgb c);  // NOLINT: a colour is a paint
  explicit Paint(std::function<Rgb(float, float)> fn) : colorAt(std::move(fn)) {}

  struct Stop {
    float at;  // 0..1
    Rgb color;
  };
  static Paint Linear(float x0, float y0, Rgb c0, float x1, float y1, Rgb c1);
  static Paint Linear(float x0, float y0, float x1, float y1, Rgb c0, Rgb c1);
  static Paint Linear(float x0, float y0, float x1, float y1, std::vector<Stop> stops);
  static Paint Radial(float cx, float cy, float r, Rgb inner, Rgb outer);
  static Paint Radial(float cx, float cy, float r, std::vector<Stop> stops);

  Paint withAlpha(float a) const {
    Paint p = *this;
    p.alpha = a;
    return p;
  }
  Paint withBlend(Blend b) const {
    Paint p = *this;
    p.blend = b;
    return p;
  }
};

class Font;

struct TextStyle {
  Paint fill = Paint(kWhite);
  int outline = 0;  // outline width in pixels (0 = none)
  Rgb outlineColor = kBlack;
  int shadowDx = 0, shadowDy = 0;  // drop shadow offset (both 0 = none)
  Rgb shadowColor = kBlack;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height, Rgb fill = kBlack);
  // A keyed canvas: filled with the key colour, hard edges against it.
  static Canvas Keyed(int width, int height);

  int width() const { return w_; }
  int height() const { return h_; }
  bool keyed() const { return keyed_; }
  void setKeyed(bool k) { keyed_ = k; }

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  Rgb get(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
  void set(int x, int y, Rgb c) {
    if (inside(x, y)) px_[static_cast<size_t>(y) * w_ + x] = c;
  }
  const std::vector<Rgb>& pixels() const { return px_; }

  // Puts 'paint' on one pixel with the given coverage (0..1), honouring the key rule above.
  void plot(int x, int y, const Paint& paint, float coverage);

  void fill(const Paint& paint);
  void fillRect(int x, int y, int w, int h, const Paint& paint);
  void roundRect(float x, float y, float w, float h, float radius, const Paint& paint);
  void frameRect(int x, int y, int w, int h, int thickness, const Paint& paint);
  void circle(float cx, float cy, float r, const Paint& paint);
  // An ellipse turned by 'angle' radians about its centre.
  void ellipse(float cx, float cy, float rx, float ry, const Paint& paint, float angle = 0);
  void ring(float cx, float cy, float r, float thickness, const Paint& paint);
  // A line 'thickness' pixels wide; round caps make it a capsule (good for limbs and strokes).
  void line(float x0, float y0, float x1, float y1, float thickness, const Paint& paint,
            bool roundCaps = true);
  void polyline(const std::vector<PointF>& pts, float thickness, const Paint& paint);
  void polygon(const std::vector<PointF>& pts, const Paint& paint);  // non-zero winding

  // Shading helpers.
  // Lit top/left edge and shaded bottom/right edge of 'size' pixels, mitred corners.
  void bevel(int x, int y, int w, int h, int size, Rgb light, Rgb dark);
  // A soft round glow of 'color' (strength 0..1 at the centre, falling off to 0 at the rim).
  void highlight(float cx, float cy, float rx, float ry, Rgb color, float strength);
  // A soft darkening of the same shape.
  void shadow(float cx, float cy, float rx, float ry, float strength);

  // Copies 'src' with its top-left at (dx, dy); pixels equal to 'key' are skipped.
  void blit(const Canvas& src, int dx, int dy, std::optional<Rgb> key = std::nullopt);
  void blit(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy,
            std::optional<Rgb> key = std::nullopt);
  Canvas crop(int x, int y, int w, int h) const;
  Canvas flippedX() const;
  // Box-filters down by an integer factor (draw big, shrink for clean small art). On a keyed
  // canvas a pixel becomes the key when at least half of its samples are the key, else the
  // average of its opaque samples.
  Canvas downsample(int factor) const;
  // Turns near-key colours into a safe nearby green so only the true key keys out.
  void clearNearKeys();

  // Text: (x, y) is the top-left corner of the inked text (without outline or shadow).
  void text(const Font& font, const std::string& s, int x, int y, const TextStyle& style);
  // Centres the inked text on (cx, cy).
  void textCentered(const Font& font, const std::string& s, float cx, float cy,
                    const TextStyle& style);

 private:
  int w_ = 0, h_ = 0;
  bool keyed_ = false;
  std::vector<Rgb> px_;
};

// A FreeType face at one pixel size. Text is UTF-8.
class Font {
 public:
  Font(const std::string& path, int pixelSize);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;

  bool ok() const;
  int pixelSize() const { return size_; }

  struct Mask {
    int width = 0, height = 0;  // inked box
    int baseline = 0;           // rows from the top of the box down to the baseline
    std::vector<uint8_t> cov;   // width*height coverage 0..255
  };
  Mask render(const std::string& s) const;
  struct Size {
    int width = 0, height = 0;
  };
  Size measure(const std::string& s) const;  // inked box, without outline or shadow

  // Extra pixels between letters (may be negative), used by render() and measure().
  float letterSpacing = 0;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int size_ = 0;
};

// The fonts on the build machine.
extern const char* const kFontSans;       // DejaVuSans.ttf
extern const char* const kFontSansBold;   // DejaVuSans-Bold.ttf
extern const char* const kFontSerifBold;  // DejaVuSerif-Bold.ttf
extern const char* const kFontGothic;     // ipag.ttf

// xorshift64* with a fixed seed: the same sequence on every run and platform.
class Rng {
 public:
  explicit Rng(uint64_t seed);
  uint32_t next();
  float uniform();                   // [0, 1)
  float range(float lo, float hi);   // [lo, hi)
  int range(int lo, int hi);         // [lo, hi]
 private:
  uint64_t s_;
};

// 24-bit BI_RGB bottom-up BMP, rows padded to 4 bytes.
std::vector<uint8_t> EncodeBmp(const Canvas& c);
// PNG (8-bit RGB, zlib) for looking at results.
std::vector<uint8_t> EncodePng(const Canvas& c);
// Both create missing parent folders; on failure they print the reason to standard error.
bool WriteBmp(const Canvas& c, const std::string& path);
bool WritePng(const Canvas& c, const std::string& path);
// Reads a 24-bit uncompressed BMP (bottom-up or top-down); false when it is not one.
bool ReadBmp(const std::string& path, Canvas& out);
bool DecodeBmp(const std::vector<uint8_t>& bytes, Canvas& out);

}  // namespace content
