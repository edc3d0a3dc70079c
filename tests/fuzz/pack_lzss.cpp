// Fuzzes LZSS: the first four bytes give the unpacked size, the rest is a packed stream that
// Decode must never read past; then the input is packed with Encode and must come back whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pack/pelklzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CLzss* lzss = new CLzss;
  if (size >= 4) {
    uint32_t outSize = 0;
    std::memcpy(&outSize, data, 4);
    outSize %= 1u << 20;
    const size_t packedSize = size - 4;
    std::unique_ptr<BYTE[]> packed(new BYTE[packedSize ? packedSize : 1]);
    if (packedSize) std::memcpy(packed.get(), data + 4, packedSize);
    BYTE* out = nullptr;
    const int code = lzss->Decode(packed.get(), static_cast<DWORD>(packedSize), &out, outSize, true);
    if (code == LZSS_OK) {
      if (!out) std::abort();
      delete[] out;
    } else if (out) {
      std::abort();
    }
  }

  if (size <= 1 << 16) {
    BYTE* packed = nullptr;
    DWORD packedSize = 0;
    if (lzss->Encode(data, &packed, static_cast<DWORD>(size), &packedSize, true) == 0) {
      if (!packed || packedSize >= size - 8) std::abort();
      std::vector<BYTE> copy(packed, packed + packedSize);
      delete[] packed;
      std::vector<BYTE> back(size);
      BYTE* dest = back.data();
      if (lzss->Decode(copy.data(), packedSize, &dest, static_cast<DWORD>(size), false) != LZSS_OK) std::abort();
      if (std::memcmp(back.data(), data, size) != 0) std::abort();
    } else if (packed) {
      std::abort();
    }
  }
  return 0;
}
