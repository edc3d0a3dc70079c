// Fuzz target of the texture cache's TGA reader (true colour and run-length).
#include <cstddef>
#include <cstdint>

#include "xfile/d3dtextr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CTextureEntry entry("fuzz.tga", 0, 0);
  if (SUCCEEDED(entry.LoadTargaData(data, size))) {
    volatile DWORD sum = 0;
    for (DWORD v : entry.m_RGBAData) sum = sum + v;
    (void)sum;
  }
  return 0;
}
