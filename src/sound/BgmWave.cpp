#include "sound/BgmWave.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/debug.h"
#include "core/debugprim.h"
#include "sound/PCMManager.h"

namespace {

// Holds a critical section for the life of a scope.
class CsLock {
 public:
  explicit CsLock(CMclCriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
  ~CsLock() { m_cs.Leave(); }
  CsLock(const CsLock&) = delete;
  CsLock& operator=(const CsLock&) = delete;

 private:
  CMclCriticalSection& m_cs;
};

}  // namespace

CBgmWave* CBgmWave::s_pInstance = nullptr;

CBgmWave* CBgmWave::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CBgmWave();
  return s_pInstance;
}

void CBgmWave::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CBgmWave::CBgmWave()
    : m_hEvent(nullptr),
      m_lpDSB(nullptr),
      m_dwBufferBytes(0),
      m_dwLastWrite(0),
      m_dwFillPos(0),
      m_dwCarry(0),
      m_bJustLoaded(1),
      m_bLoop(0),
      m_nLoopStartMs(0),
      m_bFading(0),
      m_lRestoreVolume(0),
      m_lFadeVolume(0),
      m_dwLastFadeTime(0),
      m_dwFadeInterval(FADE_INTERVAL_MS),
      m_pReader(nullptr),
      m_bRunning(1),
      m_pThread(nullptr) {
  m_szFileName[0] = '\0';
}

CBgmWave::~CBgmWave() { Release(); }

// ---------------------------------------------------------------------------------------------
// Set-up and shut-down
// ---------------------------------------------------------------------------------------------
int CBgmWave::Create(LPDIRECTSOUND lpDS, LPDIRECTSOUNDBUFFER lpDSBPrimary) {
  return CreateCommon(lpDS, lpDSBPrimary, true);
}

int CBgmWave::CreateWithoutThread(LPDIRECTSOUND lpDS, LPDIRECTSOUNDBUFFER lpDSBPrimary) {
  return CreateCommon(lpDS, lpDSBPrimary, false);
}

int CBgmWave::CreateCommon(LPDIRECTSOUND lpDS, LPDIRECTSOUNDBUFFER lpDSBPrimary, bool startThread) {
  if (lpDS == nullptr || lpDSBPrimary == nullptr) return 0;

  Release();
  m_hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (m_hEvent == nullptr) return 0;

  // Running before the thread exists: a Release right after Create must find the flag set, or
  // it could clear it before the worker sets it and then wait for a worker that never ends.
  m_bRunning = 1;
  if (startThread) {
    try {
      m_pThread = new CMclThread(this);
    } catch (DWORD) {
      // The thread library has reported the error; the player goes on without music.
      m_pThread = nullptr;
      m_bRunning = 0;
      CloseHandle(m_hEvent);
      m_hEvent = nullptr;
      return 0;
    }
    m_pThread->SetPriority(THREAD_PRIORITY_HIGHEST);
  }

  LONG volume = 0;
  lpDSBPrimary->GetVolume(&volume);
  CsLock lock(m_cs);
  m_lRestoreVolume = volume;
  return 1;
}

void CBgmWave::StopThread() {
  FadeOut();
  {
    // Under the lock: the worker resets the event only under it and only while running, so the
    // event stays set from here on and the worker cannot go back to sleep for ever.
    CsLock lock(m_cs);
    m_bRunning = 0;
    if (m_hEvent != nullptr) SetEvent(m_hEvent);
  }
  if (m_pThread != nullptr) m_pThread->Wait(INFINITE);
}

void CBgmWave::Release() {
  StopThread();
  if (m_hEvent != nullptr) {
    CloseHandle(m_hEvent);
    m_hEvent = nullptr;
  }
  {
    CsLock lock(m_cs);
    if (m_pReader != nullptr) {
      m_pReader->Close();
      delete m_pReader;
      m_pReader = nullptr;
    }
    if (m_lpDSB != nullptr) {
      m_lpDSB->Release();
      m_lpDSB = nullptr;
    }
  }
  delete m_pThread;
  m_pThread = nullptr;
  m_bRunning = 0;
}

// ---------------------------------------------------------------------------------------------
// Loading and playing
// ---------------------------------------------------------------------------------------------
int CBgmWave::CreateBuffer() {
  if (m_pReader == nullptr || m_pReader->GetFormat() == nullptr || g_lpDS == nullptr) return 0;
  if (m_lpDSB != nullptr) {
    m_lpDSB->Release();
    m_lpDSB = nullptr;
  }

  WAVEFORMATEX* pwfx = m_pReader->GetFormat();
  // Three seconds of sound, cut to whole frames: the ring must wrap where a frame ends, or all
  // that is heard after the first wrap would be out of step. A damaged header can claim a byte
  // rate that is not whole frames, or one too large for any buffer: the ring never holds more
  // than the whole file's sound, unless that is less than three seconds of CD sound (so short
  // pieces keep their usual ring).
  uint64_t bytes = 3ull * pwfx->nAvgBytesPerSec;
  const uint64_t bound = std::max<uint64_t>(m_pReader->GetDataBytesInFile(), RING_BYTES_FLOOR);
  if (bytes > bound) bytes = bound;
  if (pwfx->nBlockAlign > 1) bytes -= bytes % pwfx->nBlockAlign;
  m_dwBufferBytes = bytes <= DSBSIZE_MAX ? static_cast<DWORD>(bytes) : 0;
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
  desc.dwBufferBytes = m_dwBufferBytes;
  desc.lpwfxFormat = pwfx;
  if (FAILED(g_lpDS->CreateSoundBuffer(&desc, &m_lpDSB, nullptr)) || m_lpDSB == nullptr) {
    DebugPrint("サウンドバッファの作成に失敗しました。\n");
    m_lpDSB = nullptr;
    return 0;
  }
  return 1;
}

int CBgmWave::Load(const char* path, int loopStartMs) {
  const char* name = path != nullptr ? path : "";
  int result = 0;
  {
    CsLock lock(m_cs);
    delete m_pReader;
    m_pReader = new CWaveReader();

    if (FAILED(m_pReader->Open(path))) {
      DebugPrintf(DEBUG_OUT_FORCE | DEBUG_OUT_FILE, "ERROR 22 : BGMの読み込みに失敗しました [%s]\n",
                  name);
    } else if (SUCCEEDED(m_pReader->Reset()) && CreateBuffer()) {
      // The first fill already needs the loop start when the piece is shorter than it.
      m_nLoopStartMs = loopStartMs;
      m_dwLastWrite = 0;
      m_dwFillPos = 0;
      m_dwCarry = 0;
      const int n = FillBuffer(m_dwBufferBytes / 4 * 3);
      // A piece whose first part cannot be read is not loaded: a success here would leave the
      // buffer's fill position at an error code.
      if (n >= 0) {
        m_dwFillPos = static_cast<DWORD>(n);
        std::strncpy(m_szFileName, name, FILE_NAME_SIZE - 1);
        m_szFileName[FILE_NAME_SIZE - 1] = '\0';
        m_bJustLoaded = 1;
        result = 1;
      }
    }

    if (!result) {
      DebugPrintf(DEBUG_OUT_FORCE | DEBUG_OUT_FILE | DEBUG_OUT_DEBUGGER,
                  "ERROR 23 : ＢＧＭファイルのオープンに失敗しました [%s]\n", name);
      delete m_pReader;
      m_pReader = nullptr;
      if (m_lpDSB != nullptr) {
        m_lpDSB->Release();
        m_lpDSB = nullptr;
      }
      if (m_hEvent != nullptr) ResetEvent(m_hEvent);
    }
  }
  return result;
}

void CBgmWave::Play(int loop) {
  if (m_lpDSB == nullptr) return;
  CsLock lock(m_cs);
  // A fade that still runs ends here: the worker tests the flag under the same lock.
  m_bFading = 0;
  m_lRestoreVolume = 0;
  m_lpDSB->SetVolume(0);
  m_bLoop = loop;
  FadeInBuffer(m_lpDSB, loop ? DSBPLAY_LOOPING : 0);
  if (m_hEvent != nullptr) SetEvent(m_hEvent);
}

void CBgmWave::FadeOut() {
  if (!IsPlaying()) return;
  CsLock lock(m_cs);
  LONG volume = 0;
  m_lpDSB->GetVolume(&volume);
  m_lFadeVolume = volume;
  m_lRestoreVolume = 0;
  m_dwLastFadeTime = timeGetTime();
  m_bFading = 1;
}

void CBgmWave::ClearFileName() {
  CsLock lock(m_cs);
  m_szFileName[0] = '\0';
}

int CBgmWave::IsPlaying() { return m_lpDSB != nullptr && IsBufferPlaying(m_lpDSB) ? 1 : 0; }

LONG CBgmWave::GetFadeVolume() {
  CsLock lock(m_cs);
  return m_lFadeVolume;
}

DWORD CBgmWave::GetFillPosition() {
  CsLock lock(m_cs);
  return m_dwFillPos;
}

// ---------------------------------------------------------------------------------------------
// Streaming
// ---------------------------------------------------------------------------------------------
int CBgmWave::FillBuffer(DWORD n) {
  if (m_lpDSB == nullptr || m_pReader == nullptr) return -1;

  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0;
  DWORD n2 = 0;
  HRESULT hr = m_lpDSB->Lock(m_dwFillPos, n, &p1, &n1, &p2, &n2, 0);
  if (hr == DSERR_BUFFERLOST) {
    m_lpDSB->Restore();
    hr = m_lpDSB->Lock(m_dwFillPos, n, &p1, &n1, &p2, &n2, 0);
  }
  if (FAILED(hr)) return -1;

  // Callers keep every fill inside the buffer, so the region that wraps to the start is empty.
  UINT got = 0;
  const HRESULT read = m_pReader->Read(n1, static_cast<BYTE*>(p1), &got);
  m_lpDSB->Unlock(p1, n1, p2, n2);
  if (FAILED(read)) return -1;

  if (got < n1) {
    // The data has ended: the next bytes come from the start again, or from the loop start.
    m_pReader->Reset();
    if (m_bLoop) m_pReader->SeekMs(m_nLoopStartMs);
  }
  return static_cast<int>(got);
}

void CBgmWave::FadeStep() {
  if (!m_bFading) return;
  {
    CsLock lock(m_cs);
    // Play may have ended the fade since the test above.
    if (!m_bFading) return;
    const DWORD now = timeGetTime();
    if (now - m_dwLastFadeTime > m_dwFadeInterval) {
      if (m_lpDSB != nullptr) {
        m_lFadeVolume -= FADE_STEP;
        m_lpDSB->SetVolume(std::max<LONG>(m_lFadeVolume, DSBVOLUME_MIN));
      }
      m_dwLastFadeTime = timeGetTime();
    }
    if (m_lFadeVolume >= DSBVOLUME_MIN + 1 || m_lpDSB == nullptr) return;
  }
  // Silence reached: the last quiet samples play out before the stop. The wait is outside the
  // lock so that Play and FadeOut on the game thread never wait for it; they may also change
  // everything meanwhile, so the end of the fade is checked again.
  Sleep(20);
  CsLock lock(m_cs);
  if (m_bFading && m_lFadeVolume < DSBVOLUME_MIN + 1 && m_lpDSB != nullptr) {
    m_lpDSB->Stop();
    m_lpDSB->SetVolume(m_lRestoreVolume);
    // The worker sleeps until the next Play; never after StopThread has woken it to end.
    if (m_bRunning && m_hEvent != nullptr) ResetEvent(m_hEvent);
    m_bFading = 0;
  }
}

int CBgmWave::RunWorkerPass(DWORD waitMs) {
  FadeStep();

  if (m_hEvent == nullptr || WaitForSingleObject(m_hEvent, waitMs) != WAIT_OBJECT_0) return -1;
  if (m_bJustLoaded.exchange(0) != 0) Sleep(JUST_LOADED_WAIT_MS);

  CsLock lock(m_cs);
  if (m_lpDSB == nullptr || m_dwBufferBytes == 0) {
    if (m_bRunning) ResetEvent(m_hEvent);
    return -1;
  }

  DWORD playCursor = 0;
  DWORD writeCursor = 0;
  m_lpDSB->GetCurrentPosition(&playCursor, &writeCursor);

  // How far the write cursor has moved since the last pass.
  DWORD amount = (m_dwBufferBytes + writeCursor - m_dwLastWrite) % m_dwBufferBytes;
  // Never write over sound that has not been played yet.
  if (m_dwFillPos < playCursor && playCursor < m_dwFillPos + amount)
    amount = playCursor - m_dwFillPos;
  m_dwLastWrite = writeCursor;
  amount += m_dwCarry;
  m_dwCarry = 0;
  // The part beyond the buffer's end is written in a later pass, from position 0.
  if (m_dwFillPos + amount > m_dwBufferBytes) {
    m_dwCarry = amount - (m_dwBufferBytes - m_dwFillPos);
    amount = m_dwBufferBytes - m_dwFillPos;
  }

  if (amount > 0) {
    const int n = FillBuffer(std::min(amount, m_dwBufferBytes / 4));
    if (n < 0) {
      DebugPrintf(DEBUG_OUT_FORCE | DEBUG_OUT_FILE | DEBUG_OUT_DEBUGGER,
                  "ERROR 28 : ＢＧＭの読み込みエラー [%s]\n", m_szFileName);
      // A looping buffer left playing would repeat its stale sound for ever.
      m_lpDSB->Stop();
      if (m_bRunning) ResetEvent(m_hEvent);
      return -1;
    }
    m_dwFillPos = (m_dwFillPos + static_cast<DWORD>(n)) % m_dwBufferBytes;
    if (static_cast<DWORD>(n) < amount) m_dwCarry += amount - static_cast<DWORD>(n);
  }
  return static_cast<int>(amount);
}

unsigned CBgmWave::ThreadProc() {
  while (m_bRunning) {
    const int amount = RunWorkerPass(INFINITE);
    if (amount < 0) continue;  // nothing to stream: straight back to the wait
    if (amount == 0) Sleep(1);
    Sleep(WORKER_SLEEP_MS);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Debug aid
// ---------------------------------------------------------------------------------------------
void CBgmWave::DrawDebugOverlay() {
  DWORD playCursor = 0;
  DWORD writeCursor = 0;
  DWORD fillPos = 0;
  {
    CsLock lock(m_cs);
    if (m_lpDSB != nullptr) m_lpDSB->GetCurrentPosition(&playCursor, &writeCursor);
    fillPos = m_dwFillPos;
  }
  CDebugPrim* prim = CDebugPrim::GetInstance();
  const float y = 480.0f;
  auto markerX = [](DWORD cursor) { return static_cast<float>(cursor / 1000 + 550); };
  prim->AddCircle(1, markerX(playCursor), y, 0xFFFFFFFF, 10.0f);
  prim->AddCircle(1, markerX(writeCursor), y, 0xFF00FF00, 15.0f);
  prim->AddCircle(1, markerX(fillPos), y, 0xFFFF0000, 10.0f);
}
