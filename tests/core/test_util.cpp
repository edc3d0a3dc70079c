/*
 * Tests the free helpers in core/util.h: integer geometry predicates on POINT and RECT, small text
 * and bit helpers, GDI font and debug-text calls, a tokenising line reader, time-seeded random
 * chance, a screen-side choice with a dead band, PairMap bounds, and float helpers on D3DVECTOR
 * points and quads. Most tests are case tables, and predicates that should be symmetric are
 * checked in both argument orders. TokenLineTest keeps one open file and a 64-byte buffer between
 * calls, with the first line already in the buffer because ReadTokenLine tokenises whatever the
 * buffer holds before it reads on. The last test turns the log switch on and then inspects
 * OpenLog.txt.
 */
#include "core/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"

namespace {

POINT Pt(LONG x, LONG y) { return POINT{x, y}; }
RECT Rc(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

// --- Intersection tests ------------------------------------------------------------------------

TEST(UtilTest, RectsOverlap) {
  struct Case { RECT a, b; BOOL overlap; };
  // Overlap is strict. Rects that only share an edge (right 16 against left 16) do not overlap,
  // and each case is checked in both orders.
  const Case cases[] = {
      {Rc(0, 0, 16, 16), Rc(16, 0, 32, 16), FALSE},   // touching side by side
      {Rc(0, 0, 16, 16), Rc(0, 16, 16, 32), FALSE},   // touching one above the other
      {Rc(0, 0, 16, 16), Rc(15, 15, 20, 20), TRUE},
      {Rc(0, 0, 16, 16), Rc(4, 4, 8, 8), TRUE},       // inside
      {Rc(0, 0, 16, 16), Rc(-5, -5, 0, 30), FALSE},
      {Rc(0, 0, 16, 16), Rc(20, 20, 30, 30), FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.overlap, RectsOverlap(&c.a, &c.b)) << c.b.left << "," << c.b.top;
    EXPECT_EQ(c.overlap, RectsOverlap(&c.b, &c.a)) << "swapped " << c.b.left << "," << c.b.top;
  }
}

TEST(UtilTest, Ccw) {
  struct Case { POINT p0, p1, p2; int turn; };
  // The result is the sign of the cross product of p1-p0 and p2-p0, for example (1,0)×(1,1) = 1
  // gives 1. Collinear points give 0 only when p2 lies on the segment, 1 when p2 is past p1 and -1
  // when it is behind p0. The 100000 cases need a product of 1e10, which does not fit in 32 bits.
  const Case cases[] = {
      {Pt(0, 0), Pt(2, 0), Pt(1, 0), 0},     // p2 between p0 and p1
      {Pt(0, 0), Pt(1, 0), Pt(2, 0), 1},     // p2 beyond p1
      {Pt(0, 0), Pt(1, 0), Pt(-1, 0), -1},   // p2 behind p0
      {Pt(0, 0), Pt(0, 1), Pt(0, -3), -1},
      {Pt(0, 0), Pt(1, 0), Pt(1, 1), 1},
      {Pt(0, 0), Pt(1, 0), Pt(1, -1), -1},
      {Pt(0, 0), Pt(1, 1), Pt(1, 1), 0},     // p2 on p1
      {Pt(0, 0), Pt(100000, 0), Pt(0, 100000), 1},  // products beyond 32 bits
      {Pt(0, 0), Pt(100000, 0), Pt(0, -100000), -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.turn, Ccw(&c.p0, &c.p1, &c.p2))
        << c.p1.x << "," << c.p1.y << " / " << c.p2.x << "," << c.p2.y;
}

TEST(UtilTest, SegmentsIntersect) {
  struct Case { POINT a, b, c, d; BOOL meet; };
  // Touching, including collinear segments that share only an endpoint, counts as meeting.
  // Parallel segments and collinear segments with a gap do not.
  const Case cases[] = {
      {Pt(0, 0), Pt(10, 10), Pt(0, 10), Pt(10, 0), TRUE},   // crossing
      {Pt(0, 0), Pt(10, 0), Pt(5, 0), Pt(5, 5), TRUE},      // touching end
      {Pt(0, 0), Pt(10, 0), Pt(0, 1), Pt(10, 1), FALSE},    // parallel
      {Pt(0, 0), Pt(4, 0), Pt(5, 0), Pt(9, 0), FALSE},      // collinear apart
      {Pt(0, 0), Pt(5, 0), Pt(5, 0), Pt(9, 0), TRUE},       // collinear sharing an end
      {Pt(0, 0), Pt(10, 0), Pt(11, -5), Pt(11, 5), FALSE},  // past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.meet, SegmentsIntersect(&c.a, &c.b, &c.c, &c.d)) << c.c.x << "," << c.c.y;
    EXPECT_EQ(c.meet, SegmentsIntersect(&c.c, &c.d, &c.a, &c.b)) << c.c.x << "," << c.c.y;
  }
}

TEST(UtilTest, SegmentIntersectsRect) {
  const RECT r = Rc(0, 0, 20, 10);
  struct Case { POINT a, b; BOOL hit; };
  // r spans x 0..20 and y 0..10. The cases cover segments that cross it, miss it, start inside it,
  // or end on either corner.
  const Case cases[] = {
      {Pt(-10, 5), Pt(30, 5), TRUE},    // straight through: meets the right edge
      {Pt(-10, -5), Pt(-1, 20), FALSE}, // passes left of it
      {Pt(5, 5), Pt(100, 100), TRUE},   // one end inside
      {Pt(0, 0), Pt(-5, -5), TRUE},     // an end on the top-left corner (inclusive)
      {Pt(20, 10), Pt(30, 30), TRUE},   // an end on the excluded corner still touches edges
      {Pt(-10, 20), Pt(30, 20), FALSE}, // below
      {Pt(10, -10), Pt(10, 30), TRUE},  // top to bottom
      {Pt(-1, -1), Pt(-1, 30), FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.hit, SegmentIntersectsRect(&c.a, &c.b, &r))
        << c.a.x << "," << c.a.y << " - " << c.b.x << "," << c.b.y;
}

// --- Text ----------------------------------------------------------------------------------------

TEST(UtilTest, HexDigitValue) {
  struct Case { char c; int value; };
  // Both letter cases are accepted. Any other char gives -1, including NUL and '\xA0', which is
  // negative where char is signed.
  const Case cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'f', 15}, {'A', 10},
                        {'g', -1}, {'G', -1}, {' ', -1}, {'\0', -1}, {'\xA0', -1}, {'x', -1}};
  for (const Case& c : cases) EXPECT_EQ(c.value, HexDigitValue(c.c)) << int(c.c);
}

TEST(UtilTest, GetLastTwoChars) {
  // Strings shorter than two characters yield an empty string rather than a partial one.
  EXPECT_EQ("", GetLastTwoChars(""));
  EXPECT_EQ("", GetLastTwoChars("a"));
  EXPECT_EQ("ab", GetLastTwoChars("ab"));
  EXPECT_EQ("bc", GetLastTwoChars("abc"));
  EXPECT_EQ("_2", GetLastTwoChars("BLOCK_2"));
}

TEST(UtilTest, CountBits) {
  struct Case { DWORD value; WORD bits; };
  // The expected values are set-bit counts: 0x07E0 has bits 5 to 10 set, which is 6 bits, and
  // 0xFFFFFFFF has all 32.
  const Case cases[] = {{0, 0}, {1, 1}, {0xF800, 5}, {0x07E0, 6}, {0x001F, 5},
                        {0x80000000u, 1}, {0xFFFFFFFFu, 32}};
  for (const Case& c : cases) EXPECT_EQ(c.bits, CountBits(c.value)) << std::hex << c.value;
}

TEST(UtilTest, CreateTextFontAsksForAFixedPitchShiftJisFont) {
  // The height and escapement arguments come back unchanged in the LOGFONT, and the escapement is
  // in tenths of a degree as in GDI. Weight, charset, quality and pitch are fixed by the helper
  // regardless of its arguments.
  HFONT font = CreateTextFont(nullptr, "ＭＳ ゴシック", 24, 900);
  ASSERT_NE(nullptr, font);
  LOGFONTA lf;
  ASSERT_EQ(static_cast<int>(sizeof(lf)), GetObjectA(font, sizeof(lf), &lf));
  EXPECT_EQ(24, lf.lfHeight);
  EXPECT_EQ(0, lf.lfWidth);
  EXPECT_EQ(900, lf.lfEscapement);
  EXPECT_EQ(0, lf.lfOrientation);
  EXPECT_EQ(400, lf.lfWeight);
  EXPECT_EQ(0, lf.lfItalic);
  EXPECT_EQ(0, lf.lfUnderline);
  EXPECT_EQ(0, lf.lfStrikeOut);
  EXPECT_EQ(SHIFTJIS_CHARSET, lf.lfCharSet);
  EXPECT_EQ(OUT_DEFAULT_PRECIS, lf.lfOutPrecision);
  EXPECT_EQ(CLIP_DEFAULT_PRECIS, lf.lfClipPrecision);
  EXPECT_EQ(PROOF_QUALITY, lf.lfQuality);
  EXPECT_EQ(FIXED_PITCH | FF_MODERN, lf.lfPitchAndFamily);
  EXPECT_STREQ("ＭＳ ゴシック", lf.lfFaceName);
  EXPECT_TRUE(DeleteObject(font));
}

// The helper returns 1 even when the length runs past the text or the text is null. The text
// colour 0xFF00FF is a COLORREF with red and blue at full, the background is 0, and the font
// selected before the call is back in the DC afterwards.
TEST(UtilTest, DrawDebugTextSetsColoursAndRestoresTheFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  const HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
  EXPECT_EQ(1, DrawDebugText(dc, 10, 20, "FPS 60", 6, 12));
  EXPECT_EQ(1, DrawDebugText(dc, 10, 20, "short", 100, 12));  // length beyond the text
  EXPECT_EQ(1, DrawDebugText(dc, 10, 20, nullptr, 3, 12));
  EXPECT_EQ(static_cast<COLORREF>(0xFF00FF), GetTextColor(dc));
  EXPECT_EQ(static_cast<COLORREF>(0), GetBkColor(dc));
  EXPECT_EQ(before, GetCurrentObject(dc, OBJ_FONT));
  DeleteDC(dc);
}

// At most size-1 characters are copied and a terminator follows them, so size 4 yields "abc" and
// buffer[4] is untouched. Size 1 yields an empty string, size 0 writes nothing, and a null buffer
// returns null.
TEST(UtilTest, CopyStringToBufferStaysInside) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof(buffer));
  EXPECT_EQ(buffer, CopyStringToBuffer(buffer, 4, "abcdef"));
  EXPECT_STREQ("abc", buffer);
  EXPECT_EQ('x', buffer[4]) << "nothing written past the given size";

  EXPECT_EQ(buffer, CopyStringToBuffer(buffer, sizeof(buffer), "hi %s"));
  EXPECT_STREQ("hi %s", buffer) << "the text is copied, not used as a format";

  EXPECT_EQ(buffer, CopyStringToBuffer(buffer, 1, "abc"));
  EXPECT_STREQ("", buffer);
  buffer[0] = 'q';
  EXPECT_EQ(buffer, CopyStringToBuffer(buffer, 0, "abc"));
  EXPECT_EQ('q', buffer[0]);
  EXPECT_EQ(nullptr, CopyStringToBuffer(nullptr, 8, "abc"));
}

TEST(UtilTest, SplitDigitPair) {
  struct Case { const char* digits; int n; int upper, lower; };
  // The last n digits form the lower value and any digits before them the upper value: "123" with
  // n=2 splits into 1 and 23, and a short input leaves the upper value 0. Leading zeros are
  // dropped numerically, and n=0 yields 0, 0.
  const Case cases[] = {{"1234", 2, 12, 34}, {"5", 2, 0, 5}, {"123", 2, 1, 23},
                        {"", 2, 0, 0},       {"0708", 2, 7, 8}, {"123456", 3, 123, 456},
                        {"12", 0, 0, 0}};
  for (const Case& c : cases) {
    const std::pair<int, int> got = SplitDigitPair(c.digits, c.n);
    EXPECT_EQ(c.upper, got.first) << c.digits;
    EXPECT_EQ(c.lower, got.second) << c.digits;
  }
}

// --- ReadTokenLine -------------------------------------------------------------------------------

class TokenLineTest : public ::testing::Test {
 protected:
  // A file with the given text, opened for reading; the first line already in buffer.
  void Open(const char* text) {
    // Closing the previous file first lets a test call Open more than once.
    if (m_file) std::fclose(m_file);
    FILE* w = std::fopen("tokens.txt", "wb");
    ASSERT_NE(nullptr, w);
    std::fputs(text, w);
    std::fclose(w);
    m_file = std::fopen("tokens.txt", "rb");
    ASSERT_NE(nullptr, m_file);
    // Primes m_buffer with the first line, which ReadTokenLine treats as the current line.
    ASSERT_NE(nullptr, std::fgets(m_buffer, sizeof(m_buffer), m_file));
  }
  void TearDown() override {
    if (m_file) std::fclose(m_file);
  }
  FILE* m_file = nullptr;
  char m_buffer[64] = {};
  // Three slots cover the largest expected count any test passes. A smaller count must leave the
  // rest untouched.
  std::string m_tokens[3];
};

TEST_F(TokenLineTest, SplitsAtBlanksAndParentheses) {
  Open("BALL(1 2)\t3\r\nnext\n");
  // Tabs, blanks and both parentheses all separate tokens. A count different from the expected 3
  // makes the call return false.
  EXPECT_FALSE(ReadTokenLine(m_file, m_buffer, sizeof(m_buffer), m_tokens, 3)) << "4 tokens";
  Open("MOVE(10\t20)\r\nnext\n");
  EXPECT_TRUE(ReadTokenLine(m_file, m_buffer, sizeof(m_buffer), m_tokens, 3));
  EXPECT_EQ("MOVE", m_tokens[0]);
  EXPECT_EQ("10", m_tokens[1]);
  EXPECT_EQ("20", m_tokens[2]);
}

TEST_F(TokenLineTest, SkipsCommentLines) {
  // Lines beginning with // or ## are skipped in favour of the next line, and blanks around tokens
  // are dropped.
  Open("// a comment\n## another\n  A B  \n");
  EXPECT_TRUE(ReadTokenLine(m_file, m_buffer, sizeof(m_buffer), m_tokens, 2));
  EXPECT_EQ("A", m_tokens[0]);
  EXPECT_EQ("B", m_tokens[1]);
}

TEST_F(TokenLineTest, EmptyLineCountsAsMatching) {
  // A line holding only whitespace and CRLF yields zero tokens, yet the call returns true with 3
  // expected.
  Open(" \t\r\nX\n");
  EXPECT_TRUE(ReadTokenLine(m_file, m_buffer, sizeof(m_buffer), m_tokens, 3));
}

TEST_F(TokenLineTest, OnlyCommentsUpToTheEndIsFalse) {
  // When every line left is a comment, hitting end of file returns false.
  Open("// one\n// two\n");
  EXPECT_FALSE(ReadTokenLine(m_file, m_buffer, sizeof(m_buffer), m_tokens, 1));
}

TEST_F(TokenLineTest, LastLineWithoutLineBreakIsRead) {
  // The final line has no line break but is still read, yielding three tokens.
  Open("// note\nA B C");
  EXPECT_TRUE(ReadTokenLine(m_file, m_buffer, sizeof(m_buffer), m_tokens, 3));
  EXPECT_EQ("C", m_tokens[2]);
}

TEST_F(TokenLineTest, ExtraTokensAreCountedButNotStored) {
  // Seven tokens against an expected 2 gives false. Only m_tokens[0] and [1] are written.
  Open("a b c d e f g\n");
  m_tokens[2] = "keep";
  EXPECT_FALSE(ReadTokenLine(m_file, m_buffer, sizeof(m_buffer), m_tokens, 2));
  EXPECT_EQ("a", m_tokens[0]);
  EXPECT_EQ("b", m_tokens[1]);
  EXPECT_EQ("keep", m_tokens[2]) << "nothing stored past the expected count";
}

TEST_F(TokenLineTest, UnterminatedBufferStaysInside) {
  Open("x\n");
  // With no NUL in the 64 bytes, the reader takes at most size-1 = 63 of them, which makes one
  // token of 63 'z'. A null buffer or a size of 0 returns false.
  std::memset(m_buffer, 'z', sizeof(m_buffer));  // no terminator anywhere
  EXPECT_FALSE(ReadTokenLine(m_file, m_buffer, sizeof(m_buffer), m_tokens, 3));
  EXPECT_EQ(std::string(63, 'z'), m_tokens[0]);
  EXPECT_FALSE(ReadTokenLine(m_file, nullptr, 10, m_tokens, 1));
  EXPECT_FALSE(ReadTokenLine(m_file, m_buffer, 0, m_tokens, 1));
}

// --- Random and screen side ----------------------------------------------------------------------

TEST(UtilTest, RandomChance) {
  // Chances at or above 100 always succeed, and chances at or below 0 always fail, for both the
  // int and float forms.
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(RandomChance(100));
    EXPECT_TRUE(RandomChance(250));
    EXPECT_FALSE(RandomChance(0));
    EXPECT_FALSE(RandomChance(-5));
    EXPECT_TRUE(RandomChanceF(100.0f));
    EXPECT_FALSE(RandomChanceF(0.0f));
  }
  // The same second gives the same seed, so the answer equals rand() % 100 after that seed.
  const time_t now = std::time(nullptr);
  const BOOL got = RandomChance(50);
  // The draw can only be reproduced when time() has not moved to a new second. Otherwise the seeds
  // may differ and nothing is checked.
  if (std::time(nullptr) == now) {
    srand(static_cast<unsigned int>(now));
    EXPECT_EQ(rand() % 100 < 50, got);
  }
}

TEST(UtilTest, GetScreenSideKeepsItsAnswerInsideTheDeadBand) {
  struct Step { int x; int side; };
  // The answer depends on the previous call. Rising from 320 it stays 1 up to 420 and flips at
  // 421. Falling, it stays 0 down to 220 and flips at 219. The steps must run in this order.
  const Step steps[] = {{320, 1}, {400, 1}, {420, 1}, {421, 0}, {250, 0},
                        {220, 0}, {219, 1}, {0, 1},   {639, 0}};
  for (const Step& s : steps) EXPECT_EQ(s.side, GetScreenSide(s.x)) << s.x;
}

// --- Pairs ---------------------------------------------------------------------------------------

TEST(UtilTest, ContainsPair) {
  // True only when the key exists and the value is in its list. An empty list and a key/value swap
  // both give false.
  PairMap pairs;
  pairs[3] = {4, 5};
  pairs[7] = {};
  EXPECT_TRUE(ContainsPair(pairs, 3, 5));
  EXPECT_FALSE(ContainsPair(pairs, 3, 6));
  EXPECT_FALSE(ContainsPair(pairs, 7, 0));
  EXPECT_FALSE(ContainsPair(pairs, 4, 3));
}

TEST(UtilTest, GetPairBounds) {
  PairMap pairs;
  RECT out = Rc(9, 9, 9, 9);
  // A null output gives false. An empty map still fills a zero rect and returns true.
  EXPECT_FALSE(GetPairBounds(pairs, nullptr, nullptr));
  EXPECT_TRUE(GetPairBounds(pairs, &out, nullptr));
  const RECT zero = Rc(0, 0, 0, 0);
  EXPECT_TRUE(EqualRect(&out, &zero));

  // Keys set the horizontal extent and values the vertical: keys 2 and 6 with values 3, 5 and 9
  // give (2,3)-(6,9).
  pairs[2] = {5, 9};
  pairs[6] = {3};
  EXPECT_TRUE(GetPairBounds(pairs, &out, nullptr));
  EXPECT_EQ(2, out.left);
  EXPECT_EQ(3, out.top);
  EXPECT_EQ(6, out.right);
  EXPECT_EQ(9, out.bottom);

  // The result is the union of the initial rect and the pair bounds. (4,4)-(5,5) lies inside and
  // changes nothing, while a wider rect is returned unchanged.
  const RECT initial = Rc(4, 4, 5, 5);
  EXPECT_TRUE(GetPairBounds(pairs, &out, &initial));
  EXPECT_EQ(2, out.left);
  EXPECT_EQ(3, out.top);
  EXPECT_EQ(6, out.right);
  EXPECT_EQ(9, out.bottom);

  const RECT wide = Rc(-10, -10, 100, 100);
  EXPECT_TRUE(GetPairBounds(pairs, &out, &wide));
  EXPECT_TRUE(EqualRect(&out, &wide));
}

// --- 3D helpers ----------------------------------------------------------------------------------

TEST(UtilTest, SphericalAndCartesian) {
  // The expectations use the same float constant 1.57 as the helper, so x is 2*cos(1.57), a small
  // nonzero value, not 0.
  const D3DVECTOR up = SphericalToCartesian(2.0f, 0.0f, 0.0f);  // theta 0: straight up
  EXPECT_NEAR(2.0, up.y, 1e-5);
  EXPECT_NEAR(2.0 * std::cos(1.57f), up.x, 1e-6);
  EXPECT_NEAR(0.0, up.z, 1e-6);

  const D3DVECTOR side = SphericalToCartesian(1.0f, 1.57f, 1.57f);
  EXPECT_NEAR(std::cos(1.57), side.x, 1e-5);
  EXPECT_NEAR(0.0, side.y, 1e-6);
  EXPECT_NEAR(-std::sin(1.57), side.z, 1e-5);

  double r, theta, phi;
  // (3,0,-4) gives r 5, theta exactly 1.57 because y is 0, and phi atan2(4,3). The origin gives r
  // 0, theta 1.57 and phi 0. With y=2, theta becomes 1.57 minus atan2(2,0).
  CartesianToSpherical(3.0f, 0.0f, -4.0f, &r, &theta, &phi);
  EXPECT_DOUBLE_EQ(5.0, r);
  EXPECT_DOUBLE_EQ(static_cast<double>(1.57f), theta);
  EXPECT_DOUBLE_EQ(std::atan2(4.0, 3.0), phi);

  CartesianToSpherical(0.0f, 0.0f, 0.0f, &r, &theta, &phi);
  EXPECT_EQ(0.0, r);
  EXPECT_DOUBLE_EQ(static_cast<double>(1.57f), theta);
  EXPECT_EQ(0.0, phi);

  CartesianToSpherical(0.0f, 2.0f, 0.0f, &r, &theta, &phi);
  EXPECT_DOUBLE_EQ(static_cast<double>(1.57f) - std::atan2(2.0, 0.0), theta);
  EXPECT_EQ(0.0, phi);
}

TEST(UtilTest, Distance3AndDirectionAngle) {
  const D3DVECTOR a = {1.0f, 2.0f, 3.0f}, b = {4.0f, 6.0f, 3.0f};
  // a and b differ by 3 and 4 in x and y, so the distance is 5.
  EXPECT_DOUBLE_EQ(5.0, Distance3(&a, &b));
  EXPECT_DOUBLE_EQ(0.0, Distance3(&a, &a));
  // The expectations follow n*0.785 - 3.14 in float constants, so 0 gives -3.14 and 4 gives nearly
  // 0.
  EXPECT_DOUBLE_EQ(-static_cast<double>(3.14f), DirectionAngle(0));
  EXPECT_DOUBLE_EQ(4 * static_cast<double>(0.785f) - static_cast<double>(3.14f),
                   DirectionAngle(4));
  EXPECT_NEAR(0.0, DirectionAngle(4), 1e-5);
}

TEST(UtilTest, PointInRectFIncludesEveryEdge) {
  const RECT r = Rc(0, 0, 10, 20);
  struct Case { float x, y; BOOL inside; };
  // Unlike the strict rect overlap above, the right and bottom edges also count as inside here, so
  // (10,20) is inside.
  const Case cases[] = {{0, 0, TRUE},  {10, 20, TRUE},      {5.5f, 19.9f, TRUE},
                        {10.01f, 5, FALSE}, {-0.01f, 5, FALSE}, {5, 20.5f, FALSE}};
  for (const Case& c : cases) {
    const float p[2] = {c.x, c.y};
    EXPECT_EQ(c.inside, PointInRectF(&r, p)) << c.x << "," << c.y;
  }
}

TEST(UtilTest, RectToQuad) {
  const RECT r = Rc(1, 2, 30, 40);
  D3DVECTOR q[4];
  RectToQuad(&r, q);
  // The corners come in the order left-top, right-top, right-bottom, left-bottom, all with z 0.
  const float expected[4][3] = {{1, 2, 0}, {30, 2, 0}, {30, 40, 0}, {1, 40, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(expected[i][0], q[i].x) << i;
    EXPECT_EQ(expected[i][1], q[i].y) << i;
    EXPECT_EQ(expected[i][2], q[i].z) << i;
  }
}

TEST(UtilTest, QuadsOverlapAndPointInQuad) {
  D3DVECTOR a[4], b[4], c[4], d[4];
  const RECT ra = Rc(0, 0, 10, 10), rb = Rc(5, 5, 15, 15), rc = Rc(10, 0, 20, 10),
             rd = Rc(50, 50, 60, 60);
  RectToQuad(&ra, a);
  RectToQuad(&rb, b);
  RectToQuad(&rc, c);
  RectToQuad(&rd, d);
  EXPECT_TRUE(QuadsOverlap(a, b));
  // a spans x 0..10 and c spans x 10..20, so they share only the line x=10, which is not an
  // overlap.
  EXPECT_FALSE(QuadsOverlap(a, c)) << "sharing only an edge";
  EXPECT_FALSE(QuadsOverlap(a, d));

  // A diamond, corners cut to integers.
  const D3DVECTOR diamond[4] = {{10.7f, 0, 0}, {20.2f, 10, 0}, {10, 20.9f, 0}, {0.5f, 10, 0}};
  struct Case { float x, y; BOOL inside; };
  const Case cases[] = {{10, 10, TRUE}, {10.9f, 1.9f, TRUE}, {1, 1, FALSE}, {19, 19, FALSE},
                        {1e20f, 5, FALSE}, {NAN, NAN, FALSE}};
  for (const Case& k : cases) {
    const float p[2] = {k.x, k.y};
    EXPECT_EQ(k.inside, PointInQuad(diamond, p)) << k.x << "," << k.y;
  }
}

// With the switch on, every open adds a line to OpenLog.txt with the file name and one marker. A
// failed open adds a second line with another marker, which is why "made.txt" must not appear with
// that marker. A null name returns null. The switch is turned off again before the log is read.
TEST(UtilTest, OpenFileLogged) {
  SetLogSwitch(TRUE);
  FILE* missing = OpenFileLogged("no_such_file.txt", "rb");
  EXPECT_EQ(nullptr, missing);
  FILE* made = OpenFileLogged("made.txt", "wb");
  ASSERT_NE(nullptr, made);
  std::fclose(made);
  EXPECT_EQ(nullptr, OpenFileLogged(nullptr, "rb"));
  SetLogSwitch(FALSE);

  FILE* log = std::fopen("OpenLog.txt", "rb");
  ASSERT_NE(nullptr, log);
  char text[1024] = {};
  const size_t n = std::fread(text, 1, sizeof(text) - 1, log);
  std::fclose(log);
  const std::string content(text, n);
  EXPECT_NE(std::string::npos, content.find("no_such_file.txt 読み込み : ")) << content;
  EXPECT_NE(std::string::npos, content.find("no_such_file.txt 失敗 : ")) << content;
  EXPECT_NE(std::string::npos, content.find("made.txt 読み込み : ")) << content;
  EXPECT_EQ(std::string::npos, content.find("made.txt 失敗")) << content;
}

}  // namespace
