// The Windows multimedia subset for sound: wave formats and the RIFF file functions (mmio).
//
// mmio reads a RIFF image held in memory (fccIOProc FOURCC_MEM with pchBuffer/cchBuffer) or a
// file opened by name, which is read whole into memory. Either way the I/O buffer is the whole
// image: mmioGetInfo hands out pchNext .. pchEndRead over it, and mmioAdvance has nothing more
// to bring in once pchNext reaches pchEndRead. Every walk is bounds-checked: a truncated or damaged
// image fails with an error and is never read outside. Reading only: no write modes.
#pragma once

#include <cstdio>  // SEEK_SET, SEEK_CUR, SEEK_END for mmioSeek

#include "win32.h"

// ---------------------------------------------------------------------------------------------
// Wave formats (packed as on Windows: WAVEFORMATEX is 18 bytes)
// ---------------------------------------------------------------------------------------------
#define WAVE_FORMAT_PCM 1

#pragma pack(push, 1)
typedef struct waveformat_tag {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
} WAVEFORMAT, *LPWAVEFORMAT;

typedef struct pcmwaveformat_tag {
  WAVEFORMAT wf;
  WORD wBitsPerSample;
} PCMWAVEFORMAT, *LPPCMWAVEFORMAT;

typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;  // bytes of format-specific data that follow the structure
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

static_assert(sizeof(WAVEFORMAT) == 14, "WAVEFORMAT is 14 bytes");
static_assert(sizeof(PCMWAVEFORMAT) == 16, "PCMWAVEFORMAT is 16 bytes");
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

// ---------------------------------------------------------------------------------------------
// Result codes (MMRESULT and MMSYSERR_NOERROR come from win32.h)
// ---------------------------------------------------------------------------------------------
#define MMSYSERR_BASE 0
#define MMSYSERR_ERROR (MMSYSERR_BASE + 1)
#define MMSYSERR_BADDEVICEID (MMSYSERR_BASE + 2)
#define MMSYSERR_NOTENABLED (MMSYSERR_BASE + 3)
#define MMSYSERR_ALLOCATED (MMSYSERR_BASE + 4)
#define MMSYSERR_INVALHANDLE (MMSYSERR_BASE + 5)
#define MMSYSERR_NODRIVER (MMSYSERR_BASE + 6)
#define MMSYSERR_NOMEM (MMSYSERR_BASE + 7)
#define MMSYSERR_NOTSUPPORTED (MMSYSERR_BASE + 8)
#define MMSYSERR_BADERRNUM (MMSYSERR_BASE + 9)
#define MMSYSERR_INVALFLAG (MMSYSERR_BASE + 10)
#define MMSYSERR_INVALPARAM (MMSYSERR_BASE + 11)

#define MMIOERR_BASE 256
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTCLOSE (MMIOERR_BASE + 4)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CANNOTEXPAND (MMIOERR_BASE + 8)
#define MMIOERR_CHUNKNOTFOUND (MMIOERR_BASE + 9)
#define MMIOERR_UNBUFFERED (MMIOERR_BASE + 10)
#define MMIOERR_PATHNOTFOUND (MMIOERR_BASE + 11)
#define MMIOERR_ACCESSDENIED (MMIOERR_BASE + 12)
#define MMIOERR_SHARINGVIOLATION (MMIOERR_BASE + 13)
#define MMIOERR_NETWORKERROR (MMIOERR_BASE + 14)
#define MMIOERR_TOOMANYOPENFILES (MMIOERR_BASE + 15)
#define MMIOERR_INVALIDFILE (MMIOERR_BASE + 16)

// ---------------------------------------------------------------------------------------------
// RIFF file I/O
// ---------------------------------------------------------------------------------------------
typedef DWORD FOURCC;
typedef char* HPSTR;
VZ_DECLARE_HANDLE(HMMIO);
#ifndef VZ_HTASK_DEFINED
#define VZ_HTASK_DEFINED
VZ_DECLARE_HANDLE(HTASK);
#endif

#define mmioFOURCC(ch0, ch1, ch2, ch3)                                          \
  ((FOURCC)(BYTE)(ch0) | ((FOURCC)(BYTE)(ch1) << 8) | ((FOURCC)(BYTE)(ch2) << 16) | \
   ((FOURCC)(BYTE)(ch3) << 24))
#define FOURCC_RIFF mmioFOURCC('R', 'I', 'F', 'F')
#define FOURCC_LIST mmioFOURCC('L', 'I', 'S', 'T')
#define FOURCC_DOS mmioFOURCC('D', 'O', 'S', ' ')
#define FOURCC_MEM mmioFOURCC('M', 'E', 'M', ' ')

typedef LRESULT(CALLBACK* LPMMIOPROC)(LPSTR lpmmioinfo, UINT uMsg, LPARAM lParam1, LPARAM lParam2);

typedef struct _MMIOINFO {
  DWORD dwFlags;
  FOURCC fccIOProc;   // FOURCC_MEM: the image is pchBuffer/cchBuffer; 0 or FOURCC_DOS: a file
  LPMMIOPROC pIOProc;  // custom I/O procedures are not supported (must be null)
  UINT wErrorRet;      // mmioOpenA's error when it answers null
  HTASK htask;
  LONG cchBuffer;     // size of the I/O buffer (the whole image)
  HPSTR pchBuffer;    // start of the I/O buffer
  HPSTR pchNext;      // next byte to read
  HPSTR pchEndRead;   // one past the last byte that can be read
  HPSTR pchEndWrite;  // one past the last byte that can be written (== pchBuffer: reading only)
  LONG lBufOffset;    // file offset of pchBuffer (always 0)
  LONG lDiskOffset;   // file offset of the next byte after the buffer (the image size)
  DWORD adwInfo[3];
  DWORD dwReserved1;
  DWORD dwReserved2;
  HMMIO hmmio;
} MMIOINFO, *PMMIOINFO, *LPMMIOINFO;
typedef const MMIOINFO* LPCMMIOINFO;

typedef struct _MMCKINFO {
  FOURCC ckid;
  DWORD cksize;        // data bytes of the chunk (without the 8-byte header and the pad byte)
  FOURCC fccType;      // RIFF and LIST chunks: the form or list type
  DWORD dwDataOffset;  // file offset of the chunk's data (for RIFF/LIST: of the type)
  DWORD dwFlags;
} MMCKINFO, *PMMCKINFO, *LPMMCKINFO;
typedef const MMCKINFO* LPCMMCKINFO;

// mmioOpenA flags (only reading is supported)
#define MMIO_READ 0x00000000
#define MMIO_WRITE 0x00000001
#define MMIO_READWRITE 0x00000002
#define MMIO_COMPAT 0x00000000
#define MMIO_EXCLUSIVE 0x00000010
#define MMIO_DENYWRITE 0x00000020
#define MMIO_DENYREAD 0x00000030
#define MMIO_DENYNONE 0x00000040
#define MMIO_CREATE 0x00001000
#define MMIO_PARSE 0x00000100
#define MMIO_DELETE 0x00000200
#define MMIO_EXIST 0x00004000
#define MMIO_ALLOCBUF 0x00010000
#define MMIO_GETTEMP 0x00020000
#define MMIO_DIRTY 0x10000000

// mmioDescend flags
#define MMIO_FINDCHUNK 0x0010  // a chunk with the given ckid
#define MMIO_FINDRIFF 0x0020   // a "RIFF" chunk with the given fccType
#define MMIO_FINDLIST 0x0040   // a "LIST" chunk with the given fccType

// Opens a memory image (lpmmioinfo->fccIOProc FOURCC_MEM, pchBuffer and cchBuffer; the name is
// ignored and the memory must outlive the handle) or the named file (Windows path, read whole).
// Null on failure, with the reason in lpmmioinfo->wErrorRet when it is given.
HMMIO mmioOpenA(LPSTR pszFileName, LPMMIOINFO lpmmioinfo, DWORD fdwOpen);
#define mmioOpen mmioOpenA
MMRESULT mmioClose(HMMIO hmmio, UINT fuClose);
// Bytes read (0 at the end of the image), or -1 on an error.
LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch);
// New offset from the start, or -1 (positions outside the image are refused).
LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin);
// Finds the next chunk from the current position (inside lpckParent's data when it is given),
// skipping whole chunks with their pad byte, and leaves the position at its data (after the type
// of a RIFF/LIST chunk). MMIOERR_CHUNKNOTFOUND when the image or the parent ends first.
MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO lpck, LPCMMCKINFO lpckParent, UINT wFlags);
// Positions after the chunk's data and its pad byte (MMIOERR_CANNOTSEEK past the image's end).
MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO lpck, UINT wFlags);
MMRESULT mmioGetInfo(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT wFlags);
// Takes pchNext back as the position (it must lie in pchBuffer .. pchEndRead).
MMRESULT mmioSetInfo(HMMIO hmmio, LPCMMIOINFO lpmmioinfo, UINT wFlags);
// MMIO_READ: takes lpmmioinfo->pchNext as the position and hands out the bytes after it; at the
// end of the image the buffer it hands out is empty (pchNext == pchEndRead).
MMRESULT mmioAdvance(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT wFlags);
FOURCC mmioStringToFOURCCA(LPCSTR sz, UINT uFlags);
#define mmioStringToFOURCC mmioStringToFOURCCA
#define MMIO_TOUPPER 0x0010
