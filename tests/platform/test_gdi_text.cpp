// Text on FreeType through TextOutA: golden pictures, colours, background modes, sizes and turns.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gdi_test_util.h"

using gditest::SurfaceDc;
using raster::PixelFormat;

namespace {

// Each of the three is a raw R5G6B5 pixel: Draw fills with kKey, and its text colour
// RGB(255,255,255) and background RGB(0,0,255) pack exactly to kWhite and kBlue, so a pixel can be
// classified by plain equality.
const uint32_t kKey = 0x07E0;     // green, the keyed background of the game's text sprites
const uint32_t kWhite = 0xFFFF;   // text
const uint32_t kBlue = 0x001F;    // opaque background

// Converts UTF-8 to CP932 bytes for the A calls. The output buffer is twice the input plus eight
// bytes, and the result keeps only the bytes iconv actually wrote.
std::string Sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string in = utf8, out(utf8.size() * 2 + 8, '\0');
  char* ip = &in[0];
  char* op = &out[0];
  size_t il = in.size(), ol = out.size();
  // iconv advances ip and op and counts il and ol down, so after the call ol is the unused room
  // left in out.
  iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

// Width 0 leaves the width to the font. Escapement is in tenths of a degree, so 900 is a quarter
// turn. The face name is passed through as raw bytes in whatever encoding the caller chose.
HFONT Font(const std::string& face, int height, int escapement = 0) {
  return CreateFontA(height, 0, escapement, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, face.c_str());
}

// Draws text on a key-filled 565 surface and returns its picture: '.' key, '#' text colour,
// 'o' background colour, '?' anything else.
std::vector<std::string> Draw(int width, int height, const std::string& face, int size, const std::string& text,
                              int mode, int x = 2, int y = 2, int escapement = 0) {
  SurfaceDc s(width, height, PixelFormat::R5G6B5());
  // Pixels the text call leaves alone keep the key and read back as '.'.
  s.Fill(kKey);
  HFONT font = Font(face, size, escapement);
  HGDIOBJ old = SelectObject(s.dc, font);
  SetTextColor(s.dc, RGB(255, 255, 255));
  SetBkColor(s.dc, RGB(0, 0, 255));
  // TRANSPARENT writes only glyph pixels; OPAQUE also fills the text cells with the blue
  // background.
  SetBkMode(s.dc, mode);
  EXPECT_TRUE(TextOutA(s.dc, x, y, text.data(), static_cast<int>(text.size())));
  // The old font goes back into the DC before this one is deleted, so the DC never holds a deleted
  // object.
  SelectObject(s.dc, old);
  DeleteObject(font);
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) {
    std::string row;
    for (int c = 0; c < width; ++c) {
      const uint32_t v = s.Get(c, r);
      row += v == kKey ? '.' : v == kWhite ? '#' : v == kBlue ? 'o' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Every row, including the last, ends in a newline; getline in ExpectGolden reads that back
// without an extra empty row.
std::string Joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

// Compares with tests/platform/golden/<name>.txt; VZ_UPDATE_GOLDEN=1 writes the file instead.
void ExpectGolden(const std::string& name, const std::vector<std::string>& picture) {
  const char* root = std::getenv("VZ_TEST_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::string path = std::string(root) + "/tests/platform/golden/" + name + ".txt";
  const char* update = std::getenv("VZ_UPDATE_GOLDEN");
  // In update mode the file is rewritten and nothing is compared, so such a run passes whatever is
  // drawn.
  if (update && std::string(update) == "1") {
    std::ofstream(path) << Joined(picture);
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing golden file " << path << " (run with VZ_UPDATE_GOLDEN=1)";
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);) expected.push_back(line);
  // Row counts, and then each row's length, must match before any pixel is indexed.
  ASSERT_EQ(expected.size(), picture.size()) << name;
  for (size_t y = 0; y < picture.size(); ++y) {
    ASSERT_EQ(expected[y].size(), picture[y].size()) << name << " row " << y;
    for (size_t x = 0; x < picture[y].size(); ++x)
      EXPECT_EQ(expected[y][x], picture[y][x]) << name << " pixel " << x << "," << y << "\n" << Joined(picture);
  }
}

struct Box {
  // The sentinels let the first match set all four sides. A picture without the character keeps
  // them, so right < left and bottom < top.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // inclusive
};

Box BoxOf(const std::vector<std::string>& picture, char c) {
  Box b;
  for (int y = 0; y < static_cast<int>(picture.size()); ++y)
    for (int x = 0; x < static_cast<int>(picture[y].size()); ++x)
      if (picture[y][x] == c) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// The part of a picture inside the box of its text pixels.
std::vector<std::string> Crop(const std::vector<std::string>& picture) {
  // With no '#' at all, top (1 << 20) exceeds bottom (-1), so the loop never runs and the crop is
  // empty.
  const Box b = BoxOf(picture, '#');
  std::vector<std::string> out;
  for (int y = b.top; y <= b.bottom; ++y) out.push_back(picture[y].substr(b.left, b.right - b.left + 1));
  return out;
}

std::set<char> Colours(const std::vector<std::string>& picture) {
  std::set<char> out;
  for (const std::string& row : picture) out.insert(row.begin(), row.end());
  return out;
}

TEST(GdiTextTest, GoldenPicturesInIpaGothic) {
  // Only '.' and '#' may appear: any blended edge pixel would classify as '?'.
  const auto abc = Draw(40, 20, "ＭＳ ゴシック", 16, "ABC", TRANSPARENT);
  EXPECT_EQ(Colours(abc), (std::set<char>{'.', '#'}));  // no blend of text and key
  ExpectGolden("gdi_text_abc", abc);
  // TextOutA takes bytes, so the text is converted to Shift-JIS first.
  const auto japanese = Draw(120, 20, "ＭＳ ゴシック", 16, Sjis("ゲーム開始！"), TRANSPARENT);
  EXPECT_EQ(Colours(japanese), (std::set<char>{'.', '#'}));
  ExpectGolden("gdi_text_japanese", japanese);
}

TEST(GdiTextTest, FaceNamesInShiftJisOrUtf8PickTheSameFont) {
  const std::string text = Sjis("あA1");
  const auto utf8 = Draw(60, 20, "ＭＳ ゴシック", 16, text, TRANSPARENT);
  EXPECT_EQ(Draw(60, 20, Sjis("ＭＳ ゴシック"), 16, text, TRANSPARENT), utf8);
  // The proportional and the other faces draw differently.
  const auto proportional = Draw(60, 20, Sjis("ＭＳ Ｐゴシック"), 16, "iiiWW", TRANSPARENT);
  EXPECT_EQ(Draw(60, 20, "ＭＳ Ｐゴシック", 16, "iiiWW", TRANSPARENT), proportional);
  EXPECT_NE(Draw(60, 20, "ＭＳ ゴシック", 16, "iiiWW", TRANSPARENT), proportional);
  EXPECT_NE(Draw(60, 20, "Arial", 16, text, TRANSPARENT), utf8);
  // Characters the face lacks come from IPAGothic, in the same shape (on the face's baseline).
  const std::string kanji = Sjis("表");
  // Cropping to the glyph box removes any difference in position, so only the shapes are compared.
  EXPECT_EQ(Crop(Draw(30, 24, "Arial", 16, kanji, TRANSPARENT)),
            Crop(Draw(30, 24, "ＭＳ ゴシック", 16, kanji, TRANSPARENT)));
}

TEST(GdiTextTest, OpaqueFillsTheCellsTransparentLeavesTheBackground) {
  for (const char* face : {"ＭＳ ゴシック", "Courier"}) {
    const std::string text = Sjis("Ag表");
    const auto transparent = Draw(60, 24, face, 16, text, TRANSPARENT, 3, 4);
    const auto opaque = Draw(60, 24, face, 16, text, OPAQUE, 3, 4);
    EXPECT_EQ(Colours(transparent), (std::set<char>{'.', '#'})) << face;
    EXPECT_EQ(Colours(opaque), (std::set<char>{'.', '#', 'o'})) << face;
    // The same glyph pixels either way.
    for (size_t y = 0; y < opaque.size(); ++y)
      for (size_t x = 0; x < opaque[y].size(); ++x) EXPECT_EQ(opaque[y][x] == '#', transparent[y][x] == '#');
    // The filled cells: from (3, 4), the cell height (16) tall and the text extent wide.
    SurfaceDc s(4, 4, PixelFormat::R5G6B5());
    HFONT font = Font(face, 16);
    HGDIOBJ old = SelectObject(s.dc, font);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(s.dc, text.data(), static_cast<int>(text.size()), &extent));
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(s.dc, &tm));
    SelectObject(s.dc, old);
    DeleteObject(font);
    // A positive height of 16 must give cells exactly 16 tall: extent, tmHeight and ascent plus
    // descent all agree.
    EXPECT_EQ(extent.cy, 16);
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 16);
    Box cells = BoxOf(opaque, 'o'), glyphs = BoxOf(opaque, '#');
    // Glyph pixels cover part of each cell, so the filled area is the union of the 'o' and '#'
    // boxes. For example, an extent of 30 must put the right edge at 3 + 30 - 1 = 32.
    cells.left = std::min(cells.left, glyphs.left);
    cells.top = std::min(cells.top, glyphs.top);
    cells.right = std::max(cells.right, glyphs.right);
    cells.bottom = std::max(cells.bottom, glyphs.bottom);
    EXPECT_EQ(cells.left, 3) << face;
    EXPECT_EQ(cells.top, 4) << face;
    EXPECT_EQ(cells.bottom, 4 + 16 - 1) << face;
    EXPECT_EQ(cells.right, 3 + extent.cx - 1) << face;
    for (int y = cells.top; y <= cells.bottom; ++y)
      for (int x = cells.left; x <= cells.right; ++x) EXPECT_NE(opaque[y][x], '.') << x << "," << y;
  }
}

TEST(GdiTextTest, TextColourAndAlphaBits) {
  struct Case {
    PixelFormat format;
    COLORREF colour;
    uint32_t expected;
  };
  // RGB(255,0,255) packs to 0xF800 | 0x001F = 0xF81F. The A4R4G4B4 and A8R8G8B8 cases expect the
  // alpha bits left at zero.
  const Case cases[] = {{PixelFormat::R5G6B5(), RGB(255, 0, 255), 0xF81F},
                        {PixelFormat::A4R4G4B4(), RGB(255, 255, 255), 0x0FFF},
                        {PixelFormat::A8R8G8B8(), RGB(0x12, 0x34, 0x56), 0x00123456},
                        {PixelFormat::X1R5G5B5(), RGB(0, 255, 0), 0x03E0}};
  for (const Case& c : cases) {
    SurfaceDc s(30, 20, c.format);
    // 0x1 marks untouched pixels, so every other value must be the text colour in the surface's
    // encoding.
    s.Fill(0x1);
    HFONT font = Font("ＭＳ ゴシック", 16);
    HGDIOBJ old = SelectObject(s.dc, font);
    SetTextColor(s.dc, c.colour);
    SetBkMode(s.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(s.dc, 0, 0, "W", 1));
    int text = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        const uint32_t v = s.Get(x, y);
        if (v != 0x1) {
          EXPECT_EQ(v, c.expected);
          ++text;
        }
      }
    // More than ten changed pixels shows the glyph was really drawn, not just that no pixel was
    // wrong.
    EXPECT_GT(text, 10);
    SelectObject(s.dc, old);
    DeleteObject(font);
  }
}

TEST(GdiTextTest, HeightsAndEscapement) {
  // A positive height is the cell height, a negative one the character height (smaller cells).
  const auto big = Draw(80, 40, "ＭＳ ゴシック", 32, "H", OPAQUE, 0, 0);
  // Drawn at (0, 0), a 32-pixel cell ends on row 31.
  EXPECT_EQ(BoxOf(big, 'o').bottom, 31);
  const auto em = Draw(80, 40, "ＭＳ ゴシック", -32, "H", OPAQUE, 0, 0);
  // A -32 character height gives a taller cell, so background or glyph reaches past row 31.
  EXPECT_GT(std::max(BoxOf(em, 'o').bottom, BoxOf(em, '#').bottom), 31);
  // Escapement 900: the text runs upwards from its start.
  const auto turned = Draw(40, 80, "ＭＳ ゴシック", 16, "ABCD", TRANSPARENT, 4, 70, 900);
  const Box b = BoxOf(turned, '#');
  // Turned text is tall and narrow: its box is more than twice as high as it is wide, starting at
  // or above y = 70 and at or right of x = 4.
  EXPECT_GT(b.bottom - b.top, 2 * (b.right - b.left)) << Joined(turned);
  EXPECT_LE(b.bottom, 70);
  EXPECT_GE(b.left, 4);
  const auto flat = Draw(80, 40, "ＭＳ ゴシック", 16, "ABCD", TRANSPARENT);
  const Box f = BoxOf(flat, '#');
  EXPECT_GT(f.right - f.left, 2 * (f.bottom - f.top));
  // A turned opaque background is filled too, in the two colours only.
  EXPECT_EQ(Colours(Draw(40, 80, "ＭＳ ゴシック", 16, "AB", OPAQUE, 4, 70, 900)),
            (std::set<char>{'.', '#', 'o'}));
}

TEST(GdiTextTest, OddInputDrawsSafely) {
  // Text partly or wholly outside the surface, damaged Shift-JIS, empty and invalid calls.
  const std::vector<std::pair<int, int>> places = {{-10, -10}, {35, 15}, {-1000, 5}, {5, 100000}};
  // These are only required to finish; Draw itself still expects TextOutA to succeed.
  for (const auto& p : places) Draw(40, 20, "ＭＳ ゴシック", 16, "Clip", OPAQUE, p.first, p.second);
  // A trailing Shift-JIS lead byte with no second byte may still only yield key and text pixels.
  const auto damaged = Draw(40, 20, "ＭＳ ゴシック", 16, std::string("A\x82", 2), TRANSPARENT);
  EXPECT_EQ(Colours(damaged), (std::set<char>{'.', '#'}));
  SurfaceDc s(4, 4, PixelFormat::R5G6B5());
  EXPECT_TRUE(TextOutA(s.dc, 0, 0, "", 0));
  EXPECT_FALSE(TextOutA(s.dc, 0, 0, nullptr, 3));
  EXPECT_FALSE(TextOutA(s.dc, 0, 0, "abc", -1));
  EXPECT_FALSE(TextOutA(nullptr, 0, 0, "abc", 3));
  SIZE size;
  EXPECT_FALSE(GetTextExtentPoint32A(s.dc, "abc", 3, nullptr));
  // No font is selected, so the DC's default font measures the text.
  EXPECT_TRUE(GetTextExtentPoint32A(s.dc, "abc", 3, &size));  // the system font
  EXPECT_GT(size.cx, 0);
  // A clip region limits the text.
  SurfaceDc clipped(40, 20, PixelFormat::R5G6B5());
  HRGN region = CreateRectRgn(0, 0, 8, 20);
  SelectObject(clipped.dc, region);
  SetBkColor(clipped.dc, RGB(255, 0, 0));
  // No SetBkMode call is made, so the DC's default mode applies; the corner check below expects
  // the opaque red background there.
  ASSERT_TRUE(TextOutA(clipped.dc, 0, 0, "WWWW", 4));
  for (int y = 0; y < 20; ++y)
    for (int x = 8; x < 40; ++x) EXPECT_EQ(clipped.Get(x, y), 0u);
  // Red in R5G6B5 is 0xF800.
  EXPECT_EQ(clipped.Get(0, 0), 0xF800u);
  DeleteObject(region);
}

}  // namespace
