// The process's DirectSound device and primary buffer, the RIFF/WAVE reader, the volume helpers of
// secondary buffers, the sound-request facade PlaySE, and a small player for one sound in one
// static buffer.
//
// Every sound file is read through CPackFile, so a WAV may lie on disk or inside a pack archive;
// the image is then parsed with the multimedia RIFF functions over memory.
#pragma once

#include "directsound.h"
#include "mmsystem.h"
#include "pack/pelkfile.h"
#include "sound/Mp3Stream.h"
#include "win32.h"

class CWaveReader;

// The device (null until InitDirectSound creates it) and the primary buffer.
extern LPDIRECTSOUND g_lpDS;
extern LPDIRECTSOUNDBUFFER g_lpDSBPrimary;
// 1 after a complete set-up; 0 before, after a failed one and after FreeDirectSound. Every sound
// request is ignored while it is 0.
extern int g_bSoundReady;
// The static-buffer player: its buffer, its reader and the size of its sound in bytes.
extern LPDIRECTSOUNDBUFFER g_lpDSBStatic;
extern CWaveReader* g_pStaticReader;
extern DWORD g_dwStaticBytes;

// Creates the device, sets the priority level and gives the primary buffer its format (stereo,
// 22050 Hz, 16 bits). 1 on success, -1 on any failure (what was made stays for FreeDirectSound).
int InitDirectSound(HWND hwnd);
// Releases the static player, the primary buffer and the device.
void FreeDirectSound();
// Stops and frees whatever the static player holds (window close).
void StopStaticSound();
// Queues a sound request by file path (the window is not used). Ignored without sound.
void PlaySE(HWND hwnd, const char* path);

// RIFF/WAVE parsing. Each answers S_OK (0) or E_FAIL.
// Reads the RIFF header and the "fmt " chunk; *ppwfx receives a format block the caller frees
// with FreeWaveFormat (null on failure).
HRESULT ReadWaveHeader(HMMIO hmmio, MMCKINFO* pckRiff, WAVEFORMATEX** ppwfx);
// Opens a file by name and reads its header.
HRESULT OpenWaveFile(const char* fileName, HMMIO* phmmio, WAVEFORMATEX** ppwfx, MMCKINFO* pckRiff);
// Opens the image of a file object and reads its header.
HRESULT OpenWaveMemory(CPackFile* file, HMMIO* phmmio, WAVEFORMATEX** ppwfx, MMCKINFO* pckRiff);
// Positions at the first byte of the "data" chunk; pck->cksize receives its size.
HRESULT SeekWaveData(HMMIO hmmio, MMCKINFO* pck, MMCKINFO* pckRiff);
// Reads up to size bytes of the data chunk (no more than it has left) into dest, or skips them
// when dest is null; *pcbRead (when given) receives the count.
HRESULT ReadWaveData(HMMIO hmmio, UINT size, BYTE* dest, MMCKINFO* pck, UINT* pcbRead);
// Frees a format block made by ReadWaveHeader (null is allowed).
void FreeWaveFormat(WAVEFORMATEX* pwfx);

// Reader of one WAV file: the file's image stays in memory while the reader lives.
class CWaveReader {
 public:
  CWaveReader();
  ~CWaveReader();
  CWaveReader(const CWaveReader&) = delete;
  CWaveReader& operator=(const CWaveReader&) = delete;

  // Loads the file and positions at its first data byte.
  HRESULT Open(const char* path);
  // Back to the first data byte.
  HRESULT Reset();
  // Reads up to size bytes of sound (what is left when less).
  HRESULT Read(UINT size, BYTE* dest, UINT* pcbRead);
  // Closes the multimedia I/O handle; answers 0.
  int Close();

  // The file's format (null before a successful Open).
  WAVEFORMATEX* GetFormat() const { return m_pwfx; }
  // Bytes of sound not yet read; right after Open or Reset, the size of the whole data chunk.
  DWORD GetSize() const { return m_ck.cksize; }
  // Bytes the file really holds from the first byte of the data chunk to its end (0 before a
  // successful Open). A damaged header may claim a data chunk far larger than this.
  DWORD GetDataBytesInFile();
  // Skips ms milliseconds of sound (rounded up to whole blocks).
  HRESULT SeekMs(int ms);

 protected:
  WAVEFORMATEX* m_pwfx;
  HMMIO m_hmmio;
  MMCKINFO m_ck;
  MMCKINFO m_ckRiff;
  CMp3Stream m_mp3;
  CPackFile m_file;
};

// Volume helpers of secondary buffers (volumes in hundredths of a dB, -10000 silent, 0 full).
// Each does nothing for a null buffer.
// Starts the buffer with the flags at its current volume.
void FadeInBuffer(LPDIRECTSOUNDBUFFER lpDSB, DWORD dwPlayFlags);
// Lowers the volume to silence in 25 immediate steps, stops, rewinds and restores the volume.
void FadeOutBuffer(LPDIRECTSOUNDBUFFER lpDSB);
void SetBufferVolume(LPDIRECTSOUNDBUFFER lpDSB, LONG lVolume);

// The static-buffer player: one sound at a time in one static buffer.
// Replaces the held sound by the file's (buffer made, not filled).
HRESULT LoadStaticSound(HWND hwnd, const char* path);
// Copies the whole sound into the buffer.
HRESULT FillStaticBuffer();
HRESULT LoadStaticSoundAndFill(HWND hwnd, const char* path);
// Restores a lost buffer, then plays (looping when loop is set). E_FAIL without a sound.
HRESULT PlayStaticSound(BOOL loop);
void StopStaticBuffer(BOOL rewind);
int IsStaticSoundPlaying();
// E_FAIL without a buffer, else 1 when playing and 0 when not.
HRESULT GetStaticSoundStatus();
// Restores a lost buffer and fills it again. Gives up with E_FAIL after a bounded number of tries.
HRESULT RestoreStaticBuffer();

// How often and how long RestoreStaticBuffer waits for a lost buffer (while another program holds
// the device, Restore keeps failing).
enum { STATIC_RESTORE_TRIES = 100, STATIC_RESTORE_WAIT_MS = 10 };
