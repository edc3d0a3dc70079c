// MPEG audio to PCM through the Audio Compression Manager. A whole MPEG file (normally layer 3) is
// taken as one image; the first frame header gives the source format, and one conversion turns the
// whole stream into 16-bit PCM in the format ACM suggests. Every wave reader carries one of these,
// but the game itself plays only WAV files.
#pragma once

#include "msacm.h"
#include "win32.h"

// Results of ParseAndOpen, Open and LoadFile.
enum {
  MP3_OK = 0,
  MP3_ERR_PARSE = 1,           // LoadFile: cannot read the file; ParseAndOpen: not an MPEG stream
  MP3_ERR_FORMAT_SUGGEST = 1,  // Open: acmFormatSuggest failed
  MP3_ERR_STREAM_OPEN = 2,     // Open: acmStreamOpen failed
  MP3_ERR_STREAM_SIZE = 3,     // Open: acmStreamSize failed
  MP3_ERR_EMPTY = 4,           // Open: the conversion would yield no PCM
};

// Results of Convert.
enum {
  MP3_CONVERT_OK = 0,
  MP3_CONVERT_NOT_OPEN = 1,
  MP3_CONVERT_PREPARE = 2,
  MP3_CONVERT_FAILED = 3,
};

// The values of one MPEG audio frame header, as ParseAndOpen reads them.
struct Mp3FrameInfo {
  int nLayer;          // 1, 2 or 3
  int bMpeg1;          // 1 for MPEG-1, 0 for MPEG-2 and 2.5 (which share the MPEG-2 tables)
  int nBitRateKbps;    // kbit/s
  int nSamplesPerSec;  // Hz
  int nChannels;       // 1 (mono) or 2
};

class CMp3Stream {
 public:
  CMp3Stream();
  virtual ~CMp3Stream();
  CMp3Stream(const CMp3Stream&) = delete;
  CMp3Stream& operator=(const CMp3Stream&) = delete;

  // Reads the named file whole into an image of its own and opens a conversion over it.
  int LoadFile(const char* fileName);
  // Reads the tags and the first frame header of an MPEG file image and opens a conversion over
  // its frames. The image must outlive the open stream.
  int ParseAndOpen(const BYTE* data, DWORD size);
  // Opens a conversion of size bytes at data from the source format into PCM.
  int Open(WAVEFORMATEX* pwfxSrc, const BYTE* data, DWORD size);
  // Converts the whole source in one call; dest must hold GetDstBytes() bytes.
  int Convert(BYTE* dest);

  WAVEFORMATEX* GetDstFormat() { return m_bOpen ? &m_wfxDst : nullptr; }
  DWORD GetDstBytes() const { return m_bOpen ? m_dwDstBytes : 0; }
  bool IsOpen() const { return m_bOpen != 0; }
  // PCM bytes the last Convert wrote.
  DWORD GetConvertedBytes() const { return m_ash.cbDstLengthUsed; }
  // The source format built from the first frame header by the last ParseAndOpen.
  const MPEGLAYER3WAVEFORMAT& GetSourceFormat() const { return m_mp3wfx; }
  void Close();
  // Frees the image read by LoadFile (closing a conversion that reads from it first).
  void FreeFile();

  // Decodes the three bytes after a frame's sync byte. False for a reserved layer, a free-format
  // or bad bit-rate index, or a reserved sampling-rate index.
  static bool ReadFrameHeader(BYTE b1, BYTE b2, BYTE b3, Mp3FrameInfo* info);

 protected:
  WAVEFORMATEX* m_pwfxSrc;
  const BYTE* m_pSrc;
  DWORD m_dwSrcBytes;
  WAVEFORMATEX m_wfxDst;
  HACMSTREAM m_has;
  ACMSTREAMHEADER m_ash;
  DWORD m_dwDstBytes;
  MPEGLAYER3WAVEFORMAT m_mp3wfx;
  BYTE m_bOpen;
  DWORD m_dwFileBytes;
  BYTE* m_pFile;
};
