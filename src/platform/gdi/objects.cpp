// The GDI object table, fonts and memory device contexts.
#include <cstring>
#include <mutex>

#include "gdi_objects.h"
#include "handle_table.h"

namespace vz {
namespace {

// The object table, and the stock fonts made on first use.
struct GdiTable {
  // Objects are held through shared_ptr, so a caller that got one from FindGdiObject keeps it
  // alive after its handle is removed; the DC's fontRef and bitmapRef rely on this.
  HandleTable<GdiObject> objects{0x40000};
  std::mutex mutex;  // guards the stock font slots
  // Null until GetStockObject first builds that font; nothing in this file clears them again.
  HGDIOBJ systemFont = nullptr;
  HGDIOBJ guiFont = nullptr;
};

GdiTable& Table() {
  // Allocated once and never deleted, so no destructor runs at exit and GDI calls made during
  // static destruction still find the table.
  static GdiTable* table = new GdiTable;
  return *table;
}

std::shared_ptr<FontObject> MakeFont(const LOGFONTA& logfont) {
  auto font = std::make_shared<FontObject>();
  font->logfont = logfont;
  // Forces a terminator into the last face-name byte, so a caller's unterminated lfFaceName can
  // never be read past the array as a string.
  font->logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
  return font;
}

}  // namespace

HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> object) {
  // The table takes ownership; the handle is the table's integer key reinterpreted as a pointer,
  // which FindGdiObject and RemoveGdiObject turn back into the key.
  return reinterpret_cast<HGDIOBJ>(Table().objects.Add(std::move(object)));
}

std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle) {
  return Table().objects.Find(reinterpret_cast<uintptr_t>(handle));
}

bool RemoveGdiObject(HGDIOBJ handle) {
  return Table().objects.Remove(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace vz

using vz::DcObject;
using vz::FontObject;

// ---------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------
HFONT CreateFontIndirectA(const LOGFONTA* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The font keeps its own LOGFONTA, so the caller's structure may be freed as soon as this
  // returns.
  return static_cast<HFONT>(vz::AddGdiObject(vz::MakeFont(*lplf)));
}

HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONTA lf;
  // Zeroing first clears every field not set below and leaves the face name empty when pszFaceName
  // is null.
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  // Each flag and enum value is cut to its low byte as LOGFONTA stores it; e.g. bItalic = 0x101 is
  // stored as 1.
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  if (pszFaceName) lstrcpynA(lf.lfFaceName, pszFaceName, LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

int GetObjectA(HGDIOBJ h, int c, LPVOID pv) {
  // Bitmaps are answered in full by GetBitmapObject; anything else must be a font, so regions and
  // DCs fail here as invalid handles.
  if (auto bitmap = vz::FindGdiObjectAs<vz::BitmapObject>(h)) return vz::GetBitmapObject(*bitmap, c, pv);
  auto font = vz::FindGdiObjectAs<FontObject>(h);
  if (!font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer is a size query: sizeof(LOGFONTA) comes back and nothing is copied.
  if (!pv) return static_cast<int>(sizeof(LOGFONTA));
  if (c <= 0) return 0;
  // Copies min(c, sizeof(LOGFONTA)) bytes, so a short buffer gets only the leading fields; e.g. c
  // = 4 copies just lfHeight and returns 4.
  const size_t n = static_cast<size_t>(c) < sizeof(LOGFONTA) ? static_cast<size_t>(c) : sizeof(LOGFONTA);
  std::memcpy(pv, &font->logfont, n);
  return static_cast<int>(n);
}

HGDIOBJ GetStockObject(int i) {
  vz::GdiTable& table = vz::Table();
  HGDIOBJ* slot;
  const char* face;
  {
    // The lock covers only the slot lookup; it is dropped before the font is built and added to
    // the table.
    std::lock_guard<std::mutex> lock(table.mutex);
    if (i == SYSTEM_FONT) {
      slot = &table.systemFont;
      face = "System";
    } else if (i == DEFAULT_GUI_FONT) {
      slot = &table.guiFont;
      face = "MS Shell Dlg";
    } else {
      // Only the two font stock objects exist here; any other index returns null.
      return nullptr;
    }
    if (*slot) return *slot;
  }
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  // Both stock fonts get the same metrics and differ only in face name.
  lf.lfHeight = 16;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  auto font = vz::MakeFont(lf);
  font->stock = true;
  HGDIOBJ handle = vz::AddGdiObject(font);
  // Re-checked under the lock because another thread may have filled the slot meanwhile; whichever
  // handle was stored first is the one every caller gets.
  std::lock_guard<std::mutex> lock(table.mutex);
  if (!*slot) *slot = handle;  // a racing first call keeps the first object
  return *slot;
}

BOOL DeleteObject(HGDIOBJ ho) {
  auto object = vz::FindGdiObject(ho);
  // A DC is never deleted here; it goes through DeleteDC or its owner.
  if (!object || std::dynamic_pointer_cast<DcObject>(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Stock objects report success but stay in the table, so their handles remain valid in every DC
  // using them.
  if (object->stock) return TRUE;
  if (auto bitmap = std::dynamic_pointer_cast<vz::BitmapObject>(object)) {
    if (bitmap->selectedIn) {  // deselect it first (or delete the DC)
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return vz::RemoveGdiObject(ho) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Device contexts
// ---------------------------------------------------------------------------------------------
HDC CreateCompatibleDC(HDC hdc) {
  // The hdc argument is not consulted: every memory DC starts with the stock system font and the
  // stock bitmap.
  auto dc = std::make_shared<DcObject>();
  dc->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  dc->fontRef = vz::FindGdiObjectAs<FontObject>(dc->font);
  dc->bitmap = vz::StockBitmap();
  dc->bitmapRef = vz::FindGdiObjectAs<vz::BitmapObject>(dc->bitmap);
  return static_cast<HDC>(vz::AddGdiObject(dc));
}

// Memory DCs only: the screen DC goes back with ReleaseDC, a surface's DC with the surface.
BOOL DeleteDC(HDC hdc) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dc || dc->surface || dc->desktop) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The selected bitmap is let go before the DC's handle leaves the table.
  vz::DetachDcBitmap(*dc);
  return vz::RemoveGdiObject(hdc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  auto object = vz::FindGdiObject(h);
  if (!dc || !object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (auto font = std::dynamic_pointer_cast<FontObject>(object)) {
    HGDIOBJ previous = dc->font;
    dc->font = static_cast<HFONT>(h);
    // No selectedIn bookkeeping for fonts: one font may sit in any number of DCs at once.
    dc->fontRef = font;
    return previous;
  }
  if (auto bitmap = std::dynamic_pointer_cast<vz::BitmapObject>(object)) {
    // Only memory DCs hold bitmaps, and a bitmap sits in one DC at a time.
    if (dc->surface || dc->desktop || (!bitmap->stock && bitmap->selectedIn && bitmap->selectedIn != hdc)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    HGDIOBJ previous = dc->bitmap;
    // The old bitmap is detached before the new one is recorded, so selecting the same bitmap
    // again into this DC passes and returns its own handle.
    vz::DetachDcBitmap(*dc);
    dc->bitmap = static_cast<HBITMAP>(h);
    dc->bitmapRef = bitmap;
    if (!bitmap->stock) bitmap->selectedIn = hdc;
    return previous;
  }
  if (auto region = std::dynamic_pointer_cast<vz::RegionObject>(object)) {
    dc->clip = std::make_shared<vz::Region>(region->region);  // the DC keeps its own copy
    // The region's kind number is returned as if it were a handle, not the previous clip object.
    return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(vz::RegionKind(*dc->clip)));
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dc) return nullptr;
  if (type == OBJ_FONT) return dc->font;
  if (type == OBJ_BITMAP) return dc->bitmap;
  // Only fonts and bitmaps are tracked per DC; other object types give null.
  return nullptr;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->textColor;
  dc->textColor = color;
  return previous;
}

COLORREF GetTextColor(HDC hdc) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF previous = dc->bkColor;
  dc->bkColor = color;
  return previous;
}

COLORREF GetBkColor(HDC hdc) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  return dc ? dc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  // A mode other than TRANSPARENT or OPAQUE returns 0 and leaves the DC unchanged.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

int GetBkMode(HDC hdc) {
  auto dc = vz::FindGdiObjectAs<DcObject>(hdc);
  return dc ? dc->bkMode : 0;
}
