// GDI regions (polygon pixel rule, combination, hit tests), fonts and memory DC settings.
#include <gtest/gtest.h>

#include <vector>

#include "gdi.h"

namespace {

// Pixel (x, y) of a region, counted directly from the region.
std::vector<std::string> Picture(HRGN region, int width, int height) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += PtInRegion(region, x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

HRGN Polygon(std::vector<POINT> points, int mode = WINDING) {
  return CreatePolygonRgn(points.data(), static_cast<int>(points.size()), mode);
}

TEST(RegionTest, RectangleRegions) {
  HRGN r = CreateRectRgn(2, 1, 5, 3);
  EXPECT_EQ(Picture(r, 6, 4), (std::vector<std::string>{"......", "..###.", "..###.", "......"}));
  RECT box;
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 3);
  HRGN inverted = CreateRectRgn(5, 3, 2, 1);  // corners in any order
  EXPECT_TRUE(EqualRgn(r, inverted));
  HRGN empty = CreateRectRgn(4, 4, 4, 9);
  EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
  EXPECT_TRUE(IsRectEmpty(&box));
  EXPECT_TRUE(DeleteObject(r));
  EXPECT_FALSE(DeleteObject(r));
  EXPECT_FALSE(PtInRegion(r, 3, 2));  // deleted
  DeleteObject(inverted);
  DeleteObject(empty);
}

TEST(RegionTest, PolygonPixelsFollowTheCentreRule) {
  // A triangle: rows sampled at y + 0.5, spans [ceil(xa - 0.5), ceil(xb - 0.5)); centres on the
  // slanted edge (x + y = 8 at x + 0.5, y + 0.5) are on its right side and so out.
  HRGN triangle = Polygon({{0, 0}, {8, 0}, {0, 8}});
  EXPECT_EQ(Picture(triangle, 9, 9), (std::vector<std::string>{
                                          "#######..",
                                          "######...",
                                          "#####....",
                                          "####.....",
                                          "###......",
                                          "##.......",
                                          "#........",
                                          ".........",
                                          ".........",
                                      }));
  // A square given by its corners covers exactly the pixels inside: right and bottom edges out.
  HRGN square = Polygon({{1, 1}, {4, 1}, {4, 4}, {1, 4}});
  HRGN rect = CreateRectRgn(1, 1, 4, 4);
  EXPECT_TRUE(EqualRgn(square, rect));
  struct Probe {
    int x, y;
    BOOL in;
  };
  const Probe probes[] = {{1, 1, TRUE}, {3, 3, TRUE}, {4, 2, FALSE}, {2, 4, FALSE}, {0, 2, FALSE}, {2, 0, FALSE}};
  for (const Probe& p : probes) EXPECT_EQ(PtInRegion(square, p.x, p.y), p.in) << p.x << "," << p.y;
  RECT box;
  EXPECT_EQ(GetRgnBox(triangle, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 7);
  EXPECT_EQ(box.bottom, 7);
  for (HRGN r : {triangle, square, rect}) DeleteObject(r);
}

TEST(RegionTest, WindingAndAlternateFill) {
  // A pentagram: the centre is inside with WINDING and a hole with ALTERNATE.
  const std::vector<POINT> star = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  HRGN winding = Polygon(star, WINDING);
  HRGN alternate = Polygon(star, ALTERNATE);
  EXPECT_TRUE(PtInRegion(winding, 10, 10));
  EXPECT_FALSE(PtInRegion(alternate, 10, 10));
  EXPECT_TRUE(PtInRegion(alternate, 10, 3));  // a point of the star is in either way
  EXPECT_TRUE(PtInRegion(winding, 10, 3));
  EXPECT_EQ(CreatePolygonRgn(star.data(), 5, 7), nullptr);
  EXPECT_EQ(CreatePolygonRgn(nullptr, 5, WINDING), nullptr);
  DeleteObject(winding);
  DeleteObject(alternate);
}

TEST(RegionTest, OverlapOfQuadsAsTheGameTestsIt) {
  struct Case {
    std::vector<POINT> a;
    std::vector<POINT> b;
    int expected;
  };
  const Case cases[] = {
      // A square and a triangle over its corner.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{8, 8}, {20, 8}, {8, 20}}, SIMPLEREGION},
      // Side by side, sharing an edge: no pixel in common.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, NULLREGION},
      // Far apart.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{50, 50}, {60, 50}, {55, 60}}, NULLREGION},
      // A diamond over the square's middle: a complex result.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, -2}, {12, 5}, {5, 12}, {-2, 5}}, COMPLEXREGION},
      // A diamond reaching the corners covers the whole square.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{5, -5}, {15, 5}, {5, 15}, {-5, 5}}, SIMPLEREGION},
      // A degenerate quad (all on one line) has no pixels.
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {5, 5}, {10, 10}, {2, 2}}, NULLREGION},
  };
  for (const Case& c : cases) {
    HRGN a = Polygon(c.a);
    HRGN b = Polygon(c.b);
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(result, a, b, RGN_AND), c.expected);
    for (HRGN r : {a, b, result}) DeleteObject(r);
  }
}

TEST(RegionTest, CombineModes) {
  HRGN a = CreateRectRgn(0, 0, 4, 2);
  HRGN b = CreateRectRgn(2, 0, 6, 2);
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int kind;
    const char* row;
  };
  const Case cases[] = {{RGN_AND, SIMPLEREGION, "..##..."},  {RGN_OR, SIMPLEREGION, "######."},
                        {RGN_XOR, COMPLEXREGION, "##..##."}, {RGN_DIFF, SIMPLEREGION, "##....."},
                        {RGN_COPY, SIMPLEREGION, "####..."}};
  for (const Case& c : cases) {
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind) << c.mode;
    EXPECT_EQ(Picture(out, 7, 1)[0], c.row) << c.mode;
  }
  // The destination may be one of the sources.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(a, 5, 1));
  EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), ERROR);
  EXPECT_EQ(CombineRgn(out, a, b, 9), ERROR);
  EXPECT_EQ(OffsetRgn(b, 10, 1), SIMPLEREGION);
  EXPECT_TRUE(PtInRegion(b, 12, 1));
  EXPECT_FALSE(PtInRegion(b, 12, 0));
  RECT probe = {11, 0, 13, 2};
  EXPECT_TRUE(RectInRegion(b, &probe));
  for (HRGN r : {a, b, out}) DeleteObject(r);
}

TEST(FontTest, FontsKeepTheirParametersAndDcsTheirSettings) {
  HFONT font = CreateFontA(16, 0, 900, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FIXED_PITCH | FF_MODERN, "ＭＳ ゴシック");
  ASSERT_NE(font, nullptr);
  LOGFONTA lf;
  ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, 16);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(lf.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
  EXPECT_STREQ(lf.lfFaceName, "ＭＳ ゴシック");
  std::string longFace(80, 'f');
  HFONT cut = CreateFontA(8, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, longFace.c_str());
  GetObjectA(cut, sizeof lf, &lf);
  EXPECT_EQ(std::string(lf.lfFaceName).size(), static_cast<size_t>(LF_FACESIZE - 1));

  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ original = SelectObject(dc, font);
  EXPECT_NE(original, nullptr);
  EXPECT_EQ(SelectObject(dc, cut), font);
  EXPECT_EQ(SelectObject(dc, original), cut);
  EXPECT_EQ(SetTextColor(dc, RGB(255, 255, 255)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkColor(dc, RGB(0, 0, 0)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  EXPECT_TRUE(TextOutA(dc, 0, 0, "abc", 3));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(cut));
  EXPECT_TRUE(DeleteObject(original));  // stock objects stay
  EXPECT_FALSE(DeleteObject(dc));       // a DC is deleted with DeleteDC
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
  EXPECT_FALSE(TextOutA(dc, 0, 0, "abc", 3));
}

}  // namespace
