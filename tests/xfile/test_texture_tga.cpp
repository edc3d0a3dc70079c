// The texture cache's TGA reader and the 3D helpers' math (no device needed).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "../graphics/test_bmploader_files.h"
#include "xfile/d3dtextr.h"
#include "xfile/d3dutil.h"

namespace {

using bmptest::MakeTga;

// Pixels R << 24 | G << 16 | B << 8 | A.
constexpr DWORD kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kWhite = 0xFFFFFFFF;

// One reader case: the bytes of a whole file, the HRESULT LoadTargaData must return, and on
// success the expected size and pixels, packed like kRed and the other colour constants.
struct TgaCase {
  const char* name;
  std::vector<uint8_t> file;
  HRESULT result;
  DWORD width, height;
  std::vector<DWORD> rgba;  // row by row from the top
};

// Builds the case table. Each failing case expects width and height 0 and no pixels, and the test
// checks this as an empty m_RGBAData.
std::vector<TgaCase> TgaCases() {
  // B, G, R (A) bytes.
  const std::vector<uint8_t> r24 = {0, 0, 255}, g24 = {0, 255, 0}, b24 = {255, 0, 0}, w24 = {255, 255, 255};
  // Joins byte pieces end to end, so pixel data can be written in file order as named colours.
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  std::vector<TgaCase> cases;
  // Bottom-up (the default): the first stored row is the picture's last.
  cases.push_back({"true_colour_bottom_up", MakeTga(2, 2, 2, 24, 0, cat({r24, g24, b24, w24}), "id!"), S_OK, 2, 2,
                   {kBlue, kWhite, kRed, kGreen}});
  // The 32-bit case stores each pixel as B, G, R, A, so the first pixel 0, 0, 255, 7 reads as
  // 0xFF000007. The 16 bytes hold four pixels, but the 2 x 1 picture takes only two, so the last
  // four bytes are never read. The descriptor 0x28 sets the TGA top-left origin bit, so the rows
  // are not flipped.
  cases.push_back({"true_colour_top_down_alpha", MakeTga(2, 2, 1, 32, 0x28, {0, 0, 255, 7, 0, 255, 0, 8, 255, 0, 0, 9, 1, 2, 3, 4}),
                   S_OK, 2, 1, {0xFF000007, 0x00FF0008}});
  // Run-length: a run of 3 red and a raw packet of one blue, across the row boundary.
  cases.push_back({"rle_across_rows", MakeTga(10, 2, 2, 24, 0x20, cat({{0x82}, r24, {0x00}, b24})), S_OK, 2, 2,
                   {kRed, kRed, kRed, kBlue}});
  // A run longer than the picture is cut at its end.
  cases.push_back({"rle_run_past_end", MakeTga(10, 2, 1, 32, 0x20, {0xFF, 1, 2, 3, 4}), S_OK, 2, 1, {0x03020104, 0x03020104}});
  // In a TGA packet header the high bit marks a run and the low seven bits hold the count minus
  // one: 0x82 above is a run of three, 0xFF a run of 128, and 0x02 here a raw packet of three
  // pixels. The 1 x 1 picture keeps only the first of these, red, and drops the rest without an
  // error.
  cases.push_back({"rle_raw_past_end", MakeTga(10, 1, 1, 24, 0, cat({{0x02}, r24, g24, b24})), S_OK, 1, 1, {kRed}});
  // Damaged or unsupported files.
  cases.push_back({"short_header", std::vector<uint8_t>(10, 0), E_FAIL, 0, 0, {}});
  // This case and the grey and 16-bit cases after it are expected to be refused even though their
  // headers and pixel bytes are complete.
  cases.push_back({"colour_mapped", MakeTga(1, 1, 1, 8, 0, {0}), E_FAIL, 0, 0, {}});
  cases.push_back({"grey", MakeTga(3, 1, 1, 8, 0, {0}), E_FAIL, 0, 0, {}});
  cases.push_back({"sixteen_bits", MakeTga(2, 1, 1, 16, 0, {0, 0}), E_FAIL, 0, 0, {}});
  // A picture with zero height fails; the reader does not return an empty image.
  cases.push_back({"zero_size", MakeTga(2, 0, 1, 24, 0, {}), E_FAIL, 0, 0, {}});
  // Only three of the four pixels are present, so the load fails and no partial picture is kept.
  cases.push_back({"truncated_pixels", MakeTga(2, 2, 2, 24, 0, cat({r24, g24, b24})), E_FAIL, 0, 0, {}});
  // 0x81 is a run of two pixels, but only two of the three colour bytes follow the header.
  cases.push_back({"truncated_run", MakeTga(10, 2, 1, 24, 0, {0x81, 0, 0}), E_FAIL, 0, 0, {}});
  // A raw packet of one pixel covers half of the 2 x 1 picture, and no further packet follows.
  cases.push_back({"missing_packet", MakeTga(10, 2, 1, 24, 0, cat({{0x00}, r24})), E_FAIL, 0, 0, {}});
  // Byte 0 of a TGA header is the length of the ID field. A length of 200 reaches past the end of
  // this small file, so the load must fail before any pixels are read.
  cases.push_back({"id_past_end", [] {
                     std::vector<uint8_t> v = MakeTga(2, 1, 1, 24, 0, {});
                     v[0] = 200;
                     return v;
                   }(),
                   E_FAIL, 0, 0, {}});
  return cases;
}

// Runs every case on a fresh CTextureEntry, and SCOPED_TRACE adds the case name to any failure.
// m_bHasAlpha is expected to be false for every case that succeeds, including the 32-bit ones.
TEST(TextureTga, ReadsTrueColourAndRunLength) {
  for (const TgaCase& c : TgaCases()) {
    SCOPED_TRACE(c.name);
    CTextureEntry entry("t.tga", 0, 0);
    EXPECT_EQ(c.result, entry.LoadTargaData(c.file.data(), c.file.size()));
    // On failure the test checks only that the pixel buffer is empty, because the expected width,
    // height and pixels are all zero or empty.
    if (c.result != S_OK) {
      EXPECT_TRUE(entry.m_RGBAData.empty());
      continue;
    }
    EXPECT_EQ(c.width, entry.m_dwWidth);
    EXPECT_EQ(c.height, entry.m_dwHeight);
    EXPECT_EQ(c.rgba, entry.m_RGBAData);
    EXPECT_FALSE(entry.m_bHasAlpha);
  }
}

// The file is written as Tex/a.tga but opened as .\Tex\a.tga. Success therefore shows that the
// reader resolves the path through the file layer and does not open it as given.
TEST(TextureTga, FileReaderGoesThroughTheFileLayer) {
  bmptest::ScratchFolder scratch;
  // A single 24-bit row of red then blue, so bottom-up order cannot change the expected pixels.
  bmptest::WriteFile("Tex/a.tga", MakeTga(2, 2, 1, 24, 0, {0, 0, 255, 255, 0, 0}));
  CTextureEntry entry("a.tga", 0, 0);
  EXPECT_EQ(S_OK, entry.LoadTargaFile(".\\Tex\\a.tga"));
  EXPECT_EQ((std::vector<DWORD>{kRed, kBlue}), entry.m_RGBAData);
  EXPECT_EQ(24u, entry.m_dwBPP);
  // A missing file and a null name both give E_FAIL.
  EXPECT_EQ(E_FAIL, entry.LoadTargaFile("none.tga"));
  EXPECT_EQ(E_FAIL, entry.LoadTargaFile(nullptr));
}

// ---------------------------------------------------------------------------------------------
// 3D helpers
// ---------------------------------------------------------------------------------------------
void ExpectMatrix(const D3DMATRIX& m, std::initializer_list<float> values) {
  // Reads the 16 floats of D3DMATRIX as one row-major array starting at _11. The failure message
  // names each element by row and column, so index 6 prints as 23.
  const float* p = &m._11;
  int i = 0;
  for (float v : values) {
    EXPECT_NEAR(v, p[i], 1e-5f) << "element " << i / 4 + 1 << i % 4 + 1;
    ++i;
  }
}

// Multiplies a row vector by the matrix with w taken as 1 and no divide, the convention in which
// row four holds the translation.
D3DVECTOR Transform(const D3DVECTOR& v, const D3DMATRIX& m) {
  return D3DVECTOR{v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                   v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43};
}

TEST(Texture3dHelpers, ViewMatrixLooksDownZ) {
  D3DMATRIX m;
  // The start-up view: eye (320, -240, -240) towards (320, -240, 0), up y.
  ASSERT_EQ(S_OK, SetViewMatrix(m, D3DVECTOR{320, -240, -240}, D3DVECTOR{320, -240, 0}, D3DVECTOR{0, 1, 0}));
  // With the view along +z and up along y, the rotation part is the identity and row four is minus
  // the eye: (-320, 240, 240).
  ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -320, 240, 240, 1});
  // Looking along +x from the origin: the world's x becomes depth, z points left.
  ASSERT_EQ(S_OK, SetViewMatrix(m, D3DVECTOR{0, 0, 0}, D3DVECTOR{5, 0, 0}, D3DVECTOR{0, 1, 0}));
  // View (1, 0, 0) and up (0, 1, 0) give a right axis of up × view = (0, 0, -1). So for the point
  // (2, 3, 4), x = -4, y = 3 and depth z = 2.
  const D3DVECTOR p = Transform(D3DVECTOR{2, 3, 4}, m);
  EXPECT_NEAR(-4.0f, p.x, 1e-5f);
  EXPECT_NEAR(3.0f, p.y, 1e-5f);
  EXPECT_NEAR(2.0f, p.z, 1e-5f);
}

// Each call still returns S_OK. The elements read back show which up vector was used, because the
// second column of the result holds the up axis and the third the view axis.
TEST(Texture3dHelpers, ViewMatrixUpFallbacks) {
  D3DMATRIX m;
  // Up parallel to the view (along y): falls back to (0, 1, 0), also parallel, then (0, 0, 1).
  ASSERT_EQ(S_OK, SetViewMatrix(m, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 2, 0}, D3DVECTOR{0, 3, 0}));
  EXPECT_NEAR(1.0f, m._32, 1e-5f);  // u = (0, 0, 1)
  EXPECT_NEAR(1.0f, m._23, 1e-5f);  // view = (0, 1, 0)
  // Up parallel to a view along z: (0, 1, 0) is taken.
  ASSERT_EQ(S_OK, SetViewMatrix(m, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 1}, D3DVECTOR{0, 0, 7}));
  EXPECT_NEAR(1.0f, m._22, 1e-5f);
  // Eye equal to target leaves no view direction, so SetViewMatrix returns E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, SetViewMatrix(m, D3DVECTOR{1, 1, 1}, D3DVECTOR{1, 1, 1}, D3DVECTOR{0, 1, 0}));
}

TEST(Texture3dHelpers, ProjectionAndRotations) {
  D3DMATRIX m;
  const float fov = 1.0f;
  ASSERT_EQ(S_OK, SetProjectionMatrix(m, fov, 0.75f, 1.0f, 101.0f));
  // q is far / (far - near) = 101 / 100. With near 1, row four's -q * near is just -q, and the 1
  // at _34 copies depth into w.
  const float cot = std::cos(fov / 2) / std::sin(fov / 2), q = 101.0f / 100.0f;
  ExpectMatrix(m, {0.75f * cot, 0, 0, 0, 0, cot, 0, 0, 0, 0, q, 1, 0, 0, -q, 0});
  // Near and far only 0.001 apart, and a field of view of 0.001, are both rejected with
  // E_INVALIDARG.
  EXPECT_EQ(E_INVALIDARG, SetProjectionMatrix(m, fov, 1, 5.0f, 5.001f));
  EXPECT_EQ(E_INVALIDARG, SetProjectionMatrix(m, 0.001f, 1, 1, 100));

  const float a = 0.3f, c = std::cos(a), s = std::sin(a);
  SetRotateXMatrix(m, a);
  // The sine at _23 and its negative at _32 turn y towards z for row vectors, the same convention
  // Transform uses.
  ExpectMatrix(m, {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
  SetRotateYMatrix(m, a);
  ExpectMatrix(m, {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
  SetRotateZMatrix(m, a);
  ExpectMatrix(m, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // About a single axis (any length) it equals the single-axis rotations.
  const struct {
    D3DVECTOR axis;
    void (*single)(D3DMATRIX&, FLOAT);
  } axes[] = {{{3, 0, 0}, SetRotateXMatrix}, {{0, 0.5f, 0}, SetRotateYMatrix}, {{0, 0, 2}, SetRotateZMatrix}};
  for (const auto& ax : axes) {
    D3DMATRIX expected, actual;
    ax.single(expected, a);
    SetAxisRotationMatrix(actual, ax.axis, a);
    const float* e = &expected._11;
    const float* g = &actual._11;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(e[i], g[i], 1e-5f) << i;
  }
  // About (1, 1, 1) by 120 degrees x goes to y.
  SetAxisRotationMatrix(m, D3DVECTOR{1, 1, 1}, 2.0943951f);
  // 2.0943951 radians is a third of a full turn; about the diagonal (1, 1, 1) this carries x to y,
  // y to z and z to x.
  const D3DVECTOR p = Transform(D3DVECTOR{1, 0, 0}, m);
  EXPECT_NEAR(0.0f, p.x, 1e-5f);
  EXPECT_NEAR(1.0f, p.y, 1e-5f);
  EXPECT_NEAR(0.0f, p.z, 1e-5f);
}

TEST(Texture3dHelpers, StructureInitialisers) {
  DDSURFACEDESC2 desc;
  // Filling with 0xCD first means the zero checks below, such as dwWidth, prove that
  // InitSurfaceDesc clears fields it does not set.
  std::memset(&desc, 0xCD, sizeof desc);
  InitSurfaceDesc(desc, DDSD_CAPS, DDSCAPS_TEXTURE);
  EXPECT_EQ(sizeof(DDSURFACEDESC2), desc.dwSize);
  EXPECT_EQ(static_cast<DWORD>(DDSD_CAPS), desc.dwFlags);
  EXPECT_EQ(static_cast<DWORD>(DDSCAPS_TEXTURE), desc.ddsCaps.dwCaps);
  EXPECT_EQ(sizeof(DDPIXELFORMAT), desc.ddpfPixelFormat.dwSize);
  EXPECT_EQ(0u, desc.dwWidth);

  D3DMATERIAL7 mat;
  // The red and green arguments go to both diffuse and ambient with alpha 1, while specular stays
  // 0.
  InitMaterial(mat, 0.5f, 0.25f, 1.0f);
  EXPECT_FLOAT_EQ(0.25f, mat.diffuse.g);
  EXPECT_FLOAT_EQ(1.0f, mat.diffuse.a);
  EXPECT_FLOAT_EQ(0.5f, mat.ambient.r);
  EXPECT_FLOAT_EQ(1.0f, mat.ambient.a);
  EXPECT_FLOAT_EQ(0.0f, mat.specular.r);

  D3DLIGHT7 light;
  // Position and direction both come from (0, 3, 4), and the direction is normalised by its length
  // 5 to (0, 0.6, 0.8). Diffuse and specular are white, ambient black, and the range is
  // sqrt(FLT_MAX).
  InitLight(light, D3DLIGHT_DIRECTIONAL, 0, 3, 4);
  EXPECT_EQ(D3DLIGHT_DIRECTIONAL, light.dltType);
  EXPECT_FLOAT_EQ(1.0f, light.dcvDiffuse.r);
  EXPECT_FLOAT_EQ(1.0f, light.dcvSpecular.b);
  EXPECT_FLOAT_EQ(0.0f, light.dcvAmbient.g);
  EXPECT_FLOAT_EQ(3.0f, light.dvPosition.y);
  EXPECT_FLOAT_EQ(0.6f, light.dvDirection.y);
  EXPECT_FLOAT_EQ(0.8f, light.dvDirection.z);
  EXPECT_FLOAT_EQ(std::sqrt(FLT_MAX), light.dvRange);
}

TEST(Texture3dHelpers, MediaPathAndDebugOutput) {
  EXPECT_STREQ("", GetSdkMediaPath());  // no registry key
  // DebugCapture collects the debug output text, so the exact formatting can be compared.
  bmptest::DebugCapture capture;
  // DebugOutHr returns the hr it was given and writes "file(line): message" followed by the code
  // in hex: 80004005 for E_FAIL.
  EXPECT_EQ(E_FAIL, DebugOutHr("d3d.cpp", 42, E_FAIL, "restore failed"));
  EXPECT_EQ("d3d.cpp(42): restore failed(hr=80004005)\n", capture.text());
  // For S_OK no code is appended, and a message that already ends in a newline does not get a
  // second one.
  DebugOutHr("x.cpp", 7, S_OK, "fine\n");
  EXPECT_EQ("d3d.cpp(42): restore failed(hr=80004005)\nx.cpp(7): fine\n", capture.text());
}

}  // namespace
