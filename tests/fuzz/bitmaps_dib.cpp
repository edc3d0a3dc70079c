// Fuzz target of the DIB loader: any bytes as a 24-bit BMP at the depth the first byte picks, then
// the image operations over what was loaded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/diblib.h"
#include "pack/pelkfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int depths[3] = {16, 24, 32};
  SetDibBitDepth(depths[data[0] % 3]);
  const int sectionMode = (data[0] >> 2) & 1;
  const std::string name = MakeMemoryBlockName(data + 1, size - 1);
  CDib dib;
  if (dib.Load(name.c_str(), sectionMode) == 1) {
    CDib canvas;
    if (canvas.Create(7, 5, 0) == 1) {
      dib.SetColorKeyFromFirstPixel();
      canvas.Blt(-2, 1, &dib, nullptr, 1);
      canvas.BlendBlt(1, -1, &dib, nullptr, data[0], 0);
      canvas.TileBlt(&dib, data[0] & 7, data[0] >> 5);
      dib.Sepia(50, 0);
      dib.Negative();
      dib.Brighten(3);
    }
  }
  ForgetMemoryBlock(data + 1);
  SetDibBitDepth(16);
  return 0;
}
