// The stage pictures: every file the stage reads, at the size and in the cell layout its reader
// cuts, keyed pictures pure green where transparent and free of near-greens, effects on black,
// and the same bytes on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "canvas.h"
#include "generators.h"

namespace {

using content::Canvas;
using content::Rgb;

// One row of the expectation table: the exact pixel size, whether pure green marks transparency,
// and the cell grid that EveryCellHoldsAPicture walks; a cellW of zero skips the cell check.
struct Expected {
  const char* name;
  int width, height;
  bool keyed;      // pure green is transparent
  int cellW, cellH;  // cells that must each hold a picture (0: no cell layout)
};

// Every file the stage reads except the twelve EnemyBomb frames, which are checked by name in
// loops further down. Each cell size divides its picture evenly, e.g. ball.bmp at 480 x 480 in 160
// x 160 cells gives a 3 x 3 grid.
const Expected kFiles[] = {
    {"ball.bmp", 480, 480, true, 160, 160},
    {"Girl1P.bmp", 144, 128, true, 48, 64},
    {"Girl2P.bmp", 144, 128, true, 48, 64},
    {"item.bmp", 128, 96, true, 32, 32},
    {"Wire1P.bmp", 128, 64, true, 16, 64},
    {"Wire2P.bmp", 128, 64, true, 16, 64},
    {"Rope1P.bmp", 128, 16, true, 16, 16},
    {"Rope2P.bmp", 128, 16, true, 16, 16},
    {"BgWall.bmp", 256, 160, false, 16, 16},
    {"BgGate.bmp", 256, 80, true, 64, 80},
    {"CockpitBg.bmp", 640, 96, false, 0, 0},
    {"CockpitName1.bmp", 105, 28, true, 0, 0},
    {"CockpitName2.bmp", 105, 28, true, 0, 0},
    {"CockpitWait.bmp", 162, 32, true, 0, 0},
    {"CockpitPoint.bmp", 35, 22, true, 0, 0},
    {"CockpitScore.bmp", 308, 28, true, 28, 28},
    {"FPSNumbers.bmp", 80, 14, true, 8, 14},
    {"FPS.bmp", 24, 14, true, 0, 0},
    {"StageLogo.bmp", 235, 32, true, 0, 0},
    {"StageName.bmp", 68, 32, true, 0, 0},
    {"StageStart.bmp", 300, 151, true, 0, 0},
    {"StageTimeUp.bmp", 438, 151, true, 0, 0},
    {"GameOver.bmp", 438, 151, true, 0, 0},
    {"StageClear.bmp", 348, 190, true, 0, 0},
    {"StageClearGirl1.bmp", 264, 376, true, 0, 0},
    {"StageClearGirl2.bmp", 264, 376, true, 0, 0},
    {"StageClearTimeBonus.bmp", 356, 100, true, 0, 0},
    {"NeedleY64.bmp", 64, 16, false, 0, 0},
    {"StarY32.bmp", 32, 32, false, 0, 0},
    {"GroundWiper.bmp", 64, 32, false, 0, 0},
};

// The three unkeyed effect pictures; EffectsAreDrawnOnBlack adds the twelve EnemyBomb frames to
// these.
const char* const kEffects[] = {"NeedleY64.bmp", "StarY32.bmp", "GroundWiper.bmp"};

// Resolves the run folder against the current directory, so the generator and the readers get the
// same absolute location.
std::string Dir(const std::string& run) { return std::filesystem::absolute(run).string(); }

// Reads a whole file as raw bytes; a file that cannot be opened gives an empty vector, which the
// size and equality checks then catch.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class StagePictures : public ::testing::Test {
 protected:
  // Runs once for the whole suite. run1 is wiped first so files left by an earlier run cannot
  // satisfy the checks, and the generator's result is stored rather than asserted, leaving
  // GeneratorSucceeds to report it.
  static void SetUpTestSuite() {
    std::filesystem::remove_all("run1");
    ok_ = content::GenerateStagePictures(Dir("run1"));
  }
  static std::string Path(const std::string& name) { return Dir("run1") + "/Stage/" + name; }
  // A failed read is recorded with the file name but does not stop the test, so one bad file does
  // not hide failures in the others.
  static Canvas Load(const std::string& name) {
    Canvas c;
    EXPECT_TRUE(content::ReadBmp(Path(name), c)) << name;
    return c;
  }
  static bool ok_;
};
bool StagePictures::ok_ = false;

// Counts pixels that differ from the background in the w x h cell at (x0, y0) and passes at 5%.
// For a 16 x 16 cell of 256 pixels, 13 are needed: 13 * 20 = 260 reaches 256, while 12 * 20 = 240
// does not.
bool HasInk(const Canvas& c, int x0, int y0, int w, int h, Rgb background) {
  int ink = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) ink += c.get(x, y) != background;
  return ink * 20 >= w * h;  // at least 5% of the cell
}

TEST_F(StagePictures, GeneratorSucceeds) { EXPECT_TRUE(ok_); }

TEST_F(StagePictures, EveryFileHasItsSizeAndFormat) {
  for (const Expected& e : kFiles) {
    std::vector<uint8_t> b = Bytes(Path(e.name));
    // 54 bytes covers the 14-byte file header and the 40-byte info header whose fields are read
    // below.
    ASSERT_GE(b.size(), 54u) << e.name;
    EXPECT_EQ(b[0], 'B') << e.name;
    EXPECT_EQ(b[1], 'M') << e.name;
    // Little-endian signed 32-bit read, the byte order of every BMP header field.
    auto le32 = [&b](size_t at) {
      return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
    };
    EXPECT_EQ(le32(18), e.width) << e.name;
    EXPECT_EQ(le32(22), e.height) << e.name << " (positive: bottom-up rows)";
    // Bits per pixel must be 24, matching the three bytes per pixel used in the size check below.
    EXPECT_EQ(b[28] | (b[29] << 8), 24) << e.name;
    EXPECT_EQ(le32(30), 0) << e.name << " (BI_RGB)";
    // Each row is padded to a multiple of four bytes. A width of 35 gives 105 bytes, rounded up to
    // 108, so CockpitPoint.bmp must be 54 + 108 * 22 = 2430 bytes.
    size_t row = (static_cast<size_t>(e.width) * 3 + 3) & ~static_cast<size_t>(3);
    EXPECT_EQ(b.size(), 54 + row * e.height) << e.name;
  }
  // The twelve EnemyBomb frames are not in kFiles; only their size is checked here, through the
  // reader.
  for (int f = 1; f <= 12; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "EnemyBomb%02d.bmp", f);
    Canvas c = Load(name);
    EXPECT_EQ(c.width(), 128) << name;
    EXPECT_EQ(c.height(), 128) << name;
  }
}

// No picture may hold a colour that IsNearKey accepts. A keyed picture needs at least one key
// pixel and at least one other pixel; an unkeyed one must have no key pixel.
TEST_F(StagePictures, KeyedPicturesArePureGreenWhereTransparentAndNothingIsNearGreen) {
  for (const Expected& e : kFiles) {
    Canvas c = Load(e.name);
    int keys = 0, near = 0;
    for (const Rgb& p : c.pixels()) {
      keys += p == content::kKey;
      near += content::IsNearKey(p);
    }
    EXPECT_EQ(near, 0) << e.name;
    if (e.keyed) {
      EXPECT_GT(keys, 0) << e.name;
      EXPECT_LT(keys, c.width() * c.height()) << e.name;
    } else {
      EXPECT_EQ(keys, 0) << e.name;
    }
  }
}

TEST_F(StagePictures, EveryCellHoldsAPicture) {
  for (const Expected& e : kFiles) {
    if (!e.cellW) continue;
    Canvas c = Load(e.name);
    // Ink is measured against pure green for keyed pictures and against black for the rest.
    Rgb background = e.keyed ? content::kKey : content::kBlack;
    // Only whole cells are visited; CockpitScore.bmp, 308 wide in 28-pixel cells, gives eleven
    // cells in its single row.
    for (int y = 0; y + e.cellH <= e.height; y += e.cellH)
      for (int x = 0; x + e.cellW <= e.width; x += e.cellW)
        EXPECT_TRUE(HasInk(c, x, y, e.cellW, e.cellH, background)) << e.name << " cell " << x << "," << y;
  }
}

TEST_F(StagePictures, PlayerSheetsStartWithTheKeyAndKeepTheirCellsApart) {
  for (const char* name : {"Girl1P.bmp", "Girl2P.bmp"}) {
    Canvas c = Load(name);
    EXPECT_EQ(c.get(0, 0), content::kKey) << name;
    // The sheet is cut (and mirrored) in 48 x 64 pieces: nothing touches a cell's top or sides,
    // and the standing figures reach the bottom row with their feet.
    for (int cy = 0; cy < 2; ++cy)
      for (int cx = 0; cx < 3; ++cx) {
        // The top row of each cell, then its leftmost and rightmost columns, must be all key.
        for (int k = 0; k < 48; ++k) EXPECT_EQ(c.get(cx * 48 + k, cy * 64), content::kKey) << name;
        for (int k = 0; k < 64; ++k) {
          EXPECT_EQ(c.get(cx * 48, cy * 64 + k), content::kKey) << name;
          EXPECT_EQ(c.get(cx * 48 + 47, cy * 64 + k), content::kKey) << name;
        }
      }
    // Cells 0 to 2 are the top row and cell 3 is the first of the bottom row, so cell 3 gives x0 =
    // 0, y0 = 64. The band checked is the cell's bottom four rows, 192 pixels, of which 10 must be
    // ink.
    for (int cell : {0, 1, 2, 3}) {
      int x0 = (cell % 3) * 48, y0 = (cell / 3) * 64;
      EXPECT_TRUE(HasInk(c, x0, y0 + 60, 48, 4, content::kKey)) << name << " cell " << cell;
    }
  }
  // The two heroines differ.
  EXPECT_NE(Load("Girl1P.bmp").pixels(), Load("Girl2P.bmp").pixels());
}

// ball.bmp is a 3 x 3 grid of 160-pixel cells; ball n sits at column n % 3 and row n / 3.
TEST_F(StagePictures, BallsAreRoundWithTheirCornersKeyed) {
  Canvas c = Load("ball.bmp");
  for (int n = 0; n < 9; ++n) {
    int x0 = (n % 3) * 160, y0 = (n / 3) * 160;
    EXPECT_EQ(c.get(x0 + 2, y0 + 2), content::kKey);
    EXPECT_EQ(c.get(x0 + 157, y0 + 157), content::kKey);
    EXPECT_EQ(c.get(x0 + 80, y0 + 8), content::kKey);  // radius 64 about the cell centre
    // (80, 20) is 60 pixels above the centre (80, 80), inside radius 64, while (80, 8) is 72 away
    // and outside.
    EXPECT_NE(c.get(x0 + 80, y0 + 20), content::kKey);
    EXPECT_NE(c.get(x0 + 80, y0 + 80), content::kKey);
  }
  // Nine different colours.
  for (int a = 0; a < 9; ++a)
    for (int b = a + 1; b < 9; ++b)
      EXPECT_NE(c.get((a % 3) * 160 + 60, (a / 3) * 160 + 100), c.get((b % 3) * 160 + 60, (b / 3) * 160 + 100));
}

TEST_F(StagePictures, DigitCellsAreAllDifferent) {
  struct Sheet {
    const char* name;
    int cell, count;
  };
  // Both sheets are one cell tall. 11 cells of 28 span all 308 pixels of CockpitScore.bmp, 10
  // cells of 8 span the 80 of FPSNumbers.bmp, and every pair of cells must differ.
  for (const Sheet& s : {Sheet{"CockpitScore.bmp", 28, 11}, Sheet{"FPSNumbers.bmp", 8, 10}}) {
    Canvas c = Load(s.name);
    for (int a = 0; a < s.count; ++a)
      for (int b = a + 1; b < s.count; ++b)
        EXPECT_NE(c.crop(a * s.cell, 0, s.cell, c.height()).pixels(),
                  c.crop(b * s.cell, 0, s.cell, c.height()).pixels())
            << s.name << " cells " << a << " and " << b;
  }
}

TEST_F(StagePictures, WallTilesShowTheirOpenSides) {
  Canvas c = Load("BgWall.bmp");
  // Weighted brightness with green counted most, so a lit edge compares higher than a shaded one
  // without fixing exact colours.
  auto lum = [](Rgb p) { return p.r * 3 + p.g * 6 + p.b; };
  // The 16 x 16 tiles form 16 columns and 10 rows, and every row is checked at the same column
  // positions.
  for (int row = 0; row < 10; ++row) {
    // Column 15: all four sides open, lit on top and shaded at the bottom.
    EXPECT_GT(lum(c.get(15 * 16 + 8, row * 16)), lum(c.get(15 * 16 + 8, row * 16 + 15))) << row;
    // The left edge of the same tile must be brighter than its right edge.
    EXPECT_GT(lum(c.get(15 * 16, row * 16 + 8)), lum(c.get(15 * 16 + 15, row * 16 + 8))) << row;
    // Column 0 has no open side, so its top and bottom edges carry no bevel.
    EXPECT_NE(c.get(8, row * 16), c.get(15 * 16 + 8, row * 16)) << row;
    // Bit 3 (above) alone: a lit top edge and a plain bottom edge.
    EXPECT_EQ(c.get(8 * 16 + 8, row * 16 + 15), c.get(0 * 16 + 8, row * 16 + 15)) << row;
    // The top edge of the bit-3 tile differs from that of column 0, while its bottom edge, checked
    // just above, matches.
    EXPECT_NE(c.get(8 * 16 + 8, row * 16), c.get(0 * 16 + 8, row * 16)) << row;
  }
}

// Effects are unkeyed: all four corners must be exact black, and at least 5% of the whole picture
// must differ from black.
TEST_F(StagePictures, EffectsAreDrawnOnBlack) {
  std::vector<std::string> names(std::begin(kEffects), std::end(kEffects));
  for (int f = 1; f <= 12; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "EnemyBomb%02d.bmp", f);
    names.push_back(name);
  }
  for (const std::string& n : names) {
    Canvas c = Load(n);
    int w = c.width(), h = c.height();
    for (auto [x, y] : {std::pair<int, int>{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
      EXPECT_EQ(c.get(x, y), content::kBlack) << n;
    EXPECT_TRUE(HasInk(c, 0, 0, w, h, content::kBlack)) << n;
  }
}

TEST_F(StagePictures, TwoRunsGiveTheSameBytes) {
  std::filesystem::remove_all("run2");
  // A second run into a fresh folder, compared byte for byte with the suite's run1 output.
  ASSERT_TRUE(content::GenerateStagePictures(Dir("run2")));
  for (const char* name : {"ball.bmp", "Girl1P.bmp", "Girl2P.bmp", "item.bmp", "BgWall.bmp", "CockpitScore.bmp",
                           "StageStart.bmp", "EnemyBomb05.bmp", "StageClearGirl1.bmp"}) {
    std::vector<uint8_t> a = Bytes(Path(name)), b = Bytes(Dir("run2") + "/Stage/" + name);
    // Checked for non-empty first, so two missing files cannot pass as equal.
    EXPECT_FALSE(a.empty()) << name;
    EXPECT_EQ(a, b) << name;
  }
}

}  // namespace
