// Big sprites: the tile grid, drawing the tiles as one picture, the zero-sized tiles of pictures
// that are an exact multiple of the tile size, and the operations applied to every tile.
#include <vector>

#include "graphics/util_surface.h"
#include "graphics/BigSprite.h"
#include "test_sprite_support.h"

namespace {

using vztest::CapturedDebugText;
using vztest::Pixel565From555;

class BigSpriteTest : public vztest::SpriteFixture {};

// A picture whose every pixel differs from its neighbours and survives the 1-5-5-5 textures; it
// holds no pure green.
uint16_t Pattern(int x, int y) {
  return Pixel565From555(static_cast<uint32_t>(x & 31), static_cast<uint32_t>((y & 15) + ((x >> 5) & 15)),
                         static_cast<uint32_t>((y >> 4) & 31));
}

DWORD TileWidth(const CSprite* tile) {
  DWORD w = 0;
  tile->GetImageSize(&w, nullptr);
  return w;
}

DWORD TileHeight(const CSprite* tile) {
  DWORD h = 0;
  tile->GetImageSize(nullptr, &h);
  return h;
}

// The picture is cut into tiles of at most 256 pixels, row by row: columns 256, 256 and 128 wide
// and rows 256 and 128 high give indices 0..2 for the top row and 3..5 for the bottom row.
TEST_F(BigSpriteTest, PictureOf640x384IsCutIntoSixTilesAndDrawnWhole) {
  IDirectDrawSurface7* picture = MakePicture(640, 384, Pattern);
  ASSERT_NE(nullptr, picture);
  CBigSprite sprite;
  ASSERT_EQ(1, sprite.CreateFromSurface(Device(), picture, nullptr));
  DWORD w = 0, h = 0;
  sprite.GetSize(&w, &h);
  EXPECT_EQ(640u, w);
  EXPECT_EQ(384u, h);
  ASSERT_EQ(6u, sprite.GetTileCount());
  const DWORD widths[6] = {256, 256, 128, 256, 256, 128};
  const DWORD heights[6] = {256, 256, 256, 128, 128, 128};
  // Centres are in a y-up space with the whole picture centred on the origin. Column 1 spans x
  // -64..192, so its centre is 64. Row 1 spans y -64..-192, so its centre is -128.
  const float centreX[6] = {-192, 64, 256, -192, 64, 256};
  const float centreY[6] = {64, 64, 64, -128, -128, -128};
  for (size_t i = 0; i < 6; ++i) {
    const CSprite* tile = sprite.GetTile(i);
    ASSERT_NE(nullptr, tile->GetTexture()) << i;
    EXPECT_EQ(widths[i], TileWidth(tile)) << i;
    EXPECT_EQ(heights[i], TileHeight(tile)) << i;
    const D3DVERTEX* v = tile->GetVertices();
    // Vertices 0 and 2 are opposite corners of the tile's quad, so their midpoint is the tile
    // centre.
    EXPECT_FLOAT_EQ(centreX[i], (v[0].x + v[2].x) / 2) << i;
    EXPECT_FLOAT_EQ(centreY[i], (v[0].y + v[2].y) / 2) << i;
  }
  // Every tile is keyed by the first tile's first pixel.
  const DWORD first = sprite.GetTile(0)->GetFirstPixel();
  // A multi-tile sprite takes its key from the picture's first pixel. The single-tile case further
  // down uses green instead.
  for (size_t i = 0; i < 6; ++i) {
    DDCOLORKEY key = {};
    sprite.GetTile(i)->GetTexture()->GetColorKey(DDCKEY_SRCBLT, &key);
    EXPECT_EQ(first, key.dwColorSpaceLowValue) << i;
  }

  // Drawn centred on the screen (rows 48..431), without the colour key, it shows the picture.
  Clear(0xFF000000u);
  // The translation moves the origin-centred picture to the middle of the screen, with y flipped.
  // (480 - 384) / 2 = 48 rows of margin above and below.
  D3DMATRIX m;
  D3DXMatrixIdentity(&m);
  m._41 = 320.0f;
  m._42 = -240.0f;
  ASSERT_TRUE(BeginScene());
  ASSERT_EQ(1, sprite.Draw(Device(), &m, 1.0f, 0));
  ASSERT_TRUE(EndScene());
  int w2 = 0, h2 = 0;
  const std::vector<uint8_t> screen = vztest::SurfaceToRgb(Back(), &w2, &h2);
  // Both calls write into w2 and h2, so the width check applies to the source. Both buffers hold 3
  // bytes per pixel with the same 640-pixel stride.
  const std::vector<uint8_t> source = vztest::SurfaceToRgb(picture, &w2, &h2);
  ASSERT_EQ(640, w2);
  int mismatches = 0;
  for (int y = 0; y < 384; ++y) {
    for (int x = 0; x < 640; ++x) {
      const size_t s = (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
      // The screen row is shifted down by the 48-row margin.
      const size_t d = (static_cast<size_t>(y + 48) * 640 + static_cast<size_t>(x)) * 3;
      if (screen[d] != source[s] || screen[d + 1] != source[s + 1] || screen[d + 2] != source[s + 2]) {
        // Every mismatch is counted, but only the first four are reported, so a broken tile does
        // not flood the log.
        if (++mismatches < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(0, mismatches);
  // The rows just above and below the picture must still hold the cleared black.
  EXPECT_EQ(0u, Pixel565(320, 47));
  EXPECT_EQ(0u, Pixel565(320, 432));
  picture->Release();
}

TEST_F(BigSpriteTest, ATextWiderThanOneTileIsKeyedOnEveryTile) {
  // 19 letters of 16 pixels: a 300-pixel text sprite in two tiles, 256 and 44 wide.
  const char* text = "ABCDEFGHIJKLMNOPQRS";
  CBigSprite* sprite = CreateTextSprite(Device(), text, 19, 16, 20, 18, RGB(255, 255, 255), 1);
  ASSERT_NE(nullptr, sprite);
  DWORD w = 0, h = 0;
  sprite->GetSize(&w, &h);
  EXPECT_EQ(300u, w);
  ASSERT_EQ(2u, sprite->GetTileCount());
  Clear(0xFF000080u);
  D3DMATRIX m;
  D3DXMatrixIdentity(&m);
  m._41 = 320.0f;
  m._42 = -240.0f;
  ASSERT_TRUE(BeginScene());
  // The last argument 1 draws with the colour key, unlike the earlier test's 0.
  ASSERT_EQ(1, sprite->Draw(Device(), &m, 1.0f, 1));
  ASSERT_TRUE(EndScene());
  // Left of x 256 and right of it alike: the background where there is no glyph (never the
  // text surface's green), and glyphs in both parts.
  const int left = 320 - 150, top = 240 - static_cast<int>(h) / 2;
  int green = 0, lettersLeft = 0, lettersRight = 0;
  // The scan reaches two pixels past each edge, so key colour leaking at a tile border would also
  // be counted.
  for (int y = top - 2; y < top + static_cast<int>(h) + 2; ++y) {
    for (int x = left - 2; x < left + 302; ++x) {
      const vztest::Rgb p = PixelRgb(x, y);
      if (p.g > 200 && p.r < 60 && p.b < 60) ++green;
      // The cleared background has no red, so a red channel above 100 marks white glyph pixels.
      // Column left + 256 is the tile boundary.
      if (p.r > 100) ++(x < left + 256 ? lettersLeft : lettersRight);
    }
  }
  EXPECT_EQ(0, green);
  EXPECT_GT(lettersLeft, 100);
  // The right tile is only 44 wide, hence the lower threshold.
  EXPECT_GT(lettersRight, 20);
  delete sprite;
}

// With 512 by 256, the cut gives columns 256, 256 and 0 and rows 256 and 0. The 3 by 2 grid has
// six tiles, and only the first two hold pixels.
TEST_F(BigSpriteTest, ExactMultipleOfTheTileSizeGetsHarmlessZeroSizedTiles) {
  IDirectDrawSurface7* picture = MakePicture(512, 256, Pattern);
  CBigSprite sprite;
  ASSERT_EQ(1, sprite.CreateFromSurface(Device(), picture, nullptr));
  // Building the empty tiles logs nothing.
  EXPECT_EQ("", CapturedDebugText());
  // Rows 0 and 1 (the second of height 0), columns 0, 1 and 2 (the third of width 0).
  ASSERT_EQ(6u, sprite.GetTileCount());
  for (size_t i = 0; i < 6; ++i) {
    const bool real = i == 0 || i == 1;
    EXPECT_EQ(real, sprite.GetTile(i)->GetTexture() != nullptr) << i;
  }
  // Every operation goes over the empty tiles without harm.
  D3DMATERIAL7 material;
  // Each call must return 1 although four tiles have no texture.
  ASSERT_EQ(1, sprite.GetMaterial(&material));
  ASSERT_EQ(1, sprite.SetMaterial(&material));
  ASSERT_EQ(1, sprite.CopyToBuffer(Device()));
  ASSERT_EQ(1, sprite.ResetText());
  HDC dc = nullptr;
  ASSERT_EQ(DD_OK, picture->GetDC(&dc));
  ASSERT_EQ(1, sprite.CopyFromDC(dc));
  picture->ReleaseDC(dc);

  Clear(0xFF000000u);
  D3DMATRIX m;
  D3DXMatrixIdentity(&m);
  // Half of the picture size puts its top-left corner on the screen origin, so screen and picture
  // coordinates match.
  m._41 = 256.0f;
  m._42 = -128.0f;
  ASSERT_TRUE(BeginScene());
  ASSERT_EQ(1, sprite.Draw(Device(), &m, 1.0f, 0));
  ASSERT_TRUE(EndScene());
  // Pattern values survive the 1-5-5-5 textures, so the screen can be compared exactly on a sparse
  // 17 by 13 grid.
  for (int y = 0; y < 256; y += 17)
    for (int x = 0; x < 512; x += 13) ASSERT_EQ(Pattern(x, y), Pixel565(x, y)) << x << "," << y;
  // These points lie just past the right and bottom edges, which stay black.
  EXPECT_EQ(0u, Pixel565(512, 10));
  EXPECT_EQ(0u, Pixel565(10, 256));
  picture->Release();
}

// 100 by 30 fits in one tile. That tile is keyed by 1-5-5-5 pure green rather than by its first
// pixel, and it is centred at x 0.
TEST_F(BigSpriteTest, SmallPictureIsOneTileKeyedByGreen) {
  IDirectDrawSurface7* picture = MakePicture(100, 30, Pattern);
  CBigSprite sprite;
  ASSERT_EQ(1, sprite.CreateFromSurface(Device(), picture, nullptr));
  picture->Release();
  ASSERT_EQ(1u, sprite.GetTileCount());
  DDCOLORKEY key = {};
  sprite.GetTile(0)->GetTexture()->GetColorKey(DDCKEY_SRCBLT, &key);
  EXPECT_EQ(0x03E0u, key.dwColorSpaceLowValue);
  const D3DVERTEX* v = sprite.GetTile(0)->GetVertices();
  EXPECT_FLOAT_EQ(0.0f, (v[0].x + v[2].x) / 2);
}

TEST_F(BigSpriteTest, RectangleGivesTheSizeOfTheTiles) {
  IDirectDrawSurface7* picture = MakePicture(640, 384, Pattern);
  RECT rc = {0, 0, 300, 50};
  CBigSprite sprite;
  ASSERT_EQ(1, sprite.CreateFromSurface(Device(), picture, &rc));
  picture->Release();
  DWORD w = 0, h = 0;
  // Each output of GetSize may be null alone.
  sprite.GetSize(&w, nullptr);
  sprite.GetSize(nullptr, &h);
  EXPECT_EQ(300u, w);
  EXPECT_EQ(50u, h);
  // The 300 by 50 rectangle needs two columns (256 + 44) and one row.
  ASSERT_EQ(2u, sprite.GetTileCount());
  EXPECT_EQ(256u, TileWidth(sprite.GetTile(0)));
  EXPECT_EQ(44u, TileWidth(sprite.GetTile(1)));
  EXPECT_EQ(50u, TileHeight(sprite.GetTile(1)));
}

// The rectangle is 400 by 300, giving columns 256 and 144 and rows 256 and 44: four tiles.
TEST_F(BigSpriteTest, TilesComeFromTheRectanglesPlaceInTheSource) {
  IDirectDrawSurface7* picture = MakePicture(640, 384, Pattern);
  RECT rc = {100, 50, 500, 350};
  CBigSprite sprite;
  ASSERT_EQ(1, sprite.CreateFromSurface(Device(), picture, &rc));
  picture->Release();
  ASSERT_EQ(4u, sprite.GetTileCount());
  const int left[4] = {0, 256, 0, 256};
  const int top[4] = {0, 0, 256, 256};
  for (size_t i = 0; i < 4; ++i) {
    // Each tile's pixel (3,2) must come from the rectangle origin (100,50) plus the tile offset
    // plus (3,2).
    const uint32_t p565 = Pattern(100 + left[i] + 3, 50 + top[i] + 2);
    // 5-6-5 becomes 1-5-5-5: red moves from bits 11..15 to 10..14, green drops its low bit, and
    // blue stays. For example, 0xFFFF becomes 0x7FFF.
    const uint32_t want555 = ((p565 >> 11) << 10) | (((p565 >> 6) & 31) << 5) | (p565 & 31);
    EXPECT_EQ(want555, vztest::ReadSurfacePixel(sprite.GetTile(i)->GetTexture(), 3, 2) & 0x7FFFu) << i;
  }
}

TEST_F(BigSpriteTest, CopyFromDCFillsEveryTileFromItsPlaceInThePicture) {
  IDirectDrawSurface7* picture = MakePicture(640, 384, Pattern);
  CBigSprite sprite;
  ASSERT_EQ(1, sprite.CreateFromSurface(Device(), picture, nullptr));
  // Blanking the tiles first shows that CopyFromDC does the writing. Tile 5 confirms the fill
  // reached the last tile.
  ASSERT_EQ(1, sprite.Fill(0));
  EXPECT_EQ(0u, vztest::ReadSurfacePixel(sprite.GetTile(5)->GetTexture(), 3, 3));
  HDC dc = nullptr;
  ASSERT_EQ(DD_OK, picture->GetDC(&dc));
  ASSERT_EQ(1, sprite.CopyFromDC(dc));
  picture->ReleaseDC(dc);
  // These are the tile offsets in the picture for the 3 by 2 grid.
  const int left[6] = {0, 256, 512, 0, 256, 512};
  const int top[6] = {0, 0, 0, 256, 256, 256};
  for (size_t i = 0; i < 6; ++i) {
    IDirectDrawSurface7* texture = sprite.GetTile(i)->GetTexture();
    // The 31 and 29 steps sample each tile's interior up to its own size, so the 128-pixel edge
    // tiles are covered too.
    for (int y = 0; y < static_cast<int>(TileHeight(sprite.GetTile(i))); y += 31) {
      for (int x = 0; x < static_cast<int>(TileWidth(sprite.GetTile(i))); x += 29) {
        const uint32_t p565 = Pattern(left[i] + x, top[i] + y);
        const uint32_t want555 = ((p565 >> 11) << 10) | (((p565 >> 6) & 31) << 5) | (p565 & 31);
        ASSERT_EQ(want555, vztest::ReadSurfacePixel(texture, x, y) & 0x7FFFu) << "tile " << i << " at " << x << "," << y;
      }
    }
  }
  picture->Release();
}

TEST_F(BigSpriteTest, EmptyBigSpriteDoesNothing) {
  CBigSprite sprite;
  // With no tiles, each call returns 1 and does nothing. GetSize overwrites the 7 with 0.
  EXPECT_EQ(1, sprite.DrawText(0, 0, "A", 1, nullptr, RGB(255, 255, 255), 0, TRANSPARENT));
  D3DMATERIAL7 material = {};
  EXPECT_EQ(1, sprite.GetMaterial(&material));
  DWORD w = 7;
  sprite.GetSize(&w, nullptr);
  EXPECT_EQ(0u, w);
  D3DMATRIX m;
  D3DXMatrixIdentity(&m);
  EXPECT_EQ(1, sprite.Draw(Device(), &m, 1.0f, 1));
  // A null surface fails at its first call and logs the message below.
  EXPECT_EQ(0, sprite.CreateFromSurface(Device(), nullptr, nullptr));
  EXPECT_EQ("Fail to GetSurfaceDesc() at CBigSprite::CreateFromSurface()\n", CapturedDebugText());

  // Without a device there is no tile size: a failure, not a sprite without tiles.
  IDirectDrawSurface7* picture = MakePicture(300, 20, Pattern);
  // Clearing the capture makes the comparison below see only the second failure.
  CapturedDebugText().clear();
  EXPECT_EQ(0, sprite.CreateFromSurface(nullptr, picture, nullptr));
  EXPECT_EQ(0u, sprite.GetTileCount());
  EXPECT_EQ("Fail to GetCaps() at CSprite::GetMaxSize()\n", CapturedDebugText());
  picture->Release();
}

TEST_F(BigSpriteTest, TextGoesOnTheFirstTileAndResetsFromItsBuffer) {
  // Every pixel is 5-6-5 blue 0x001F, which also reads 0x001F in a 1-5-5-5 texture.
  IDirectDrawSurface7* picture = MakePicture(300, 50, [](int, int) { return static_cast<uint16_t>(0x001F); });
  CBigSprite sprite;
  ASSERT_EQ(1, sprite.CreateFromSurface(Device(), picture, nullptr));
  picture->Release();
  ASSERT_EQ(2u, sprite.GetTileCount());
  // CopyToBuffer saves the tiles before the text is drawn. ResetText restores from that copy, so
  // this order is required.
  ASSERT_EQ(1, sprite.CopyToBuffer(Device()));
  // With an opaque white background, pixel (1,1) is white whether a glyph covers it or not.
  ASSERT_EQ(1, sprite.DrawText(0, 0, "WWWW", 4, nullptr, RGB(255, 255, 255), RGB(255, 255, 255), OPAQUE));
  EXPECT_EQ(0x7FFFu, vztest::ReadSurfacePixel(sprite.GetTile(0)->GetTexture(), 1, 1) & 0x7FFFu);
  ASSERT_EQ(1, sprite.ResetText());
  EXPECT_EQ(0x001Fu, vztest::ReadSurfacePixel(sprite.GetTile(0)->GetTexture(), 1, 1) & 0x7FFFu);
}

}  // namespace

namespace {

// An 8-pixel checkerboard alternating white and 24-bit blue.
uint32_t Checks(int x, int y) { return ((x / 8 + y / 8) % 2) ? 0xFFFFFFu : 0x0000FFu; }

TEST_F(BigSpriteTest, CreateFromFileCutsTheBitmap) {
  vztest::WriteBmp("big.bmp", 300, 20, Checks);
  CBigSprite sprite;
  ASSERT_EQ(1, sprite.CreateFromFile(Device(), ".\\big.bmp", nullptr));
  ASSERT_EQ(2u, sprite.GetTileCount());
  // Tile 1 starts at x 256. Since (256 / 8 + 0) % 2 is 0, its first pixel is blue, which is 0x001F
  // in 1-5-5-5. OR-ing in 0x8000 ignores the top bit.
  EXPECT_EQ(0x801Fu, vztest::ReadSurfacePixel(sprite.GetTile(1)->GetTexture(), 0, 0) | 0x8000u);
  // A failed load also drops the tiles of the earlier successful one.
  EXPECT_EQ(0, sprite.CreateFromFile(Device(), ".\\missing.bmp", nullptr));
  EXPECT_EQ(0u, sprite.GetTileCount());
}

}  // namespace
