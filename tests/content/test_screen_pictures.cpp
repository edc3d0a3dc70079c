// The screen pictures: every file the generator makes, its size and format, the key colour only
// where a picture is drawn with it, the wallpapers as real JPEGs, the same bytes on every run,
// and the contact sheet over a generated game folder.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive.h"
#include "canvas.h"
#include "generators.h"

// jpeglib needs size_t and FILE declared first.
#include <jpeglib.h>

namespace fs = std::filesystem;
using content::Canvas;

namespace {

// kOpaque pictures must hold no key-coloured pixel at all. kKeyed pictures must hold some key
// pixels, but not only key pixels.
enum Kind { kOpaque, kKeyed };

struct Expected {
  const char* path;
  int width, height;
  Kind kind;
};

// Every BMP the generator is expected to write, with its exact size. SameBytesOnEveryRun counts
// the files in the folder against this table plus kWallpapers, so a new picture must be listed
// here or that count fails.
const Expected kPictures[] = {
    {"Start/Caution.bmp", 640, 480, kOpaque},
    {"Start/88lumens.bmp", 400, 120, kKeyed},
    {"Title/TitleBack.bmp", 80, 80, kOpaque},
    {"Title/TitleLogo.bmp", 620, 180, kKeyed},
    {"Title/TitleGirl1.bmp", 536, 463, kKeyed},
    {"Title/TitleGirl2.bmp", 536, 463, kKeyed},
    {"Title/TitleKituen.bmp", 200, 96, kKeyed},
    {"Title/TitleBar.bmp", 400, 83, kKeyed},
    {"Title/TitleBarWhite.bmp", 400, 83, kKeyed},
    {"Title/TitleBar1.bmp", 400, 83, kKeyed},
    {"Title/TitleBar2.bmp", 400, 83, kKeyed},
    {"Title/TitleBar3.bmp", 400, 83, kKeyed},
    {"Title/TitleBar4.bmp", 400, 83, kKeyed},
    {"Title/TitleArrow.bmp", 36, 20, kKeyed},
    {"Title/TitleStaff.bmp", 415, 336, kKeyed},
    {"Stage/Back01.bmp", 640, 384, kOpaque},
    {"Stage/Back02.bmp", 640, 384, kOpaque},
    {"Stage/Back03.bmp", 640, 384, kOpaque},
    {"Stage/Back04.bmp", 640, 384, kOpaque},
    {"Stage/Back05.bmp", 640, 384, kOpaque},
    {"Stage/Back06.bmp", 640, 384, kOpaque},
    {"Stage/Back07.bmp", 640, 384, kOpaque},
    {"Stage/Back08.bmp", 640, 384, kOpaque},
    {"Stage/Back09.bmp", 640, 384, kOpaque},
    {"Stage/Back10.bmp", 640, 384, kOpaque},
    {"Stage/Clear01.bmp", 256, 224, kOpaque},
    {"Stage/Clear02.bmp", 256, 224, kOpaque},
    {"Stage/Clear03.bmp", 256, 224, kOpaque},
    {"Stage/Clear04.bmp", 256, 224, kOpaque},
    {"Stage/Clear05.bmp", 256, 224, kOpaque},
    {"Stage/Clear06.bmp", 256, 224, kOpaque},
    {"Stage/Clear07.bmp", 256, 224, kOpaque},
    {"Stage/Clear08.bmp", 256, 224, kOpaque},
    {"Stage/Clear09.bmp", 256, 224, kOpaque},
    {"Stage/Clear10.bmp", 256, 224, kOpaque},
    {"Stage/Staff.bmp", 640, 32, kKeyed},
    {"Stage/MapBack.bmp", 640, 384, kOpaque},
    {"Stage/MapPoint.bmp", 64, 64, kKeyed},
    {"Ending/EndingBg.bmp", 640, 480, kOpaque},
    {"Ending/EndingText1.bmp", 525, 192, kKeyed},
    {"Ending/EndingText2.bmp", 240, 24, kKeyed},
};

// The wallpapers are checked by decoding them with libjpeg, so these sizes are the decoded output
// dimensions.
const struct {
  const char* path;
  int width, height;
} kWallpapers[] = {{"Ending/Dozorud1024.jpg", 1024, 768},
                   {"Ending/Vadavaz640.jpg", 640, 480},
                   {"Ending/Zuzezir800.jpg", 800, 600}};

// Folder, relative to the working directory, that SetUpTestSuite wipes and regenerates once. Every
// ScreenPictures test and the contact-sheet runs read from it.
const char* const kGame = "screens_game";

// Returns the whole file as bytes. A file that cannot be opened gives an empty vector rather than
// an error, so callers check the size first.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit value at byte offset at, so bytes 80 02 00 00 give 640. The top
// byte is cast before shifting so that a byte of 0x80 or more does not land in the sign bit of an
// int. The caller must make sure the buffer holds at + 4 bytes.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A failed read is recorded as a non-fatal failure that names the file. The test then goes on with
// the default-constructed canvas.
Canvas Load(const std::string& rel) {
  Canvas c;
  EXPECT_TRUE(content::ReadBmp(std::string(kGame) + "/" + rel, c)) << rel;
  return c;
}

// Only an exact match with kKey counts, so near-key greens count as ink here.
bool IsKey(const Canvas& c, int x, int y) { return c.get(x, y) == content::kKey; }

// True only when every pixel in the half-open box x0..x1, y0..y1 is key colour, and an empty box
// gives true. The arguments come as x0, x1, y0, y1, unlike HasInk.
bool ColumnRangeAllKey(const Canvas& c, int x0, int x1, int y0, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (!IsKey(c, x, y)) return false;
  return true;
}

// True as soon as one pixel in the half-open box from (x0, y0) to (x1, y1) is not key colour, and
// an empty box gives false. The corners come as x0, y0, x1, y1, unlike ColumnRangeAllKey.
bool HasInk(const Canvas& c, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (!IsKey(c, x, y)) return true;
  return false;
}

class ScreenPictures : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. Removing the folder first means stale files from an
  // earlier run cannot satisfy the checks. The result is kept in ok_ rather than asserted, so the
  // other tests still report per-file failures.
  static void SetUpTestSuite() {
    fs::remove_all(kGame);
    ok_ = content::GenerateScreenPictures(kGame);
  }
  static bool ok_;
};
bool ScreenPictures::ok_ = false;

TEST_F(ScreenPictures, GeneratorSucceeds) { EXPECT_TRUE(ok_); }

// Reads the raw header instead of going through ReadBmp: offset 18 holds the width, 22 the height,
// 28 the bits per pixel, 30 the compression and 10 the pixel-data offset.
TEST_F(ScreenPictures, EveryPictureIsAn24BitBottomUpBmpOfItsSize) {
  for (const Expected& e : kPictures) {
    const std::vector<uint8_t> b = ReadFile(std::string(kGame) + "/" + e.path);
    // 54 bytes is the 14-byte file header plus the 40-byte info header, the least that the reads
    // below need.
    ASSERT_GE(b.size(), 54u) << e.path;
    EXPECT_EQ(b[0], 'B') << e.path;
    EXPECT_EQ(b[1], 'M') << e.path;
    EXPECT_EQ(static_cast<int>(Le32(b, 18)), e.width) << e.path;
    EXPECT_EQ(static_cast<int>(Le32(b, 22)), e.height) << e.path;  // positive: bottom-up
    EXPECT_EQ(b[28] | (b[29] << 8), 24) << e.path;
    EXPECT_EQ(Le32(b, 30), 0u) << e.path;  // BI_RGB
    // Rows are padded to a multiple of four bytes. Width 36 gives 108 bytes with no pad, while
    // width 525 gives 1575, rounded up to 1576.
    const size_t stride = (static_cast<size_t>(e.width) * 3 + 3) / 4 * 4;
    // All padded rows must fit after the pixel offset. Extra trailing bytes are allowed.
    EXPECT_GE(b.size(), Le32(b, 10) + stride * static_cast<size_t>(e.height)) << e.path;
  }
}

TEST_F(ScreenPictures, KeyColourOnlyWhereTransparentAndNoNearGreens) {
  for (const Expected& e : kPictures) {
    const Canvas c = Load(e.path);
    // A wrong width ends the whole test here, since the key count below is compared with the
    // table's width times height.
    ASSERT_EQ(c.width(), e.width) << e.path;
    int keys = 0, near = 0;
    for (const content::Rgb& p : c.pixels()) {
      if (p == content::kKey) ++keys;
      if (content::IsNearKey(p)) ++near;
    }
    // No near-key colour may appear in any picture, whether it is opaque or keyed.
    EXPECT_EQ(near, 0) << e.path;
    const int total = e.width * e.height;
    if (e.kind == kOpaque) {
      EXPECT_EQ(keys, 0) << e.path;
    } else {
      EXPECT_GT(keys, 0) << e.path;
      EXPECT_LT(keys, total) << e.path;
    }
  }
}

TEST_F(ScreenPictures, TitlePicturesFitTheirPlaces) {
  // The logo rests at (10, 15) and must be at least 142 high; the girls and the corner picture
  // have upper bounds; the bars hold their label inside (63, 12)-(335, 71).
  EXPECT_GE(Load("Title/TitleLogo.bmp").height(), 142);
  EXPECT_LE(Load("Title/TitleKituen.bmp").width(), 215);
  for (const char* girl : {"Title/TitleGirl1.bmp", "Title/TitleGirl2.bmp"}) {
    const Canvas c = Load(girl);
    EXPECT_LE(c.width(), 536);
    EXPECT_LE(c.height(), 463);
  }
  // Girl 1 rests at x 213 (only her left 427 columns show), girl 2 at x -135.
  EXPECT_TRUE(HasInk(Load("Title/TitleGirl1.bmp"), 0, 0, 427, 463));
  EXPECT_TRUE(HasInk(Load("Title/TitleGirl2.bmp"), 135, 0, 536, 463));
  for (const char* bar : {"Title/TitleBar1.bmp", "Title/TitleBar2.bmp", "Title/TitleBar3.bmp",
                          "Title/TitleBar4.bmp"}) {
    const Canvas c = Load(bar);
    EXPECT_GE(c.width(), 335) << bar;
    EXPECT_GE(c.height(), 71) << bar;
    // The width and height checks above keep this half-open box inside the canvas, so column 335
    // and row 71 themselves are not tested.
    EXPECT_TRUE(HasInk(c, 63, 12, 335, 71)) << bar;
    // The centre of the label box: (63 + 335) / 2 = 199 and (12 + 71) / 2 = 41 after rounding
    // down.
    EXPECT_FALSE(IsKey(c, 199, 41)) << bar;  // the middle of the label plate
  }
  const Canvas frame = Load("Title/TitleBar.bmp");
  // The pixel loop below walks the table size of 400x83, not the canvases' own sizes. It stops at
  // the first mismatch, so one bad outline gives one failure.
  const Canvas white = Load("Title/TitleBarWhite.bmp");
  // The flash covers exactly the frame's outline.
  for (int y = 0; y < 83; ++y)
    for (int x = 0; x < 400; ++x) ASSERT_EQ(IsKey(frame, x, y), IsKey(white, x, y)) << x << "," << y;
  // the icon slots (x + 8, y + 8) and (x + 345, y + 8), 48x64, sit on the frame
  EXPECT_FALSE(IsKey(frame, 8 + 24, 8 + 32));
  // Each probe is the centre of a 48x64 slot, offset by half the width (24) and half the height
  // (32).
  EXPECT_FALSE(IsKey(frame, 345 + 24, 8 + 32));
}

// TitleStaff stacks eight captions, each 42 rows high, and 8 × 42 = 336 is the picture's height.
// Each caption needs ink before its shown width and nothing but key colour from there to column
// 415.
TEST_F(ScreenPictures, CaptionStripsFitTheirShownWidths) {
  const Canvas c = Load("Title/TitleStaff.bmp");
  // For caption 1, say, ink must appear in columns 0 to 327 and columns 328 to 414 must be all key
  // colour.
  const int shown[8] = {415, 328, 268, 357, 268, 415, 380, 345};
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(HasInk(c, 0, 42 * i, shown[i], 42 * i + 42)) << "caption " << i;
    EXPECT_TRUE(ColumnRangeAllKey(c, shown[i], 415, 42 * i, 42 * i + 42)) << "caption " << i;
  }
}

TEST_F(ScreenPictures, EndingTextHasFourLinesAndACaption) {
  const Canvas lines = Load("Ending/EndingText1.bmp");
  // Four 48-row bands, each needing some ink; 4 × 48 = 192 is the picture's height.
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(HasInk(lines, 0, 48 * j, 525, 48 * j + 48)) << "line " << j;
  const Canvas caption = Load("Ending/EndingText2.bmp");
  // These lower bounds keep the HasInk box below inside the caption canvas.
  EXPECT_GE(caption.width(), 240);
  EXPECT_GE(caption.height(), 24);
  EXPECT_TRUE(HasInk(caption, 0, 0, 240, 24));
}

TEST_F(ScreenPictures, StaffTickerIsOneScreenWide) {
  const Canvas c = Load("Stage/Staff.bmp");
  EXPECT_EQ(c.width(), 640);
  // The whole ticker must not be blank key colour.
  EXPECT_TRUE(HasInk(c, 0, 0, 640, c.height()));
}

TEST_F(ScreenPictures, WallpapersAreJpegsOfTheirSizes) {
  for (const auto& w : kWallpapers) {
    const std::vector<uint8_t> b = ReadFile(std::string(kGame) + "/" + w.path);
    // The standard libjpeg error manager ends the process on a fatal error. This size guard makes
    // an empty or truncated file fail with its name instead.
    ASSERT_GT(b.size(), 1000u) << w.path;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, b.data(), static_cast<unsigned long>(b.size()));
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK) << w.path;
    // Asking for RGB makes each output row width × 3 samples, which matches the size of row below.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    EXPECT_EQ(static_cast<int>(cinfo.output_width), w.width) << w.path;
    EXPECT_EQ(static_cast<int>(cinfo.output_height), w.height) << w.path;
    // decode every row, and check the picture is not one flat colour
    std::vector<JSAMPLE> row(static_cast<size_t>(cinfo.output_width) * 3);
    // lo and hi start inverted, so the first sample sets both.
    int lo = 255, hi = 0;
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&cinfo, rows, 1);
      for (JSAMPLE v : row) {
        lo = std::min(lo, static_cast<int>(v));
        hi = std::max(hi, static_cast<int>(v));
      }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // The spread is taken over all channels of all rows, so a flat or nearly flat picture fails.
    EXPECT_GT(hi - lo, 128) << w.path;
  }
}

// Regenerates into a second folder and compares every file byte for byte. Counting the files in
// kGame also catches a missing or extra file there.
TEST_F(ScreenPictures, SameBytesOnEveryRun) {
  const std::string again = "screens_game_again";
  fs::remove_all(again);
  ASSERT_TRUE(content::GenerateScreenPictures(again));
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kGame)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), kGame).generic_string();
    EXPECT_EQ(ReadFile(entry.path().string()), ReadFile(again + "/" + rel)) << rel;
    ++count;
  }
  EXPECT_EQ(count, std::size(kPictures) + std::size(kWallpapers));
}

// Checks the eight-byte PNG signature. The file must be longer than the signature alone.
bool IsPng(const std::string& path) {
  const std::vector<uint8_t> b = ReadFile(path);
  return b.size() > 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

// The tool's path comes from the VZ_CONTACTSHEET_EXE macro, and its standard output is discarded.
// Only the exit status and the six named sheets are checked.
TEST_F(ScreenPictures, ContactSheetCoversAGeneratedFolder) {
  const std::string out = "screens_contact";
  fs::remove_all(out);
  const std::string cmd = std::string(VZ_CONTACTSHEET_EXE) + " " + kGame + " " + out + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* sheet : {"start", "title", "stage_backs", "clear", "stage_sheets", "ending"})
    EXPECT_TRUE(IsPng(out + "/" + sheet + ".png")) << sheet;
}

// The new game folder holds nothing but the packed Ending.dat, so the ending sheet can only come
// from the archive.
TEST_F(ScreenPictures, ContactSheetReadsThePackedEnding) {
  // The build ships the ending as "Ending.dat" in place of its folder.
  const std::string game = "screens_packed";
  fs::remove_all(game);
  fs::create_directories(game);
  std::vector<pelkpack::Member> members;
  std::string err;
  ASSERT_TRUE(pelkpack::CollectFolder(std::string(kGame) + "/Ending", &members, &err)) << err;
  std::vector<uint8_t> archive;
  ASSERT_TRUE(pelkpack::BuildArchive(members, pelkpack::Format::Lumens, true, &archive, &err)) << err;
  ASSERT_TRUE(pelkpack::WriteHostFile(game + "/Ending.dat", archive, &err)) << err;
  const std::string out = "screens_packed_contact";
  fs::remove_all(out);
  const std::string cmd = std::string(VZ_CONTACTSHEET_EXE) + " " + game + " " + out + " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(IsPng(out + "/ending.png"));
}

// A plain test with no fixture, so it needs no generated folder. Only a nonzero exit status is
// required, and error output is discarded.
TEST(ContactSheet, RefusesAMissingFolder) {
  const std::string cmd = std::string(VZ_CONTACTSHEET_EXE) + " no_such_game_folder out_unused 2> /dev/null";
  EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
