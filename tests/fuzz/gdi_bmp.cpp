// Fuzzes BMP files through LoadImageA: any bytes must load as a well-formed bitmap or fail cleanly,
// and a loaded bitmap must draw (BitBlt, StretchDIBits from its memory) without leaving it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_input.h"
#include "gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "fuzz_" + std::to_string(getpid()) + ".bmp";
  if (!WriteFuzzInput(path.c_str(), data, size)) return 0;
  static HDC screen = GetDC(nullptr);
  static HDC target = CreateCompatibleDC(screen);
  static HBITMAP canvas = [] {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -64, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(target, b);
    return b;
  }();
  (void)canvas;
  for (UINT flags : {static_cast<UINT>(LR_LOADFROMFILE | LR_CREATEDIBSECTION), static_cast<UINT>(LR_LOADFROMFILE)}) {
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags));
    if (!bitmap) continue;
    DIBSECTION ds;
    const int got = GetObjectA(bitmap, sizeof ds, &ds);
    if (got != static_cast<int>(sizeof ds) && got != static_cast<int>(sizeof(BITMAP))) __builtin_trap();
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(target, -3, -3, 70, 70, dc, 1, 1, SRCCOPY);
    BitBlt(screen, 0, 0, ds.dsBm.bmWidth, ds.dsBm.bmHeight, dc, 0, 0, SRCCOPY);
    if (got == static_cast<int>(sizeof ds) && ds.dsBm.bmBits && ds.dsBmih.biBitCount > 8) {
      // The header as loaded describes the memory exactly (no colour table needed above 8 bits).
      struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
      } info{ds.dsBmih, {ds.dsBitfields[0], ds.dsBitfields[1], ds.dsBitfields[2]}};
      StretchDIBits(target, 0, 0, 50, 40, 0, 0, ds.dsBm.bmWidth, ds.dsBm.bmHeight, ds.dsBm.bmBits,
                    reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!DeleteObject(bitmap)) __builtin_trap();
  }
  std::remove(path.c_str());
  return 0;
}
