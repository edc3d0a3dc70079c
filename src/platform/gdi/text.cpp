// Text output on FreeType: TextOutA, GetTextExtentPoint32A and GetTextMetricsA.
//
// The Japanese face names map to Debian's IPA fonts, everything else to DejaVu Sans Mono. Glyphs
// are rendered monochrome (no anti-aliasing): text drawn onto a keyed background must leave only
// the text colour and the key, never a blend of the two. Strings are Shift-JIS (CP932) bytes,
// turned into Unicode with iconv; ASCII passes unchanged.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "gdi_objects.h"
#include "pixels.h"

namespace vz {
namespace {

const char kGothicPath[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char kPGothicPath[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
const char kMonoPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Bytes of a CP932 string as UTF-8 (or as UTF-32 code points); undecodable bytes become '?'.
std::string ConvertBytes(const char* to, const char* text, size_t length) {
  std::string out;
  if (length == 0) return out;
  iconv_t cd = iconv_open(to, "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  std::string input(text, length);
  char* in = &input[0];
  size_t inLeft = length;
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A damaged or cut sequence: show it as '?' and go on after its first byte.
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      const char* q = std::strcmp(to, "UTF-32LE") == 0 ? "?\0\0\0" : "?";
      out.append(q, std::strcmp(to, "UTF-32LE") == 0 ? 4 : 1);
    }
  }
  iconv_close(cd);
  return out;
}

std::u32string DecodeCp932(const char* text, size_t length) {
  const std::string bytes = ConvertBytes("UTF-32LE", text, length);
  std::u32string out;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    out.push_back(static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24));
  }
  return out;
}

// The font file for a face name given as UTF-8 or as Shift-JIS bytes.
const char* FontPathFor(const char* face) {
  const std::string raw(face);
  const std::string fromSjis = ConvertBytes("UTF-8", raw.data(), raw.size());
  for (const std::string& name : {raw, fromSjis}) {
    if (name == "ＭＳ ゴシック") return kGothicPath;
    if (name == "ＭＳ Ｐゴシック") return kPGothicPath;
  }
  return kMonoPath;
}

struct FreeType {
  std::mutex mutex;
  FT_Library library = nullptr;
  bool failed = false;
  std::map<std::string, FT_Face> faces;  // kept for the life of the program
};

FreeType& Fonts() {
  static FreeType* fonts = new FreeType;
  return *fonts;
}

// Called with the mutex held.
FT_Face FaceFor(const char* path) {
  FreeType& ft = Fonts();
  if (!ft.library && !ft.failed && FT_Init_FreeType(&ft.library) != 0) ft.failed = true;
  if (ft.failed) return nullptr;
  auto it = ft.faces.find(path);
  if (it != ft.faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(ft.library, path, 0, &face) != 0) face = nullptr;
  ft.faces[path] = face;  // a missing file is not retried
  return face;
}

// A face sized for a LOGFONT. A positive height is the cell height (ascent + descent as the
// font's Windows metrics give them), a negative one the character (em) height.
struct SizedFont {
  FT_Face face = nullptr;
  int cell = 0;
  int ascent = 0;
  int em = 0;
  bool bold = false;
  double angle = 0;  // escapement in radians, counter-clockwise
};

bool SizeFace(const char* path, const LOGFONTA& lf, SizedFont* out) {
  FT_Face face = FaceFor(path);
  if (!face) return false;
  int winAscent = face->ascender, winDescent = -face->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      winAscent = os2->usWinAscent;
      winDescent = os2->usWinDescent;
    }
  }
  const int units = winAscent + winDescent > 0 ? winAscent + winDescent : face->units_per_EM;
  double em;
  int cell;
  LONG height = lf.lfHeight;
  if (height == 0) height = 16;  // the default size of a font asked for with height 0
  if (height > 0) {
    cell = height;
    em = static_cast<double>(cell) * face->units_per_EM / units;
  } else {
    em = -static_cast<double>(height);
    cell = static_cast<int>(std::lround(em * units / face->units_per_EM));
  }
  if (em < 1 || em > 2048) return false;
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0) return false;
  out->face = face;
  out->cell = cell;
  out->ascent = static_cast<int>(std::lround(static_cast<double>(winAscent) * cell / units));
  out->em = static_cast<int>(std::lround(em));
  out->bold = lf.lfWeight >= FW_SEMIBOLD;
  out->angle = lf.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
  return true;
}

// A LOGFONT's face, and IPAGothic for the characters the face lacks (Japanese text in the
// system font, say), drawn on the face's baseline.
struct TextFont {
  SizedFont main;
  SizedFont fallback;
  bool hasFallback = false;
  const SizedFont& For(char32_t code) const {
    if (hasFallback && code >= 0x80 && FT_Get_Char_Index(main.face, code) == 0) return fallback;
    return main;
  }
};

bool SizeFont(const LOGFONTA& lf, TextFont* out) {
  const char* path = FontPathFor(lf.lfFaceName);
  if (!SizeFace(path, lf, &out->main)) return false;
  out->hasFallback = std::strcmp(path, kGothicPath) != 0 && SizeFace(kGothicPath, lf, &out->fallback);
  return true;
}

// Loads and renders one glyph (monochrome) in the current size and transform.
bool RenderGlyph(const SizedFont& font, char32_t code) {
  FT_Int32 flags = FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
  if (font.angle != 0 || font.bold) flags |= FT_LOAD_NO_BITMAP;  // outlines rotate and embolden
  if (FT_Load_Char(font.face, code, flags) != 0) return false;
  FT_GlyphSlot slot = font.face->glyph;
  if (font.bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
  return true;
}

void SetAngleOf(const SizedFont& font) {
  if (font.angle == 0) {
    FT_Set_Transform(font.face, nullptr, nullptr);
    return;
  }
  const double c = std::cos(font.angle), s = std::sin(font.angle);
  FT_Matrix m;
  m.xx = static_cast<FT_Fixed>(std::lround(c * 65536));
  m.xy = static_cast<FT_Fixed>(std::lround(-s * 65536));
  m.yx = static_cast<FT_Fixed>(std::lround(s * 65536));
  m.yy = static_cast<FT_Fixed>(std::lround(c * 65536));
  FT_Set_Transform(font.face, &m, nullptr);
}

void SetAngle(const TextFont& font) {
  SetAngleOf(font.main);
  if (font.hasFallback) SetAngleOf(font.fallback);
}

void ClearAngle(const TextFont& font) {
  FT_Set_Transform(font.main.face, nullptr, nullptr);
  if (font.hasFallback) FT_Set_Transform(font.fallback.face, nullptr, nullptr);
}

// The unrotated width of a string's cells.
int TextWidth(const TextFont& font, const std::u32string& text) {
  ClearAngle(font);
  FT_Pos width = 0;
  for (char32_t code : text) {
    SizedFont plain = font.For(code);
    plain.angle = 0;
    if (RenderGlyph(plain, code)) width += plain.face->glyph->advance.x;
  }
  return static_cast<int>((width + 32) >> 6);
}

std::shared_ptr<FontObject> DcFont(const DcObject& dc) {
  if (dc.fontRef) return dc.fontRef;
  return FindGdiObjectAs<FontObject>(GetStockObject(SYSTEM_FONT));
}

bool Visible(const DcObject& dc, const PixelView& view, int x, int y) {
  bool visible = false;
  ForEachVisibleRun(dc, view, y, x, x + 1, [&](int, int, int) { visible = true; });
  return visible;
}

}  // namespace
}  // namespace vz

using vz::DcObject;

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dc || c < 0 || (c > 0 && !lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto font = vz::DcFont(*dc);
  vz::PixelView view;
  if (!font || !vz::DcPixels(*dc, &view)) return FALSE;
  if (c == 0) return TRUE;
  const std::u32string text = vz::DecodeCp932(lpString, static_cast<size_t>(c));
  vz::FreeType& ft = vz::Fonts();
  std::lock_guard<std::mutex> lock(ft.mutex);
  vz::TextFont sized;
  if (!vz::SizeFont(font->logfont, &sized)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const double cs = std::cos(sized.main.angle), sn = std::sin(sized.main.angle);
  const uint32_t fore = vz::EncodeColor(view, {GetRValue(dc->textColor), GetGValue(dc->textColor),
                                               GetBValue(dc->textColor)});
  if (dc->bkMode == OPAQUE) {
    // The cells: the rectangle of width x cell height from (x, y), turned by the escapement.
    const int width = vz::TextWidth(sized, text);
    const uint32_t back =
        vz::EncodeColor(view, {GetRValue(dc->bkColor), GetGValue(dc->bkColor), GetBValue(dc->bkColor)});
    if (sized.main.angle == 0) {
      for (int row = 0; row < sized.main.cell; ++row)
        vz::ForEachVisibleRun(*dc, view, y + row, x, x + width, [&](int yy, int left, int right) {
          for (int xx = left; xx < right; ++xx) vz::WriteRaw(view, xx, yy, back);
        });
    } else {
      // Pixel centres inside the turned rectangle: along = direction of the text, down = cell.
      const double corners[4][2] = {{0, 0}, {width * cs, -width * sn}, {sized.main.cell * sn, sized.main.cell * cs},
                                    {width * cs + sized.main.cell * sn, -width * sn + sized.main.cell * cs}};
      double minX = 0, maxX = 0, minY = 0, maxY = 0;
      for (const auto& p : corners) {
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]);
        maxY = std::max(maxY, p[1]);
      }
      for (int py = static_cast<int>(std::floor(minY)); py <= static_cast<int>(std::ceil(maxY)); ++py)
        for (int px = static_cast<int>(std::floor(minX)); px <= static_cast<int>(std::ceil(maxX)); ++px) {
          const double fx = px + 0.5, fy = py + 0.5;
          const double along = fx * cs - fy * sn, down = fx * sn + fy * cs;
          if (along < 0 || along >= width || down < 0 || down >= sized.main.cell) continue;
          if (vz::Visible(*dc, view, x + px, y + py)) vz::WriteRaw(view, x + px, y + py, back);
        }
    }
  }
  vz::SetAngle(sized);
  // The baseline starts one ascent below (x, y), "below" turned with the text.
  const double originX = x + sized.main.ascent * sn, originY = y + sized.main.ascent * cs;
  FT_Vector pen = {0, 0};  // 26.6, y up
  for (char32_t code : text) {
    const vz::SizedFont& glyphFont = sized.For(code);
    if (!vz::RenderGlyph(glyphFont, code)) continue;
    FT_GlyphSlot slot = glyphFont.face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    const int left = static_cast<int>(std::lround(originX + pen.x / 64.0)) + slot->bitmap_left;
    const int top = static_cast<int>(std::lround(originY - pen.y / 64.0)) - slot->bitmap_top;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.buffer) {
      for (unsigned row = 0; row < bm.rows; ++row) {
        const unsigned char* bits = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        for (unsigned col = 0; col < bm.width; ++col) {
          if (!(bits[col >> 3] & (0x80u >> (col & 7)))) continue;
          const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
          if (vz::Visible(*dc, view, px, py)) vz::WriteRaw(view, px, py, fore);
        }
      }
    }
    pen.x += slot->advance.x;
    pen.y += slot->advance.y;
  }
  vz::ClearAngle(sized);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dc || !psizl || c < 0 || (c > 0 && !lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto font = vz::DcFont(*dc);
  if (!font) return FALSE;
  const std::u32string text = vz::DecodeCp932(lpString ? lpString : "", static_cast<size_t>(c));
  vz::FreeType& ft = vz::Fonts();
  std::lock_guard<std::mutex> lock(ft.mutex);
  vz::TextFont sized;
  if (!vz::SizeFont(font->logfont, &sized)) return FALSE;
  psizl->cx = vz::TextWidth(sized, text);
  psizl->cy = sized.main.cell;
  return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dc || !lptm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto font = vz::DcFont(*dc);
  if (!font) return FALSE;
  vz::FreeType& ft = vz::Fonts();
  std::lock_guard<std::mutex> lock(ft.mutex);
  vz::TextFont sized;
  if (!vz::SizeFont(font->logfont, &sized)) return FALSE;
  const LOGFONTA& lf = font->logfont;
  std::memset(lptm, 0, sizeof *lptm);
  const vz::SizedFont& m = sized.main;
  lptm->tmHeight = m.cell;
  lptm->tmAscent = m.ascent;
  lptm->tmDescent = m.cell - m.ascent;
  lptm->tmInternalLeading = m.cell > m.em ? m.cell - m.em : 0;
  lptm->tmAveCharWidth = vz::TextWidth(sized, U"x");
  lptm->tmMaxCharWidth = static_cast<LONG>((m.face->size->metrics.max_advance + 32) >> 6);
  lptm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  lptm->tmDigitizedAspectX = 96;
  lptm->tmDigitizedAspectY = 96;
  lptm->tmFirstChar = 0x20;
  lptm->tmLastChar = 0xFF;
  lptm->tmDefaultChar = '?';
  lptm->tmBreakChar = ' ';
  lptm->tmItalic = lf.lfItalic;
  lptm->tmUnderlined = lf.lfUnderline;
  lptm->tmStruckOut = lf.lfStrikeOut;
  // Pitch bit set means variable pitch, as in GDI; outline (2) and TrueType (4) fonts.
  lptm->tmPitchAndFamily =
      static_cast<BYTE>((FT_IS_FIXED_WIDTH(m.face) ? 0 : 1) | 2 | 4 | (lf.lfPitchAndFamily & 0xF0));
  lptm->tmCharSet = lf.lfCharSet;
  return TRUE;
}
