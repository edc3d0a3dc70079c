// The sound-effect manager: plays every effect and voice of the game by file path. Each WAV is
// loaded whole into a DirectSound buffer of its own; the fixed sounds stay loaded for the whole
// run, any other path is loaded when it is played and released when it has ended. Requests wait
// in a queue and Execute, called by the frame function after each pass, starts at most one.
#pragma once

#include <list>
#include <map>
#include <string>

#include "sound/sound.h"

// One record type for a queued request and for a loaded sound.
class CPCMRequest {
 public:
  enum { STATE_IDLE = 0, STATE_STARTED = 1 };

  CPCMRequest();
  // Stops, rewinds and releases the buffer when there is one.
  ~CPCMRequest();
  CPCMRequest(const CPCMRequest&) = delete;
  CPCMRequest& operator=(const CPCMRequest&) = delete;

  DWORD m_nState;
  std::string m_strPath;
  LONG m_lVolume;
  LPDIRECTSOUNDBUFFER m_lpDSB;
};

class CPCMManager {
 public:
  // The fixed sounds loaded by SetupMain, in order.
  enum { FIXED_SOUND_COUNT = 28 };
  static const char* const s_fixedSounds[FIXED_SOUND_COUNT];

  static CPCMManager* GetInstance();
  static void DestroyInstance();

  virtual ~CPCMManager();

  // Loads the fixed sounds and the reserved paths (once; the device argument is not used, loads go
  // to g_lpDS). Answers 1.
  int SetupMain(LPDIRECTSOUND lpDS);
  // A new record holding the file's sound in a buffer of its own; null without a device or when
  // the file cannot be read.
  CPCMRequest* Load(const char* path);
  // Queues a play request.
  void Request(const char* path);
  // The per-frame step: starts the oldest request that has a sound and reaps finished sounds.
  void Execute();
  // Adds a path to load at the next SetupMain.
  void Reserve(const char* path);
  void StopByName(const char* path);
  int IsPlayingByName(const char* path);
  bool IsLoaded(const char* path) const;
  // Shut-down: empties the queues and frees every loaded sound.
  void ReleaseAll();
  // Empties the queues (and frees the on-demand sounds); loaded sounds stay.
  void ClearQueues();

  // Inspection of the queues (for tests and diagnostics).
  size_t GetPendingCount() const { return m_listPending.size(); }
  size_t GetPlayingCount() const { return m_listPlaying.size(); }
  size_t GetLoadedCount() const { return m_mapLoaded.size(); }
  // The loaded sound of a path (null when the path is not loaded).
  CPCMRequest* GetLoaded(const char* path) const;

 protected:
  CPCMManager();
  CPCMManager(const CPCMManager&) = delete;
  CPCMManager& operator=(const CPCMManager&) = delete;

  std::list<CPCMRequest*> m_listPending;
  std::list<CPCMRequest*> m_listPlaying;
  std::map<std::string, CPCMRequest*> m_mapLoaded;
  std::list<std::string> m_listReserved;
  int m_bSetup;
  int m_bEnabled;

  static CPCMManager* s_pInstance;
};

// Buffer helpers of the manager.
// Reads the reader's whole data chunk into the buffer (from offset 0). 1 on success, 0 on failure.
int FillBuffer(CWaveReader* pReader, LPDIRECTSOUNDBUFFER lpDSB, DWORD dwBytes);
// Starts the buffer once from its beginning, stopping it first when it plays.
void PlayFromStart(LPDIRECTSOUNDBUFFER lpDSB);
// True when the buffer plays.
bool IsBufferPlaying(LPDIRECTSOUNDBUFFER lpDSB);
