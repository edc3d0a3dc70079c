// Fuzz target of the MP3 parser: CMp3Stream::ParseAndOpen over the input (tags, the first frame
// header and the conversion set-up), then Close.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/Mp3Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so any read past the end of the input is caught.
  std::vector<BYTE> image(data, data + size);
  CMp3Stream mp3;
  const int result =
      mp3.ParseAndOpen(image.empty() ? nullptr : image.data(), static_cast<DWORD>(image.size()));
  if (result == 0 && (!mp3.IsOpen() || mp3.GetDstFormat() == nullptr || mp3.GetDstBytes() == 0))
    __builtin_trap();
  if (result != 0 && mp3.IsOpen()) __builtin_trap();
  mp3.Close();
  return 0;
}
