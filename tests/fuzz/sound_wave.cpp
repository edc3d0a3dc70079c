// Fuzz target of the WAV reader: the input is written as a file, opened with CWaveReader::Open,
// and its whole data chunk is read in blocks of changing size, skipped once, and read again
// after a Reset.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz_input.h"
#include "sound/sound.h"

namespace {

// Reads until the data ends or a read fails; every count must stay within what was asked.
void ReadAll(CWaveReader& reader, bool skip) {
  std::vector<BYTE> block(4099);
  UINT size = 1;
  for (int reads = 0; reads < 100000; ++reads) {
    UINT got = 0;
    if (FAILED(reader.Read(size, skip ? nullptr : block.data(), &got))) return;
    if (got > size) __builtin_trap();
    if (got == 0) return;
    size = size * 3 % static_cast<UINT>(block.size()) + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzRun(nullptr);
  if (!WriteFuzzInput("fuzz_sound.wav", data, size)) return 0;

  CWaveReader reader;
  if (FAILED(reader.Open("fuzz_sound.wav"))) {
    if (reader.GetFormat() != nullptr) __builtin_trap();
    return 0;
  }
  const WAVEFORMATEX* wfx = reader.GetFormat();
  if (wfx == nullptr) __builtin_trap();
  // The format block holds cbSize extra bytes after its 18: touch the last one.
  if (wfx->cbSize > 0) {
    volatile BYTE last = reinterpret_cast<const BYTE*>(wfx)[18 + wfx->cbSize - 1];
    (void)last;
  }
  ReadAll(reader, false);
  if (SUCCEEDED(reader.Reset())) ReadAll(reader, true);
  if (SUCCEEDED(reader.Reset())) {
    reader.SeekMs(static_cast<int>(size % 5000));
    ReadAll(reader, false);
  }
  return 0;
}
