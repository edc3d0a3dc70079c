// DirectSound 7: the device, its primary buffer (the output format and the master volume) and
// secondary buffers that a software mixer plays into the output. COM initialisation lives here
// too, since DirectSound is its only user.
//
// Every buffer is plain memory. Lock hands out pointers into a copy of the locked bytes that
// Unlock writes back, so the game, the music thread and the mixer never touch the same memory at
// the same time. Releasing a playing buffer stops it at once; the mixer never reads freed memory.
#pragma once

#include "com.h"
#include "mmsystem.h"
#include "win32.h"

typedef const GUID* LPCGUID;
#ifndef VZ_LPLONG_DEFINED
#define VZ_LPLONG_DEFINED
typedef LONG* LPLONG;
#endif

// ---------------------------------------------------------------------------------------------
// COM initialisation: counted per thread, nothing else to do. CoInitialize answers S_OK for the
// first call on a thread and S_FALSE for further ones; each call wants one CoUninitialize.
// ---------------------------------------------------------------------------------------------
#ifndef VZ_COINITIALIZE_DEFINED
#define VZ_COINITIALIZE_DEFINED
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize();
#endif

// ---------------------------------------------------------------------------------------------
// Result codes
// ---------------------------------------------------------------------------------------------
#define VZ_MAKE_DSHRESULT(code) ((HRESULT)(0x88780000u | (code)))
#define DS_OK S_OK
#define DS_NO_VIRTUALIZATION ((HRESULT)0x0878000A)
#define DSERR_ALLOCATED VZ_MAKE_DSHRESULT(10)
#define DSERR_CONTROLUNAVAIL VZ_MAKE_DSHRESULT(30)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL VZ_MAKE_DSHRESULT(50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED VZ_MAKE_DSHRESULT(70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT VZ_MAKE_DSHRESULT(100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER VZ_MAKE_DSHRESULT(120)
#define DSERR_ALREADYINITIALIZED VZ_MAKE_DSHRESULT(130)
#define DSERR_NOAGGREGATION ((HRESULT)0x80040110)
#define DSERR_BUFFERLOST VZ_MAKE_DSHRESULT(150)
#define DSERR_OTHERAPPHASPRIO VZ_MAKE_DSHRESULT(160)
#define DSERR_UNINITIALIZED VZ_MAKE_DSHRESULT(170)
#define DSERR_NOINTERFACE E_NOINTERFACE
#define DSERR_ACCESSDENIED ((HRESULT)0x80070005)

// ---------------------------------------------------------------------------------------------
// Flags and limits
// ---------------------------------------------------------------------------------------------
// Cooperative levels. The primary buffer's format can be set from DSSCL_PRIORITY on.
#define DSSCL_NORMAL 0x00000001
#define DSSCL_PRIORITY 0x00000002
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

// Buffer description flags (DSBUFFERDESC.dwFlags, DSBCAPS.dwFlags). Volume, pan and frequency
// of a secondary buffer can be changed only when it was created with the matching CTRL flag.
#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRL3D 0x00000010
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000
#define DSBCAPS_MUTE3DATMAXDISTANCE 0x00020000
#define DSBCAPS_LOCDEFER 0x00040000

#define DSBPLAY_LOOPING 0x00000001

#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004
#define DSBSTATUS_LOCHARDWARE 0x00000008
#define DSBSTATUS_LOCSOFTWARE 0x00000010
#define DSBSTATUS_TERMINATED 0x00000020

#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

// Volume in hundredths of a decibel: gain 10^(volume / 2000); DSBVOLUME_MIN is silence.
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
#define DSBFREQUENCY_ORIGINAL 0
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 100000
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

#define DSCAPS_PRIMARYMONO 0x00000001
#define DSCAPS_PRIMARYSTEREO 0x00000002
#define DSCAPS_PRIMARY8BIT 0x00000004
#define DSCAPS_PRIMARY16BIT 0x00000008
#define DSCAPS_CONTINUOUSRATE 0x00000010
#define DSCAPS_EMULDRIVER 0x00000020
#define DSCAPS_CERTIFIED 0x00000040
#define DSCAPS_SECONDARYMONO 0x00000100
#define DSCAPS_SECONDARYSTEREO 0x00000200
#define DSCAPS_SECONDARY8BIT 0x00000400
#define DSCAPS_SECONDARY16BIT 0x00000800

// ---------------------------------------------------------------------------------------------
// Structures
// ---------------------------------------------------------------------------------------------
// dwSize: sizeof(DSBUFFERDESC), or 36 (the size the structure has in 32-bit programs).
#define VZ_DSBUFFERDESC_SIZE32 36
typedef struct _DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;  // secondary: 4 .. 0x0FFFFFFF bytes; primary: 0
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;  // secondary: a PCM format; primary: null
  GUID guid3DAlgorithm;        // not used
} DSBUFFERDESC, *LPDSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

typedef struct _DSBCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwUnlockTransferRate;
  DWORD dwPlayCpuOverhead;
} DSBCAPS, *LPDSBCAPS;

typedef struct _DSCAPS {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwMinSecondarySampleRate;
  DWORD dwMaxSecondarySampleRate;
  DWORD dwPrimaryBuffers;
  DWORD dwMaxHwMixingAllBuffers;
  DWORD dwMaxHwMixingStaticBuffers;
  DWORD dwMaxHwMixingStreamingBuffers;
  DWORD dwFreeHwMixingAllBuffers;
  DWORD dwFreeHwMixingStaticBuffers;
  DWORD dwFreeHwMixingStreamingBuffers;
  DWORD dwMaxHw3DAllBuffers;
  DWORD dwMaxHw3DStaticBuffers;
  DWORD dwMaxHw3DStreamingBuffers;
  DWORD dwFreeHw3DAllBuffers;
  DWORD dwFreeHw3DStaticBuffers;
  DWORD dwFreeHw3DStreamingBuffers;
  DWORD dwTotalHwMemBytes;
  DWORD dwFreeHwMemBytes;
  DWORD dwMaxContigFreeHwMemBytes;
  DWORD dwUnlockTransferRateHwBuffers;
  DWORD dwPlayCpuOverheadSwBuffers;
  DWORD dwReserved1;
  DWORD dwReserved2;
} DSCAPS, *LPDSCAPS;

// ---------------------------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------------------------
struct IDirectSound;
struct IDirectSoundBuffer;
typedef IDirectSound* LPDIRECTSOUND;
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

extern const IID IID_IDirectSound;
extern const IID IID_IDirectSoundBuffer;

struct IDirectSoundBuffer : IUnknown {
  virtual HRESULT GetCaps(LPDSBCAPS lpDSBufferCaps) = 0;
  // Byte offsets in the buffer. While playing, the write cursor runs one mixer period ahead of
  // the play cursor (the bytes between them are about to be mixed); stopped, they are equal.
  // Either pointer may be null.
  virtual HRESULT GetCurrentPosition(LPDWORD lpdwCurrentPlayCursor, LPDWORD lpdwCurrentWriteCursor) = 0;
  // Copies the format (at most dwSizeAllocated bytes); with a null format, *lpdwSizeWritten
  // receives the size it needs.
  virtual HRESULT GetFormat(LPWAVEFORMATEX lpwfxFormat, DWORD dwSizeAllocated, LPDWORD lpdwSizeWritten) = 0;
  virtual HRESULT GetVolume(LPLONG lplVolume) = 0;
  virtual HRESULT GetPan(LPLONG lplPan) = 0;
  virtual HRESULT GetFrequency(LPDWORD lpdwFrequency) = 0;
  virtual HRESULT GetStatus(LPDWORD lpdwStatus) = 0;
  // Regions over the ring from dwOffset (or the write cursor); the second region is the part
  // that wraps to the start (null and 0 when there is none). The bytes are written back by Unlock.
  virtual HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvAudioPtr1, LPDWORD pdwAudioBytes1,
                       LPVOID* ppvAudioPtr2, LPDWORD pdwAudioBytes2, DWORD dwFlags) = 0;
  // Primary: starts the output (DSBPLAY_LOOPING required). Secondary: starts from the current
  // position; a playing buffer only takes the new looping flag. dwReserved1 must be 0.
  virtual HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD dwNewPosition) = 0;
  // Primary only: the output format (PCM, 1 or 2 channels, 8 or 16 bits).
  virtual HRESULT SetFormat(LPCWAVEFORMATEX lpcfxFormat) = 0;
  virtual HRESULT SetVolume(LONG lVolume) = 0;
  virtual HRESULT SetPan(LONG lPan) = 0;
  virtual HRESULT SetFrequency(DWORD dwFrequency) = 0;
  // Keeps the position.
  virtual HRESULT Stop() = 0;
  virtual HRESULT Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2, DWORD dwAudioBytes2) = 0;
  // Brings back a lost buffer; its bytes are silence afterwards and must be written again.
  virtual HRESULT Restore() = 0;
};

struct IDirectSound : IUnknown {
  // A second primary buffer request hands out the existing one (AddRef'd).
  virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC lpcDSBufferDesc, LPDIRECTSOUNDBUFFER* lplpDirectSoundBuffer,
                                    LPUNKNOWN pUnkOuter) = 0;
  virtual HRESULT GetCaps(LPDSCAPS lpDSCaps) = 0;
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwLevel) = 0;
};

// ---------------------------------------------------------------------------------------------
// Entry point
// ---------------------------------------------------------------------------------------------
// Opens the default output (any device GUID means the default one). Without a sound device it
// fails with DSERR_NODRIVER; the game then plays on without sound.
HRESULT WINAPI DirectSoundCreate(LPCGUID lpGuid, LPDIRECTSOUND* ppDS, LPUNKNOWN pUnkOuter);
