// GDI's row paths (whole runs copied or converted through per-channel tables) against the
// pixel-by-pixel path they stand in for: every call is drawn both ways on the same pictures, and
// both ways must leave the same bytes. Formats of every kind the platform makes, random pictures,
// rectangles over every edge, clip regions, copies inside one picture and between views that share
// memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "pixels.h"
#include "win32.h"

using gditest::Dib;
using gditest::SurfaceDc;
using raster::PixelFormat;

namespace {

// A picture's format: a surface (any raster format, 8 bits with or without colours) or a DIB
// section (any depth, bit fields, either row order).
struct Format {
  const char* name;
  bool surface;
  int bits;
  PixelFormat pixel;         // surfaces
  std::vector<DWORD> masks;  // DIBs with bit fields; empty for BI_RGB
  int colors;                // colour table or surface palette entries; -1 for none
  bool topDown;
};

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"surface565", true, 16, PixelFormat::R5G6B5(), {}, -1, true},
      {"surfaceX555", true, 16, PixelFormat::X1R5G5B5(), {}, -1, true},
      {"surface1555", true, 16, PixelFormat::A1R5G5B5(), {}, -1, true},
      {"surface4444", true, 16, PixelFormat::A4R4G4B4(), {}, -1, true},
      {"surface888", true, 24, PixelFormat::R8G8B8(), {}, -1, true},
      {"surfaceX888", true, 32, PixelFormat::X8R8G8B8(), {}, -1, true},
      {"surface8888", true, 32, PixelFormat::A8R8G8B8(), {}, -1, true},
      {"surfaceNoBlue", true, 16, PixelFormat{16, 0xF800, 0x07E0, 0, 0, 0}, {}, -1, true},
      {"surfaceGapped", true, 16, PixelFormat{16, 0xF00F, 0x07E0, 0x0010, 0, 0}, {}, -1, true},
      {"surface8", true, 8, PixelFormat{8, 0, 0, 0, 0, 0}, {}, -1, true},
      {"surface8Colours", true, 8, PixelFormat{8, 0, 0, 0, 0, 0}, {}, 40, true},
      {"dib1", false, 1, {}, {}, 2, true},
      {"dib4", false, 4, {}, {}, 16, false},
      {"dib8", false, 8, {}, {}, 256, true},
      {"dib8Short", false, 8, {}, {}, 40, false},
      {"dib555", false, 16, {}, {}, -1, true},
      {"dib565", false, 16, {}, {0xF800, 0x07E0, 0x001F}, -1, false},
      {"dib24", false, 24, {}, {}, -1, false},
      {"dib24TopDown", false, 24, {}, {}, -1, true},
      {"dib32", false, 32, {}, {}, -1, true},
      {"dib101010", false, 32, {}, {0x3FF00000, 0x000FFC00, 0x000003FF}, -1, false},
      {"dibBgrHigh", false, 32, {}, {0x0000FF00, 0x00FF0000, 0xFF000000}, -1, true},
  };
  return formats;
}

const Format& FormatNamed(const std::string& name) {
  for (const Format& f : Formats())
    if (name == f.name) return f;
  return Formats().front();
}

// A format's colours: the same for every picture of the format, so that copies between two of
// them keep indices.
std::vector<RGBQUAD> ColoursOf(const Format& f) {
  std::vector<RGBQUAD> colours;
  std::mt19937 rng(static_cast<unsigned>(f.colors) * 7919u + static_cast<unsigned>(f.bits));
  for (int i = 0; i < f.colors; ++i) {
    const uint32_t v = rng();
    // A few repeats, so that matching a colour meets ties.
    colours.push_back(i % 9 == 8
                          ? colours[static_cast<size_t>(i / 2)]
                          : RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), 0});
  }
  return colours;
}

// A picture of a format, filled with random bytes.
class Picture {
 public:
  Picture(const Format& f, int w, int h, std::mt19937& rng) {
    const std::vector<RGBQUAD> colours = ColoursOf(f);
    if (f.surface) {
      surface_.reset(new SurfaceDc(w, h, f.pixel));
      if (f.colors >= 0) {
        std::vector<uint32_t> table;
        for (const RGBQUAD& q : colours)
          table.push_back(static_cast<uint32_t>(q.rgbRed) << 16 | static_cast<uint32_t>(q.rgbGreen) << 8 | q.rgbBlue);
        GdiSetSurfaceDCPalette(surface_->dc, table.data(), static_cast<int>(table.size()));
      }
      bytes_ = surface_->surface.Bits();
      size_ = static_cast<size_t>(surface_->surface.Pitch()) * static_cast<size_t>(h);
    } else {
      dib_.reset(new Dib(w, h, f.bits, f.topDown, colours, f.masks.empty() ? nullptr : f.masks.data()));
      bytes_ = dib_->bits;
      size_ = static_cast<size_t>(dib_->stride) * static_cast<size_t>(h);
    }
    for (size_t i = 0; i < size_; ++i) bytes_[i] = static_cast<uint8_t>(rng());
  }
  HDC dc() const { return surface_ ? surface_->dc : dib_->dc; }
  bool Valid() const { return dc() != nullptr && bytes_ != nullptr; }
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(bytes_, bytes_ + size_); }
  void Restore(const std::vector<uint8_t>& bytes) const { std::copy(bytes.begin(), bytes.end(), bytes_); }

 private:
  std::unique_ptr<SurfaceDc> surface_;
  std::unique_ptr<Dib> dib_;
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// Turns the row paths back on however a test ends.
struct RowPathsOn {
  ~RowPathsOn() { vz::SetRowPaths(true); }
};

// Draws pixel by pixel, puts the pictures back, draws with the row paths: true when every
// picture ends with the same bytes (and the calls returned the same).
::testing::AssertionResult SameBothWays(const std::vector<const Picture*>& pictures, const std::function<int()>& draw) {
  RowPathsOn restore;
  std::vector<std::vector<uint8_t>> before, slow;
  for (const Picture* p : pictures) before.push_back(p->Bytes());
  vz::SetRowPaths(false);
  const int slowResult = draw();
  for (const Picture* p : pictures) slow.push_back(p->Bytes());
  for (size_t i = 0; i < pictures.size(); ++i) pictures[i]->Restore(before[i]);
  vz::SetRowPaths(true);
  const int fastResult = draw();
  if (fastResult != slowResult)
    return ::testing::AssertionFailure() << "returned " << fastResult << ", pixel by pixel " << slowResult;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const std::vector<uint8_t> fast = pictures[i]->Bytes();
    for (size_t b = 0; b < fast.size(); ++b)
      if (fast[b] != slow[i][b])
        return ::testing::AssertionFailure()
               << "picture " << i << " byte " << b << ": " << int{fast[b]} << ", pixel by pixel " << int{slow[i][b]};
  }
  return ::testing::AssertionSuccess();
}

// A clip region of one to three random rectangles around a w x h picture (null: none).
HRGN RandomClip(std::mt19937& rng, int w, int h) {
  if (rng() % 3 == 0) return nullptr;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const int count = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < count; ++i) {
    const int x = static_cast<int>(rng() % (w + 4)) - 2, y = static_cast<int>(rng() % (h + 4)) - 2;
    HRGN part = CreateRectRgn(x, y, x + 1 + static_cast<int>(rng() % w), y + 1 + static_cast<int>(rng() % h));
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  return region;
}

// A coordinate somewhere from well before a side of `size` to well past it.
int Around(std::mt19937& rng, int size) { return static_cast<int>(rng() % (2 * size + 1)) - size / 2 - 2; }

TEST(GdiRowPathTest, BitBltBetweenEveryPairOfFormats) {
  std::mt19937 rng(20061);
  for (const Format& from : Formats())
    for (const Format& to : Formats())
      for (int round = 0; round < 6; ++round) {
        const int sw = 5 + static_cast<int>(rng() % 40), sh = 1 + static_cast<int>(rng() % 12);
        const int dw = 5 + static_cast<int>(rng() % 40), dh = 1 + static_cast<int>(rng() % 12);
        Picture src(from, sw, sh, rng), dst(to, dw, dh, rng);
        ASSERT_TRUE(src.Valid() && dst.Valid()) << from.name << " -> " << to.name;
        HRGN clip = RandomClip(rng, dw, dh);
        if (clip) SelectObject(dst.dc(), clip);
        // Whole pictures first, then rectangles over the edges of either.
        int x = 0, y = 0, cx = sw, cy = sh, x1 = 0, y1 = 0;
        if (round > 0) {
          x = Around(rng, dw), y = Around(rng, dh), x1 = Around(rng, sw), y1 = Around(rng, sh);
          cx = static_cast<int>(rng() % (sw + 8)), cy = static_cast<int>(rng() % (sh + 4));
        }
        EXPECT_TRUE(SameBothWays({&dst}, [&] { return BitBlt(dst.dc(), x, y, cx, cy, src.dc(), x1, y1, SRCCOPY); }))
            << from.name << " -> " << to.name << " (" << x << "," << y << " " << cx << "x" << cy << " from " << x1
            << "," << y1 << (clip ? ", clipped)" : ")");
        if (clip) DeleteObject(clip);
      }
}

TEST(GdiRowPathTest, BitBltInsideOnePicture) {
  std::mt19937 rng(20062);
  for (const Format& f : Formats())
    for (int round = 0; round < 12; ++round) {
      const int w = 6 + static_cast<int>(rng() % 30), h = 2 + static_cast<int>(rng() % 10);
      Picture picture(f, w, h, rng);
      ASSERT_TRUE(picture.Valid()) << f.name;
      HRGN clip = RandomClip(rng, w, h);
      if (clip) SelectObject(picture.dc(), clip);
      // Moves by a pixel or two in every direction, so that source and destination overlap.
      const int x1 = Around(rng, w), y1 = Around(rng, h);
      const int x = x1 + static_cast<int>(rng() % 5) - 2, y = y1 + static_cast<int>(rng() % 5) - 2;
      const int cx = 1 + static_cast<int>(rng() % w), cy = 1 + static_cast<int>(rng() % h);
      EXPECT_TRUE(
          SameBothWays({&picture}, [&] { return BitBlt(picture.dc(), x, y, cx, cy, picture.dc(), x1, y1, SRCCOPY); }))
          << f.name << " (" << x << "," << y << " " << cx << "x" << cy << " from " << x1 << "," << y1 << ")";
      if (clip) DeleteObject(clip);
    }
}

// A DIB section on a page-file mapping at `offset`, in its own memory DC.
struct MappedDib {
  HBITMAP bitmap = nullptr;
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
  MappedDib(HANDLE mapping, DWORD offset, int w, int h, int bits, bool topDown) {
    // Room for a full colour table (grey levels) after the header.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    const BITMAPINFOHEADER header = {
        sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(info.data(), &header, sizeof header);
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD grey = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
      std::memcpy(info.data() + sizeof header + i * sizeof(RGBQUAD), &grey, sizeof grey);
    }
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &p, mapping, offset);
    dc = CreateCompatibleDC(nullptr);
    if (bitmap) previous = SelectObject(dc, bitmap);
  }
  ~MappedDib() {
    SelectObject(dc, previous);
    DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
  }
};

TEST(GdiRowPathTest, BitBltBetweenViewsOfOneMapping) {
  // Two sections on one mapping share bytes: a copy from one to the other reads pixels it has
  // already written, and must do so in the same order both ways.
  const DWORD size = 4096;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* memory = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(memory, nullptr);
  std::mt19937 rng(20063);
  struct Case {
    int fromBits, toBits;
    DWORD fromOffset, toOffset;
    bool fromTopDown, toTopDown;
  };
  const Case cases[] = {
      {16, 16, 0, 4, true, true},  {16, 16, 8, 0, true, true},   {16, 16, 0, 64, true, false},
      {32, 32, 0, 12, true, true}, {24, 24, 36, 0, false, true}, {16, 32, 0, 8, true, true},
      {32, 16, 16, 0, true, true}, {24, 16, 0, 4, true, false},  {8, 8, 0, 4, true, true},
      {16, 32, 0, 0, true, true},  {32, 24, 0, 0, true, true},   {16, 16, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    MappedDib from(mapping, c.fromOffset, 19, 9, c.fromBits, c.fromTopDown);
    MappedDib to(mapping, c.toOffset, 17, 11, c.toBits, c.toTopDown);
    ASSERT_NE(from.bitmap, nullptr);
    ASSERT_NE(to.bitmap, nullptr);
    for (int round = 0; round < 8; ++round) {
      for (DWORD i = 0; i < size; ++i) memory[i] = static_cast<uint8_t>(rng());
      const std::vector<uint8_t> before(memory, memory + size);
      const int x = Around(rng, 17), y = Around(rng, 11), x1 = Around(rng, 19), y1 = Around(rng, 9);
      const int cx = 1 + static_cast<int>(rng() % 20), cy = 1 + static_cast<int>(rng() % 12);
      RowPathsOn restore;
      vz::SetRowPaths(false);
      BitBlt(to.dc, x, y, cx, cy, from.dc, x1, y1, SRCCOPY);
      const std::vector<uint8_t> slow(memory, memory + size);
      std::copy(before.begin(), before.end(), memory);
      vz::SetRowPaths(true);
      BitBlt(to.dc, x, y, cx, cy, from.dc, x1, y1, SRCCOPY);
      EXPECT_EQ(std::vector<uint8_t>(memory, memory + size), slow)
          << c.fromBits << "@" << c.fromOffset << " -> " << c.toBits << "@" << c.toOffset << " (" << x << "," << y
          << " " << cx << "x" << cy << " from " << x1 << "," << y1 << ")";
    }
  }
  UnmapViewOfFile(memory);
  CloseHandle(mapping);
}

TEST(GdiRowPathTest, StretchDIBitsFromEveryDibFormat) {
  std::mt19937 rng(20064);
  for (const Format& from : Formats()) {
    if (from.surface) continue;
    for (const Format& to : Formats())
      for (int round = 0; round < 4; ++round) {
        const int sw = 3 + static_cast<int>(rng() % 20), sh = 1 + static_cast<int>(rng() % 10);
        const int dw = 5 + static_cast<int>(rng() % 30), dh = 2 + static_cast<int>(rng() % 10);
        // The source's memory: the bits of a DIB section of its format, passed as plain memory.
        Picture src(from, sw, sh, rng), dst(to, dw, dh, rng);
        ASSERT_TRUE(src.Valid() && dst.Valid());
        DIBSECTION ds;
        HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(src.dc(), OBJ_BITMAP));
        ASSERT_EQ(GetObjectA(bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        std::memcpy(info.data(), &ds.dsBmih, sizeof ds.dsBmih);
        if (!from.masks.empty()) std::memcpy(info.data() + sizeof ds.dsBmih, from.masks.data(), 3 * sizeof(DWORD));
        const std::vector<RGBQUAD> colours = ColoursOf(from);
        if (!colours.empty())
          std::memcpy(info.data() + sizeof ds.dsBmih, colours.data(), colours.size() * sizeof(RGBQUAD));
        HRGN clip = RandomClip(rng, dw, dh);
        if (clip) SelectObject(dst.dc(), clip);
        const int x = Around(rng, dw), y = Around(rng, dh), cx = 1 + static_cast<int>(rng() % (2 * dw));
        const int cy = 1 + static_cast<int>(rng() % (2 * dh)), x1 = Around(rng, sw), y1 = Around(rng, sh);
        const int scx = 1 + static_cast<int>(rng() % (sw + 2)), scy = 1 + static_cast<int>(rng() % (sh + 2));
        EXPECT_TRUE(SameBothWays({&dst},
                                 [&] {
                                   return StretchDIBits(dst.dc(), x, y, cx, cy, x1, y1, scx, scy, ds.dsBm.bmBits,
                                                        reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                                        SRCCOPY);
                                 }))
            << from.name << " -> " << to.name;
        if (clip) DeleteObject(clip);
      }
  }
}

// Writes a BMP file of a DIB format with random pixels.
bool WriteBmp(const std::string& path, const Format& f, int w, int h, std::mt19937& rng) {
  const std::vector<RGBQUAD> colours = ColoursOf(f);
  const size_t stride = static_cast<size_t>((w * f.bits + 31) / 32 * 4);
  BITMAPINFOHEADER ih{sizeof ih,
                      w,
                      f.topDown ? -h : h,
                      1,
                      static_cast<WORD>(f.bits),
                      f.masks.empty() ? static_cast<DWORD>(BI_RGB) : static_cast<DWORD>(BI_BITFIELDS),
                      0,
                      0,
                      0,
                      static_cast<DWORD>(colours.size()),
                      0};
  const size_t tables = f.masks.size() * sizeof(DWORD) + colours.size() * sizeof(RGBQUAD);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof ih + tables);
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + stride * static_cast<size_t>(h));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fwrite(&fh, sizeof fh, 1, file);
  std::fwrite(&ih, sizeof ih, 1, file);
  if (!f.masks.empty()) std::fwrite(f.masks.data(), sizeof(DWORD), f.masks.size(), file);
  if (!colours.empty()) std::fwrite(colours.data(), sizeof(RGBQUAD), colours.size(), file);
  for (size_t i = 0; i < stride * static_cast<size_t>(h); ++i) std::fputc(static_cast<int>(rng() & 0xFF), file);
  return std::fclose(file) == 0;
}

TEST(GdiRowPathTest, LoadImageIntoTheDisplayFormat) {
  // Without LR_CREATEDIBSECTION a BMP file becomes a display-format bitmap; its pixels are read
  // back through a copy into a R5G6B5 DIB section.
  std::mt19937 rng(20065);
  const std::string path = "gdi_rows_" + std::to_string(getpid()) + ".bmp";
  for (const Format& f : Formats()) {
    if (f.surface) continue;
    const int w = 3 + static_cast<int>(rng() % 30), h = 1 + static_cast<int>(rng() % 9);
    ASSERT_TRUE(WriteBmp(path, f, w, h, rng)) << f.name;
    const DWORD masks565[3] = {0xF800, 0x07E0, 0x001F};
    Dib out(w, h, 16, true, {}, masks565);
    HDC dc = CreateCompatibleDC(nullptr);
    const std::function<int()> load = [&] {
      HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
      if (!bitmap) return 0;
      HGDIOBJ old = SelectObject(dc, bitmap);
      const int copied = BitBlt(out.dc, 0, 0, w, h, dc, 0, 0, SRCCOPY);
      SelectObject(dc, old);
      DeleteObject(bitmap);
      return copied;
    };
    std::vector<uint8_t> before(out.bits, out.bits + static_cast<size_t>(out.stride) * h);
    RowPathsOn restore;
    vz::SetRowPaths(false);
    EXPECT_EQ(load(), TRUE) << f.name;
    const std::vector<uint8_t> slow(out.bits, out.bits + static_cast<size_t>(out.stride) * h);
    std::copy(before.begin(), before.end(), out.bits);
    vz::SetRowPaths(true);
    EXPECT_EQ(load(), TRUE) << f.name;
    EXPECT_EQ(std::vector<uint8_t>(out.bits, out.bits + static_cast<size_t>(out.stride) * h), slow) << f.name;
    DeleteDC(dc);
  }
  std::remove(path.c_str());
}

// A view of no memory with a format, for the converter alone.
vz::PixelView ViewOf(int bits, uint32_t r, uint32_t g, uint32_t b, std::vector<RGBQUAD> palette = {}) {
  vz::PixelView v;
  v.bitCount = bits;
  v.rMask = r;
  v.gMask = g;
  v.bMask = b;
  v.palette = std::move(palette);
  return v;
}

TEST(GdiRowPathTest, ConverterMatchesDecodeAndEncode) {
  // Every 16-bit value, and random wider ones, between formats with channels of 0 to 10 bits,
  // masks past the pixel's bits, and palettes short, full and unknown.
  const std::vector<RGBQUAD> colours = ColoursOf(FormatNamed("dib8"));
  const vz::PixelView views[] = {ViewOf(16, 0xF800, 0x07E0, 0x001F),
                                 ViewOf(16, 0x7C00, 0x03E0, 0x001F),
                                 ViewOf(16, 0x0F00, 0x00F0, 0x000F),
                                 ViewOf(16, 0xF800, 0x07E0, 0),
                                 ViewOf(16, 0x1F0000, 0xFC00, 0x03E0),
                                 ViewOf(24, 0xFF0000, 0xFF00, 0xFF),
                                 ViewOf(32, 0xFF0000, 0xFF00, 0xFF),
                                 ViewOf(32, 0x3FF00000, 0xFFC00, 0x3FF),
                                 ViewOf(32, 0xFF00, 0xFF0000, 0xFF000000u),
                                 ViewOf(32, 0x80000000u, 0x7FFFFFFF, 0),
                                 ViewOf(8, 0, 0, 0, colours),
                                 ViewOf(8, 0, 0, 0),
                                 ViewOf(4, 0, 0, 0, {colours.begin(), colours.begin() + 16})};
  std::mt19937 rng(20066);
  for (const vz::PixelView& from : views)
    for (const vz::PixelView& to : views) {
      vz::ColorConverter converter;
      if (!converter.Setup(from, to)) {
        EXPECT_LE(to.bitCount, 8);
        continue;
      }
      const uint32_t count = from.bitCount <= 8 ? (1u << from.bitCount) : from.bitCount == 16 ? 0x10000u : 0x20000u;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t raw = from.bitCount <= 16 ? i : from.bitCount == 24 ? rng() & 0xFFFFFF : rng();
        const uint32_t expected = vz::EncodeColor(to, vz::DecodeRaw(from, raw));
        if (converter.Convert(raw) != expected) {
          ADD_FAILURE() << from.bitCount << "-bit " << std::hex << from.rMask << "/" << from.gMask << "/" << from.bMask
                        << " -> " << to.bitCount << "-bit " << to.rMask << "/" << to.gMask << "/" << to.bMask
                        << ": raw " << raw << " gives " << converter.Convert(raw) << ", not " << expected;
          break;
        }
      }
    }
  // A mask with a gap has no table.
  vz::ColorConverter converter;
  EXPECT_FALSE(converter.Setup(ViewOf(16, 0xF00F, 0x07E0, 0x0010), ViewOf(16, 0xF800, 0x07E0, 0x001F)));
}

}  // namespace
