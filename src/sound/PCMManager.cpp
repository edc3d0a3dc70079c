/*
 * Plays short WAV sounds through DirectSound: each sound is decoded whole into its own buffer by
 * Load, and a map keyed by path keeps the sounds loaded by SetupMain. Request only queues a path;
 * Execute then starts at most one queued sound per call, drops the handled requests, and prunes
 * sounds that have stopped. The map owns its sounds, so records in the playing list are deleted
 * only when their path is not in the map. ReleaseAll frees everything and clears the set-up flag
 * so SetupMain can load again.
 */
#include "sound/PCMManager.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/debug.h"

// ---------------------------------------------------------------------------------------------
// Buffer helpers
// ---------------------------------------------------------------------------------------------
int FillBuffer(CWaveReader* pReader, LPDIRECTSOUNDBUFFER lpDSB, DWORD dwBytes) {
  if (pReader == nullptr || lpDSB == nullptr) return 0;

  // The whole sound goes through one zeroed block first, so a short read leaves silence behind it.
  HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dwBytes > 0 ? dwBytes : 1);
  if (hBlock == nullptr) return 0;
  BYTE* pBlock = static_cast<BYTE*>(GlobalLock(hBlock));
  if (pBlock == nullptr) {
    GlobalFree(hBlock);
    return 0;
  }

  int result = 0;
  UINT got = 0;
  // The reader is rewound after the read; a failure of either call leaves the buffer untouched and
  // returns 0.
  if (SUCCEEDED(pReader->Read(dwBytes, pBlock, &got)) && SUCCEEDED(pReader->Reset())) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    // The lock covers the buffer from byte 0 for dwBytes, so only the first region is copied; the
    // second is handed back to Unlock unused.
    if (SUCCEEDED(lpDSB->Lock(0, dwBytes, &p1, &n1, &p2, &n2, 0))) {
      if (p1 != nullptr) std::memcpy(p1, pBlock, std::min(n1, dwBytes));
      lpDSB->Unlock(p1, n1, p2, n2);
      result = 1;
    }
  }

  GlobalUnlock(hBlock);
  GlobalFree(hBlock);
  return result;
}

bool IsBufferPlaying(LPDIRECTSOUNDBUFFER lpDSB) {
  if (lpDSB == nullptr) return false;
  DWORD status = 0;
  if (FAILED(lpDSB->GetStatus(&status))) return false;
  return (status & DSBSTATUS_PLAYING) != 0;
}

// The position is set before and after Stop, so a playing buffer starts again at byte 0. Play gets
// flags 0, so the sound plays once without looping.
void PlayFromStart(LPDIRECTSOUNDBUFFER lpDSB) {
  if (lpDSB == nullptr) return;
  lpDSB->SetCurrentPosition(0);
  if (IsBufferPlaying(lpDSB)) {
    lpDSB->Stop();
    lpDSB->SetCurrentPosition(0);
  }
  lpDSB->Play(0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// CPCMRequest
// ---------------------------------------------------------------------------------------------
CPCMRequest::CPCMRequest() : m_nState(STATE_IDLE), m_lVolume(0), m_lpDSB(nullptr) {}

// The buffer is faded out before it is released, and only when the record owns one.
CPCMRequest::~CPCMRequest() {
  m_nState = STATE_IDLE;
  m_strPath.clear();
  if (m_lpDSB != nullptr) {
    FadeOutBuffer(m_lpDSB);
    m_lpDSB->Release();
    m_lpDSB = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// CPCMManager
// ---------------------------------------------------------------------------------------------
const char* const CPCMManager::s_fixedSounds[FIXED_SOUND_COUNT] = {
    ".\\sound\\88lumens.wav",     ".\\sound\\AreYouReady.wav",  ".\\sound\\ClearBonus1.wav",
    ".\\sound\\ClearBonus2.wav",  ".\\sound\\Extend1up.wav",    ".\\sound\\GetDoubleWire.wav",
    ".\\sound\\GetSpeedUp.wav",   ".\\sound\\GetVobBurger.wav", ".\\sound\\VobBound.wav",
    ".\\sound\\VobBroken.wav",    ".\\sound\\LetsGo.wav",       ".\\sound\\Pi.wav",
    ".\\sound\\Pirori.wav",       ".\\sound\\WallBroken.wav",   ".\\sound\\WallStuck.wav",
    ".\\sound\\WireLaunch.wav",   ".\\sound\\GameOver.wav",     ".\\sound\\Title.wav",
    ".\\sound\\VobClear.wav",     ".\\sound\\VobGameover.wav",  ".\\sound\\VobTitleBGM.wav",
    ".\\sound\\VobStageBGM.wav",  ".\\sound\\1pGameStart.wav",  ".\\sound\\1pPlayerDown.wav",
    ".\\sound\\1pStageClear.wav", ".\\sound\\2pGameStart.wav",  ".\\sound\\2pPlayerDown.wav",
    ".\\sound\\2pStageClear.wav",
};

CPCMManager* CPCMManager::s_pInstance = nullptr;

CPCMManager* CPCMManager::GetInstance() {
  // The instance is made on the first call; after DestroyInstance the next call makes a new one.
  if (s_pInstance == nullptr) s_pInstance = new CPCMManager();
  return s_pInstance;
}

void CPCMManager::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CPCMManager::CPCMManager() : m_bSetup(0), m_bEnabled(1) {}

CPCMManager::~CPCMManager() { ReleaseAll(); }

// The device argument is not used, because Load takes g_lpDS. A sound that fails to load is left
// out of the map and set-up still answers 1. Once m_bSetup is set, later calls do nothing until
// ReleaseAll clears it.
int CPCMManager::SetupMain(LPDIRECTSOUND /*lpDS*/) {
  if (m_bSetup) return 1;

  auto loadInto = [this](const std::string& path) {
    // A second entry for a path already loaded keeps the first sound.
    if (m_mapLoaded.count(path) != 0) return;
    CPCMRequest* sound = Load(path.c_str());
    if (sound != nullptr) m_mapLoaded[path] = sound;
  };
  // The fixed sounds load first, so a reserved path that is also a fixed sound keeps the fixed
  // entry.
  for (const char* path : s_fixedSounds) loadInto(path);
  for (const std::string& path : m_listReserved) loadInto(path);

  m_bSetup = 1;
  return 1;
}

// The returned record owns a buffer holding the whole data chunk. The reader is deleted before
// return on every path. The record's volume starts as the buffer's own volume.
CPCMRequest* CPCMManager::Load(const char* path) {
  if (g_lpDS == nullptr || path == nullptr) return nullptr;

  CWaveReader* reader = new CWaveReader();
  if (FAILED(reader->Open(path))) {
    DebugPrint("%s の読み込みに失敗しました\n", path);
    delete reader;
    return nullptr;
  }

  // The buffer holds the whole data chunk. A damaged header can claim up to 256 MB: a chunk that
  // the file cannot hold is refused before anything is allocated for it.
  const DWORD bytes = reader->GetSize();
  if (bytes > reader->GetDataBytesInFile()) {
    DebugPrint("%s の読み込みに失敗しました\n", path);
    delete reader;
    return nullptr;
  }
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = reader->GetFormat();
  // A sound whose buffer cannot be made or filled (a format the device cannot play, data that
  // ends before its chunk does) is reported like one that cannot be read.
  LPDIRECTSOUNDBUFFER lpDSB = nullptr;
  if (FAILED(g_lpDS->CreateSoundBuffer(&desc, &lpDSB, nullptr)) || lpDSB == nullptr) {
    DebugPrint("%s の読み込みに失敗しました\n", path);
    delete reader;
    return nullptr;
  }

  if (!FillBuffer(reader, lpDSB, bytes)) {
    DebugPrint("%s の読み込みに失敗しました\n", path);
    lpDSB->Release();
    delete reader;
    return nullptr;
  }
  delete reader;

  CPCMRequest* sound = new CPCMRequest();
  sound->m_nState = CPCMRequest::STATE_IDLE;
  sound->m_strPath = path;
  sound->m_lpDSB = lpDSB;
  LONG volume = 0;
  if (SUCCEEDED(lpDSB->GetVolume(&volume))) sound->m_lVolume = volume;
  return sound;
}

void CPCMManager::Request(const char* path) {
  // Only m_bEnabled equal to 1 queues anything, and nothing is loaded here.
  if (m_bEnabled != 1 || path == nullptr) return;
  CPCMRequest* request = new CPCMRequest();
  request->m_nState = CPCMRequest::STATE_IDLE;
  request->m_strPath = path;
  m_listPending.push_back(request);
}

void CPCMManager::Execute() {
  if (g_lpDS == nullptr) return;

  // Take requests from the front until one has a sound; those without one are reported and
  // dropped, so a missing file never holds up the queue.
  CPCMRequest* sound = nullptr;
  // Example: pending [A (missing), B (in the map), C]. A is marked started, its Load fails and it
  // is reported; B is marked started and takes its map sound, and the loop stops. C stays idle for
  // the next call.
  for (CPCMRequest* request : m_listPending) {
    if (request->m_nState != CPCMRequest::STATE_IDLE) continue;
    request->m_nState = CPCMRequest::STATE_STARTED;
    auto loaded = m_mapLoaded.find(request->m_strPath);
    // A sound Load makes here is not put in the map, so the pruning below deletes it once it
    // stops.
    sound = loaded != m_mapLoaded.end() ? loaded->second : Load(request->m_strPath.c_str());
    if (sound != nullptr) break;
    DebugPrint("%s の再生に失敗しました\n", request->m_strPath.c_str());
  }

  if (sound != nullptr) {
    // A sound that still plays is in the playing list already and restarts from the beginning.
    if (!IsBufferPlaying(sound->m_lpDSB)) {
      sound->m_nState = CPCMRequest::STATE_STARTED;
      if (std::find(m_listPlaying.begin(), m_listPlaying.end(), sound) == m_listPlaying.end())
        m_listPlaying.push_back(sound);
    }
    SetBufferVolume(sound->m_lpDSB, sound->m_lVolume);
    PlayFromStart(sound->m_lpDSB);
  }

  // Every request marked started this call is freed, found or not; the sound it played lives on in
  // the map or the playing list.
  for (auto it = m_listPending.begin(); it != m_listPending.end();) {
    if ((*it)->m_nState == CPCMRequest::STATE_STARTED) {
      delete *it;
      it = m_listPending.erase(it);
    } else {
      ++it;
    }
  }

  for (auto it = m_listPlaying.begin(); it != m_listPlaying.end();) {
    CPCMRequest* playing = *it;
    // Every record in this list was started; an idle one means the lists are out of step.
    if (playing->m_nState == CPCMRequest::STATE_IDLE) assert(0);
    if (IsBufferPlaying(playing->m_lpDSB)) {
      ++it;
      continue;
    }
    it = m_listPlaying.erase(it);
    // Map sounds stay alive for later requests; only unmapped ones are deleted here.
    if (!IsLoaded(playing->m_strPath.c_str())) delete playing;
  }
}

void CPCMManager::Reserve(const char* path) {
  if (path == nullptr) return;
  // Reserved paths are read only by SetupMain, so once it has run the path is ignored with a
  // warning.
  if (m_bSetup) {
    DebugPrint("PCM Manager Warning : %s は次にSetupMain()が実行されるまで読み込まれません。\n",
               path);
    return;
  }
  // Removing the path first keeps at most one copy of it and moves it to the end of the list.
  m_listReserved.remove(std::string(path));
  m_listReserved.push_back(path);
}

void CPCMManager::StopByName(const char* path) {
  if (path == nullptr) return;
  // Only the first match is handled: a pending request is dropped and the call returns before the
  // playing list is searched.
  for (auto it = m_listPending.begin(); it != m_listPending.end(); ++it) {
    if ((*it)->m_strPath == path) {
      delete *it;
      m_listPending.erase(it);
      return;
    }
  }
  for (auto it = m_listPlaying.begin(); it != m_listPlaying.end(); ++it) {
    CPCMRequest* playing = *it;
    if (playing->m_strPath != path) continue;
    // Example: a mapped sound that is playing is faded and taken out of the list but kept; the
    // same path loaded by Execute is also deleted.
    FadeOutBuffer(playing->m_lpDSB);
    m_listPlaying.erase(it);
    if (!IsLoaded(playing->m_strPath.c_str())) delete playing;
    return;
  }
}

int CPCMManager::IsPlayingByName(const char* path) {
  if (path == nullptr) return 0;
  for (CPCMRequest* playing : m_listPlaying) {
    // The first playing match decides; a record that is listed but no longer sounding answers 0.
    if (playing->m_strPath == path) return IsBufferPlaying(playing->m_lpDSB) ? 1 : 0;
  }
  for (CPCMRequest* request : m_listPending) {
    // A queued request counts as playing before Execute starts it.
    if (request->m_strPath == path) return 1;
  }
  return 0;
}

bool CPCMManager::IsLoaded(const char* path) const {
  return path != nullptr && m_mapLoaded.find(path) != m_mapLoaded.end();
}

CPCMRequest* CPCMManager::GetLoaded(const char* path) const {
  if (path == nullptr) return nullptr;
  auto it = m_mapLoaded.find(path);
  return it != m_mapLoaded.end() ? it->second : nullptr;
}

void CPCMManager::ReleaseAll() {
  ClearQueues();
  // The map's records are deleted here; their destructors fade out and release their buffers.
  for (auto& entry : m_mapLoaded) delete entry.second;
  m_mapLoaded.clear();
  m_listReserved.clear();
  m_bSetup = 0;
}

void CPCMManager::ClearQueues() {
  for (CPCMRequest* request : m_listPending) delete request;
  m_listPending.clear();
  for (CPCMRequest* playing : m_listPlaying) {
    // Playing records found in the map are skipped here, because the map frees them.
    if (playing->m_lpDSB != nullptr && !IsLoaded(playing->m_strPath.c_str())) delete playing;
  }
  m_listPlaying.clear();
}
