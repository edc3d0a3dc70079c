// Fuzz target of the BMP loader: any bytes as a BMP file (through the file layer's memory-block
// names), then the loaded picture's size and a copy of it through GDI.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gdi.h"
#include "graphics/BmpLoader.h"
#include "pack/pelkfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = MakeMemoryBlockName(data, size);
  int w = 0, h = 0;
  CBmpLoader::GetBmpFileSize(name.c_str(), &w, &h);
  CBmpLoader loader;
  if (loader.Load(name.c_str()) == 1) {
    loader.GetSize(&w, &h);
    HDC screen = GetDC(nullptr);
    if (screen) {
      HDC dc = CreateCompatibleDC(screen);
      void* bits = nullptr;
      BITMAPINFO bmi = {};
      bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      bmi.bmiHeader.biWidth = 8;
      bmi.bmiHeader.biHeight = -8;
      bmi.bmiHeader.biPlanes = 1;
      bmi.bmiHeader.biBitCount = 16;
      HBITMAP target = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (target) {
        SelectObject(dc, target);
        BitBlt(dc, 0, 0, 8, 8, &loader, 0, 0, SRCCOPY);
      }
      DeleteDC(dc);
      if (target) DeleteObject(target);
      ReleaseDC(nullptr, screen);
    }
  }
  ForgetMemoryBlock(data);
  return 0;
}
