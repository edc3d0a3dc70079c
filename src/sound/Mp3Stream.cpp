#include "sound/Mp3Stream.h"

#include <cstring>

namespace {

// Bit rates in kbit/s by index (0 is free format and 15 is not allowed; both are 0 here).
const int kBitRatesMpeg1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // layer 1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // layer 2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // layer 3
};
const int kBitRatesMpeg2[3][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},  // layer 1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // layer 2
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // layer 3
};
// Sampling rates by index (3 is reserved).
const int kSampleRatesMpeg1[4] = {44100, 48000, 32000, 0};
const int kSampleRatesMpeg2[4] = {22050, 24000, 16000, 0};

// The smallest file taken as an MPEG stream, and the size of an ID3v1 tag at the end.
const DWORD kMinFileBytes = 129;
const DWORD kId3v1Bytes = 128;
const DWORD kFrameHeaderBytes = 4;

}  // namespace

CMp3Stream::CMp3Stream()
    : m_pwfxSrc(nullptr),
      m_pSrc(nullptr),
      m_dwSrcBytes(0),
      m_has(nullptr),
      m_dwDstBytes(0),
      m_bOpen(0),
      m_dwFileBytes(0),
      m_pFile(nullptr) {
  std::memset(&m_wfxDst, 0, sizeof(m_wfxDst));
  std::memset(&m_ash, 0, sizeof(m_ash));
  std::memset(&m_mp3wfx, 0, sizeof(m_mp3wfx));
}

CMp3Stream::~CMp3Stream() {
  Close();
  // The image of LoadFile belongs to this object; nobody else could free it.
  FreeFile();
}

bool CMp3Stream::ReadFrameHeader(BYTE b1, BYTE b2, BYTE b3, Mp3FrameInfo* info) {
  const int layer = 4 - ((b1 >> 1) & 3);
  if (layer == 4) return false;  // reserved
  const bool mpeg1 = (b1 & 0x08) != 0;
  const int bitRateIndex = b2 >> 4;
  const int sampleRateIndex = (b2 >> 2) & 3;
  const int bitRate =
      mpeg1 ? kBitRatesMpeg1[layer - 1][bitRateIndex] : kBitRatesMpeg2[layer - 1][bitRateIndex];
  const int sampleRate =
      mpeg1 ? kSampleRatesMpeg1[sampleRateIndex] : kSampleRatesMpeg2[sampleRateIndex];
  // Free format (0), the forbidden index (15) and the reserved sampling rate give no usable
  // format: the block size and the byte rate would be divided by zero or be zero.
  if (bitRate == 0 || sampleRate == 0) return false;
  if (info != nullptr) {
    info->nLayer = layer;
    info->bMpeg1 = mpeg1 ? 1 : 0;
    info->nBitRateKbps = bitRate;
    info->nSamplesPerSec = sampleRate;
    info->nChannels = (b3 >> 6) == 3 ? 1 : 2;
  }
  return true;
}

int CMp3Stream::LoadFile(const char* fileName) {
  FreeFile();
  if (fileName == nullptr) return MP3_ERR_PARSE;

  HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return MP3_ERR_PARSE;

  const DWORD size = GetFileSize(file, nullptr);
  if (size == INVALID_FILE_SIZE) {
    CloseHandle(file);
    return MP3_ERR_PARSE;
  }
  // One byte more than the file, set to 0, so the image also ends as a text would.
  BYTE* image = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(size) + 1));
  if (image == nullptr) {
    CloseHandle(file);
    return MP3_ERR_PARSE;
  }
  DWORD got = 0;
  const BOOL read = ReadFile(file, image, size, &got, nullptr);
  CloseHandle(file);
  if (!read || got != size) {
    GlobalFree(image);
    return MP3_ERR_PARSE;
  }
  image[size] = 0;
  m_pFile = image;
  m_dwFileBytes = size;
  return ParseAndOpen(m_pFile, m_dwFileBytes);
}

int CMp3Stream::ParseAndOpen(const BYTE* data, DWORD size) {
  if (data == nullptr || size < kMinFileBytes) return MP3_ERR_PARSE;

  DWORD pos = 0;
  if (data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
    DWORD length = (static_cast<DWORD>(data[6] & 0x7F) << 21) |
                   (static_cast<DWORD>(data[7] & 0x7F) << 14) |
                   (static_cast<DWORD>(data[8] & 0x7F) << 7) | static_cast<DWORD>(data[9] & 0x7F);
    const bool footer = data[3] >= 4 && (data[5] & 0x10) != 0;
    length += footer ? 20 : 10;
    if (size <= length + kId3v1Bytes) return MP3_ERR_PARSE;
    pos = length;
  }

  // An ID3v1 tag at the end is no part of the stream.
  DWORD end = size;
  if (std::memcmp(data + size - kId3v1Bytes, "TAG", 3) == 0) end = size - kId3v1Bytes;
  // The frame header must lie whole before the end, with at least one byte of frame after it.
  if (pos >= end || end - pos <= kFrameHeaderBytes) return MP3_ERR_PARSE;

  if (data[pos] != 0xFF) return MP3_ERR_PARSE;
  Mp3FrameInfo info;
  if (!ReadFrameHeader(data[pos + 1], data[pos + 2], data[pos + 3], &info)) return MP3_ERR_PARSE;

  std::memset(&m_mp3wfx, 0, sizeof(m_mp3wfx));
  m_mp3wfx.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  m_mp3wfx.wfx.nChannels = static_cast<WORD>(info.nChannels);
  m_mp3wfx.wfx.nSamplesPerSec = static_cast<DWORD>(info.nSamplesPerSec);
  m_mp3wfx.wfx.nAvgBytesPerSec = static_cast<DWORD>(info.nBitRateKbps) * 1000 / 8;
  m_mp3wfx.wfx.nBlockAlign = 1;
  m_mp3wfx.wfx.wBitsPerSample = 0;
  m_mp3wfx.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  m_mp3wfx.wID = MPEGLAYER3_ID_MPEG;
  m_mp3wfx.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
  m_mp3wfx.nBlockSize = static_cast<WORD>(static_cast<DWORD>(info.nBitRateKbps) * 144000 /
                                          static_cast<DWORD>(info.nSamplesPerSec));
  m_mp3wfx.nFramesPerBlock = 1;
  m_mp3wfx.nCodecDelay = 1393;

  // The decoder is handed the stream from the first frame's sync byte: it needs that frame's
  // header to decode the frame.
  return Open(&m_mp3wfx.wfx, data + pos, end - pos);
}

int CMp3Stream::Open(WAVEFORMATEX* pwfxSrc, const BYTE* data, DWORD size) {
  Close();
  m_pwfxSrc = pwfxSrc;
  m_pSrc = data;
  m_dwSrcBytes = size;
  std::memset(&m_wfxDst, 0, sizeof(m_wfxDst));
  std::memset(&m_ash, 0, sizeof(m_ash));
  m_wfxDst.wFormatTag = WAVE_FORMAT_PCM;

  if (acmFormatSuggest(nullptr, pwfxSrc, &m_wfxDst, sizeof(m_wfxDst),
                       ACM_FORMATSUGGESTF_WFORMATTAG) != 0)
    return MP3_ERR_FORMAT_SUGGEST;
  if (acmStreamOpen(&m_has, nullptr, pwfxSrc, &m_wfxDst, nullptr, 0, 0,
                    ACM_STREAMOPENF_NONREALTIME) != 0)
    return MP3_ERR_STREAM_OPEN;
  m_dwDstBytes = 0;
  if (acmStreamSize(m_has, m_dwSrcBytes, &m_dwDstBytes, ACM_STREAMSIZEF_SOURCE) != 0) {
    acmStreamClose(m_has, 0);
    m_has = nullptr;
    return MP3_ERR_STREAM_SIZE;
  }
  if (m_dwDstBytes == 0) {
    acmStreamClose(m_has, 0);
    m_has = nullptr;
    return MP3_ERR_EMPTY;
  }
  m_bOpen = 1;
  return MP3_OK;
}

int CMp3Stream::Convert(BYTE* dest) {
  if (!m_bOpen) return MP3_CONVERT_NOT_OPEN;
  // A header prepared by an earlier conversion is given back first, so the object converts again.
  if (m_ash.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)
    acmStreamUnprepareHeader(m_has, &m_ash, 0);
  std::memset(&m_ash, 0, sizeof(m_ash));
  m_ash.cbStruct = sizeof(ACMSTREAMHEADER);
  m_ash.pbSrc = const_cast<BYTE*>(m_pSrc);
  m_ash.cbSrcLength = m_dwSrcBytes;
  m_ash.pbDst = dest;
  m_ash.cbDstLength = m_dwDstBytes;
  if (acmStreamPrepareHeader(m_has, &m_ash, 0) != 0) return MP3_CONVERT_PREPARE;
  if (acmStreamConvert(m_has, &m_ash, 0) != 0) return MP3_CONVERT_FAILED;
  return MP3_CONVERT_OK;
}

void CMp3Stream::Close() {
  if (!m_bOpen) return;
  m_bOpen = 0;
  if (m_ash.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)
    acmStreamUnprepareHeader(m_has, &m_ash, 0);
  acmStreamClose(m_has, 0);
  m_has = nullptr;
}

void CMp3Stream::FreeFile() {
  if (m_pFile == nullptr) return;
  // A conversion reading from the image must not outlive it.
  if (m_bOpen && m_pSrc >= m_pFile && m_pSrc <= m_pFile + m_dwFileBytes) Close();
  GlobalFree(m_pFile);
  m_pFile = nullptr;
  m_dwFileBytes = 0;
}
