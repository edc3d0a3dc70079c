// The music player: one WAV piece at a time, streamed from its file image through a secondary
// buffer that holds three seconds of sound and plays in a loop, refilled by one worker thread.
// The worker also carries out the fade-out, one volume step per pass.
//
// Threads: the main thread calls Create, Load, Play, FadeOut, ClearFileName and Release; the
// worker runs ThreadProc. The buffer, the reader, the cursors, the fade state and the file name
// are shared under m_cs; the flags the worker tests between passes are atomics.
#pragma once

#include <atomic>

#include "Mcl/CMclKernel.h"
#include "sound/sound.h"

class CBgmWave : public CMclRunnable {
 public:
  enum {
    FILE_NAME_SIZE = 256,
    FADE_STEP = 200,           // volume lowered per fade step (hundredths of a dB)
    FADE_INTERVAL_MS = 10,     // least time between two fade steps
    WORKER_SLEEP_MS = 50,      // rest of the worker after each pass
    JUST_LOADED_WAIT_MS = 50,  // wait of the first pass after a Load
    // Least bound of the ring against a damaged header's byte rate: three seconds of CD sound
    // (44100 Hz, 16-bit stereo).
    RING_BYTES_FLOOR = 3 * 44100 * 4,
  };

  static CBgmWave* GetInstance();
  static void DestroyInstance();

  ~CBgmWave() override;

  // Starts the worker thread. 1 when both the device and the primary buffer are given and the
  // worker runs, else 0.
  int Create(LPDIRECTSOUND lpDS, LPDIRECTSOUNDBUFFER lpDSBPrimary);
  // Loads a piece (replacing the current one) and fills the first three quarters of the buffer.
  // 1 on success, 0 on failure (nothing is loaded then).
  int Load(const char* path, int loopStartMs);
  // Starts the loaded piece at full volume; cancels a running fade.
  void Play(int loop);
  // Starts a fade-out when the buffer plays.
  void FadeOut();
  // Path of the piece last loaded successfully ("" after ClearFileName).
  const char* GetFileName() const { return m_szFileName; }
  void ClearFileName();
  int IsPlaying();
  // Stops the worker and frees everything.
  void Release();
  // Ends the worker thread (after starting a fade) and waits for it.
  void StopThread();
  // Draws the play cursor, the write cursor and the fill position as markers (debug aid).
  void DrawDebugOverlay();

  // The worker thread's procedure: runs worker passes until Release.
  unsigned ThreadProc() override;

  // Set-up without a worker thread: the caller runs the worker's passes itself with RunWorkerPass.
  // This is how the streaming is driven one pass at a time when it is checked.
  int CreateWithoutThread(LPDIRECTSOUND lpDS, LPDIRECTSOUNDBUFFER lpDSBPrimary);
  // One pass of the worker loop: the fade step, the wait for the wake event (at most waitMs), and
  // one refill. Answers the number of bytes it set out to write (0 when there was nothing to do).
  // The rests between passes are the caller's.
  int RunWorkerPass(DWORD waitMs);

  // Inspection (tests and diagnostics).
  LPDIRECTSOUNDBUFFER GetBuffer() const { return m_lpDSB; }
  DWORD GetBufferBytes() const { return m_dwBufferBytes; }
  bool IsFading() const { return m_bFading.load() != 0; }
  LONG GetFadeVolume();
  // The next byte of the buffer the streaming will fill.
  DWORD GetFillPosition();
  bool HasThread() const { return m_pThread != nullptr; }

 protected:
  CBgmWave();
  CBgmWave(const CBgmWave&) = delete;
  CBgmWave& operator=(const CBgmWave&) = delete;

  int CreateCommon(LPDIRECTSOUND lpDS, LPDIRECTSOUNDBUFFER lpDSBPrimary, bool startThread);
  int CreateBuffer();
  // Writes up to n bytes of the piece at m_dwFillPos; at the end of the data the reader starts
  // again (from the loop start when looping). Answers the bytes read, -1 on failure. Under m_cs.
  int FillBuffer(DWORD n);
  void FadeStep();

  HANDLE m_hEvent;
  LPDIRECTSOUNDBUFFER m_lpDSB;
  DWORD m_dwBufferBytes;
  DWORD m_dwLastWrite;
  DWORD m_dwFillPos;
  DWORD m_dwCarry;
  std::atomic<int> m_bJustLoaded;
  std::atomic<int> m_bLoop;
  int m_nLoopStartMs;
  char m_szFileName[FILE_NAME_SIZE];
  std::atomic<int> m_bFading;
  LONG m_lRestoreVolume;
  LONG m_lFadeVolume;
  DWORD m_dwLastFadeTime;
  DWORD m_dwFadeInterval;
  CWaveReader* m_pReader;
  std::atomic<int> m_bRunning;
  CMclThread* m_pThread;
  CMclCriticalSection m_cs;

  static CBgmWave* s_pInstance;
};
