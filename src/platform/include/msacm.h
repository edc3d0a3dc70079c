// The Audio Compression Manager subset: MPEG audio (layer 3, and layers 1 and 2) to 16-bit PCM,
// decoded with libmpg123. Only the built-in decoder exists: driver handles must be null.
#pragma once

#include "mmsystem.h"
#include "win32.h"

// ---------------------------------------------------------------------------------------------
// MPEG source formats (packed as on Windows)
// ---------------------------------------------------------------------------------------------
#define WAVE_FORMAT_MPEG 0x0050
#define WAVE_FORMAT_MPEGLAYER3 0x0055

#define MPEGLAYER3_WFX_EXTRA_BYTES 12
#define MPEGLAYER3_ID_UNKNOWN 0
#define MPEGLAYER3_ID_MPEG 1
#define MPEGLAYER3_ID_CONSTANTFRAMESIZE 2
#define MPEGLAYER3_FLAG_PADDING_ISO 0x00000000
#define MPEGLAYER3_FLAG_PADDING_ON 0x00000001
#define MPEGLAYER3_FLAG_PADDING_OFF 0x00000002

#define ACM_MPEG_LAYER1 0x0001
#define ACM_MPEG_LAYER2 0x0002
#define ACM_MPEG_LAYER3 0x0004
#define ACM_MPEG_STEREO 0x0001
#define ACM_MPEG_JOINTSTEREO 0x0002
#define ACM_MPEG_DUALCHANNEL 0x0004
#define ACM_MPEG_SINGLECHANNEL 0x0008

#pragma pack(push, 1)
typedef struct mpeglayer3waveformat_tag {
  WAVEFORMATEX wfx;  // wFormatTag WAVE_FORMAT_MPEGLAYER3, cbSize 12
  WORD wID;
  DWORD fdwFlags;
  WORD nBlockSize;
  WORD nFramesPerBlock;
  WORD nCodecDelay;
} MPEGLAYER3WAVEFORMAT, *PMPEGLAYER3WAVEFORMAT, *LPMPEGLAYER3WAVEFORMAT;

typedef struct mpeg1waveformat_tag {
  WAVEFORMATEX wfx;  // wFormatTag WAVE_FORMAT_MPEG, cbSize 22
  WORD fwHeadLayer;
  DWORD dwHeadBitrate;
  WORD fwHeadMode;
  WORD fwHeadModeExt;
  WORD wHeadEmphasis;
  WORD fwHeadFlags;
  DWORD dwPTSLow;
  DWORD dwPTSHigh;
} MPEG1WAVEFORMAT, *PMPEG1WAVEFORMAT, *LPMPEG1WAVEFORMAT;
#pragma pack(pop)

static_assert(sizeof(MPEGLAYER3WAVEFORMAT) == 30, "MPEGLAYER3WAVEFORMAT is 30 bytes");
static_assert(sizeof(MPEG1WAVEFORMAT) == 40, "MPEG1WAVEFORMAT is 40 bytes");

// ---------------------------------------------------------------------------------------------
// Handles, results, flags
// ---------------------------------------------------------------------------------------------
VZ_DECLARE_HANDLE(HACMDRIVER);
VZ_DECLARE_HANDLE(HACMSTREAM);
typedef HACMSTREAM* LPHACMSTREAM;
typedef struct wavefilter_tag* LPWAVEFILTER;  // filters are not supported (must be null)

#define ACMERR_BASE 512
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_BUSY (ACMERR_BASE + 1)
#define ACMERR_UNPREPARED (ACMERR_BASE + 2)
#define ACMERR_CANCELED (ACMERR_BASE + 3)

// acmFormatSuggest: which fields of the destination are given (the rest are suggested)
#define ACM_FORMATSUGGESTF_WFORMATTAG 0x00010000
#define ACM_FORMATSUGGESTF_NCHANNELS 0x00020000
#define ACM_FORMATSUGGESTF_NSAMPLESPERSEC 0x00040000
#define ACM_FORMATSUGGESTF_WBITSPERSAMPLE 0x00080000
#define ACM_FORMATSUGGESTF_TYPEMASK 0x00FF0000

#define ACM_STREAMOPENF_QUERY 0x00000001
#define ACM_STREAMOPENF_ASYNC 0x00000002
#define ACM_STREAMOPENF_NONREALTIME 0x00000004

#define ACM_STREAMSIZEF_SOURCE 0x00000000
#define ACM_STREAMSIZEF_DESTINATION 0x00000001
#define ACM_STREAMSIZEF_QUERYMASK 0x0000000F

#define ACM_STREAMCONVERTF_BLOCKALIGN 0x00000004
#define ACM_STREAMCONVERTF_START 0x00000010
#define ACM_STREAMCONVERTF_END 0x00000020

#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000
#define ACMSTREAMHEADER_STATUSF_INQUEUE 0x00100000

// cbStruct: sizeof(ACMSTREAMHEADER), or 84 (the size the structure has in 32-bit programs).
#define VZ_ACMSTREAMHEADER_SIZE32 84
typedef struct tACMSTREAMHEADER {
  DWORD cbStruct;
  DWORD fdwStatus;
  DWORD_PTR dwUser;
  LPBYTE pbSrc;
  DWORD cbSrcLength;
  DWORD cbSrcLengthUsed;
  DWORD_PTR dwSrcUser;
  LPBYTE pbDst;
  DWORD cbDstLength;
  DWORD cbDstLengthUsed;
  DWORD_PTR dwDstUser;
  DWORD dwReservedDriver[10];
} ACMSTREAMHEADER, *PACMSTREAMHEADER, *LPACMSTREAMHEADER;

// ---------------------------------------------------------------------------------------------
// Functions (had must be null: the built-in MPEG decoder)
// ---------------------------------------------------------------------------------------------
// For an MPEG source: PCM with the source's rate and channels and 16 bits, except for the fields
// fdwSuggest says are given in pwfxDst (a given tag other than PCM, or 8 bits, is not possible).
MMRESULT acmFormatSuggest(HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst, DWORD cbwfxDst,
                          DWORD fdwSuggest);
// MPEG source to 16-bit PCM of the same rate and channels. ACM_STREAMOPENF_QUERY only checks.
MMRESULT acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                       LPWAVEFILTER pwfltr, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose);
// ACM_STREAMSIZEF_SOURCE: an upper bound of the PCM bytes that cbInput source bytes decode to
// (a conversion never yields more). ACM_STREAMSIZEF_DESTINATION: source bytes enough for cbInput
// PCM bytes at the highest bit rate.
MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, LPDWORD pdwOutputBytes, DWORD fdwSize);
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwPrepare);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwUnprepare);
// Decodes the source bytes (all of them are taken: cbSrcLengthUsed = cbSrcLength) into at most
// cbDstLength bytes; cbDstLengthUsed receives the count. Decoded sound that did not fit is handed
// out by the next conversion. Bytes before the first frame header are skipped.
MMRESULT acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert);
