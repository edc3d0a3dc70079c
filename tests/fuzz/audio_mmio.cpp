// Fuzz target of the RIFF reader (mmio): any image, opened in memory of exactly its size, is walked
// as a WAV reader walks it (RIFF, "fmt " with its extra bytes, then "data" through the I/O
// buffer), and every chunk of the RIFF is visited with descent and ascent.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "mmsystem.h"

namespace {

// Reads the data chunk the way the game's reader does: byte by byte from pchNext, advancing the
// buffer whenever it is used up.
void ReadData(HMMIO h, DWORD size) {
  MMIOINFO info{};
  if (mmioGetInfo(h, &info, 0) != MMSYSERR_NOERROR) return;
  volatile unsigned sum = 0;
  for (DWORD i = 0; i < size; ++i) {
    if (info.pchNext == info.pchEndRead) {
      if (mmioAdvance(h, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead) break;
    }
    sum = sum + static_cast<unsigned char>(*info.pchNext++);
  }
  mmioSetInfo(h, &info, 0);
}

void WalkWave(HMMIO h) {
  MMCKINFO riff{};
  if (mmioDescend(h, &riff, nullptr, 0) != MMSYSERR_NOERROR) return;
  MMCKINFO fmt{};
  fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) {
    WAVEFORMATEX format{};
    if (mmioRead(h, reinterpret_cast<HPSTR>(&format), 16) == 16 && format.wFormatTag != WAVE_FORMAT_PCM) {
      WORD extra = 0;
      if (mmioRead(h, reinterpret_cast<HPSTR>(&extra), 2) == 2) {
        std::unique_ptr<char[]> bytes(new char[extra + 1]);
        mmioRead(h, bytes.get(), extra);
      }
    }
    mmioAscend(h, &fmt, 0);
  }
  if (mmioSeek(h, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET) >= 0) {
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(h, &data, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) ReadData(h, data.cksize);
  }
  // Every chunk of the RIFF in turn, and one level into lists.
  if (mmioSeek(h, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET) < 0) return;
  MMCKINFO chunk{};
  for (int i = 0; i < 64 && mmioDescend(h, &chunk, &riff, 0) == MMSYSERR_NOERROR; ++i) {
    if (chunk.ckid == FOURCC_LIST) {
      MMCKINFO inner{};
      if (mmioDescend(h, &inner, &chunk, 0) == MMSYSERR_NOERROR) mmioAscend(h, &inner, 0);
    }
    char head[8];
    mmioRead(h, head, sizeof(head));
    if (mmioAscend(h, &chunk, 0) != MMSYSERR_NOERROR) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  // A copy of exactly the input's size, so that any read past the image is caught.
  std::unique_ptr<char[]> image(new char[size ? size : 1]);
  if (size) std::memcpy(image.get(), data, size);
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = size ? image.get() : nullptr;
  info.cchBuffer = static_cast<LONG>(size);
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ | MMIO_ALLOCBUF);
  if (!h) return 0;
  WalkWave(h);
  mmioClose(h, 0);
  return 0;
}
