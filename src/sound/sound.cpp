/*
 * Sets up the process's DirectSound device, parses RIFF/WAVE images with the multimedia I/O
 * functions, and runs a player that holds one sound in one static buffer. Sound effects are not
 * played here: PlaySE only hands a path to the PCM manager's queue once set-up has succeeded. A
 * CWaveReader loads a file's whole image through CPackFile, opens it as memory, reads the format
 * and positions at the data chunk; each read then counts down that chunk's size in its MMCKINFO.
 * The static player keeps its reader open after loading, so its data can be copied again after a
 * lost buffer is restored.
 */
#include "sound/sound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sound/PCMManager.h"

LPDIRECTSOUND g_lpDS = nullptr;
LPDIRECTSOUNDBUFFER g_lpDSBPrimary = nullptr;
int g_bSoundReady = 0;
LPDIRECTSOUNDBUFFER g_lpDSBStatic = nullptr;
CWaveReader* g_pStaticReader = nullptr;
DWORD g_dwStaticBytes = 0;

namespace {

// The fixed part of a format (everything before cbSize), as the "fmt " chunk stores it.
const LONG kPcmFormatBytes = 16;
// The whole WAVEFORMATEX as files store it: the fixed part and cbSize.
const LONG kWaveFormatBytes = 18;

// A zeroed format block of 18 + extra bytes (never smaller than our WAVEFORMATEX).
WAVEFORMATEX* AllocWaveFormat(size_t extra) {
  // The max guards against a WAVEFORMATEX that the compiler pads beyond 18 bytes; with extra = 22
  // the block is 40 bytes and the extra bytes start at offset 18.
  const size_t bytes =
      std::max(sizeof(WAVEFORMATEX), static_cast<size_t>(kWaveFormatBytes) + extra);
  return static_cast<WAVEFORMATEX*>(std::calloc(1, bytes));
}

// a * b / c rounded to the nearest whole number, in 64 bits (MulDiv for the non-negative values
// of byte rates and times).
LONG MulDiv64(LONG a, LONG b, LONG c) {
  if (a < 0 || b < 0 || c <= 0) return -1;
  // Adding c / 2 before dividing rounds to the nearest value: 250 ms at 88200 bytes per second
  // gives (22050000 + 500) / 1000 = 22050.
  const long long result = (static_cast<long long>(a) * b + c / 2) / c;
  return static_cast<LONG>(std::min<long long>(result, 0x7FFFFFFF));
}

// Takes the pointer by reference so the global it names is nulled and cannot be released twice.
void ReleaseBuffer(LPDIRECTSOUNDBUFFER& lpDSB) {
  if (lpDSB != nullptr) {
    lpDSB->Release();
    lpDSB = nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Device
// ---------------------------------------------------------------------------------------------
int InitDirectSound(HWND hwnd) {
  // DirectSound is COM-based; FreeDirectSound balances this call with CoUninitialize.
  CoInitialize(nullptr);

  if (FAILED(DirectSoundCreate(nullptr, &g_lpDS, nullptr))) return -1;
  if (FAILED(g_lpDS->SetCooperativeLevel(hwnd, DSSCL_PRIORITY))) return -1;

  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  if (FAILED(g_lpDS->CreateSoundBuffer(&desc, &g_lpDSBPrimary, nullptr)) ||
      g_lpDSBPrimary == nullptr)
    return -1;

  // Block align 4 is 2 channels of 2 bytes each, so the byte rate is 22050 * 4 = 88200.
  WAVEFORMATEX wfx;
  std::memset(&wfx, 0, sizeof(wfx));
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = 2;
  wfx.nSamplesPerSec = 22050;
  wfx.wBitsPerSample = 16;
  wfx.nBlockAlign = 4;
  wfx.nAvgBytesPerSec = 22050 * 4;
  wfx.cbSize = 0;
  if (FAILED(g_lpDSBPrimary->SetFormat(&wfx))) return -1;

  // Set only after every step has succeeded; PlaySE and StopStaticSound check it.
  g_bSoundReady = 1;
  return 1;
}

void FreeDirectSound() {
  g_bSoundReady = 0;
  delete g_pStaticReader;
  g_pStaticReader = nullptr;
  g_dwStaticBytes = 0;
  ReleaseBuffer(g_lpDSBStatic);
  // Buffers made by the device are released before the device itself.
  ReleaseBuffer(g_lpDSBPrimary);
  if (g_lpDS != nullptr) {
    g_lpDS->Release();
    g_lpDS = nullptr;
  }
  CoUninitialize();
}

void StopStaticSound() {
  // After FreeDirectSound has run, everything here is already freed, so nothing is done.
  if (!g_bSoundReady) return;
  if (g_lpDSBStatic != nullptr) {
    DWORD status = 0;
    if (SUCCEEDED(g_lpDSBStatic->GetStatus(&status)) && (status & DSBSTATUS_PLAYING)) {
      g_lpDSBStatic->Stop();
      g_lpDSBStatic->SetCurrentPosition(0);
    }
  }
  if (g_pStaticReader != nullptr) {
    g_pStaticReader->Close();
    delete g_pStaticReader;
    g_pStaticReader = nullptr;
  }
  ReleaseBuffer(g_lpDSBStatic);
  g_dwStaticBytes = 0;
}

// The request goes to the PCM manager's queue, which starts sounds later, from its Execute.
void PlaySE(HWND /*hwnd*/, const char* path) {
  if (!g_bSoundReady || path == nullptr) return;
  CPCMManager::GetInstance()->Request(path);
}

// ---------------------------------------------------------------------------------------------
// RIFF/WAVE parsing
// ---------------------------------------------------------------------------------------------
void FreeWaveFormat(WAVEFORMATEX* pwfx) { std::free(pwfx); }

HRESULT ReadWaveHeader(HMMIO hmmio, MMCKINFO* pckRiff, WAVEFORMATEX** ppwfx) {
  if (ppwfx == nullptr || pckRiff == nullptr) return E_FAIL;
  *ppwfx = nullptr;

  // With no parent, the descent reads the first chunk of the file, which must be a RIFF chunk
  // whose form type is WAVE.
  if (mmioDescend(hmmio, pckRiff, nullptr, 0) != MMSYSERR_NOERROR) return E_FAIL;
  if (pckRiff->ckid != FOURCC_RIFF || pckRiff->fccType != mmioFOURCC('W', 'A', 'V', 'E'))
    return E_FAIL;

  MMCKINFO ckIn;
  std::memset(&ckIn, 0, sizeof(ckIn));
  ckIn.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(hmmio, &ckIn, pckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
  // A "fmt " chunk shorter than the fixed part cannot describe a format.
  if (ckIn.cksize < static_cast<DWORD>(kPcmFormatBytes)) return E_FAIL;

  BYTE fixed[kPcmFormatBytes];
  if (mmioRead(hmmio, reinterpret_cast<HPSTR>(fixed), kPcmFormatBytes) != kPcmFormatBytes)
    return E_FAIL;
  // The tag is copied out of the first two bytes rather than read through a cast, so alignment
  // does not matter.
  WORD formatTag = 0;
  std::memcpy(&formatTag, fixed, sizeof(formatTag));

  WAVEFORMATEX* pwfx = nullptr;
  // For PCM, any bytes after the fixed part are not read; the ascend below skips past them.
  if (formatTag == WAVE_FORMAT_PCM) {
    pwfx = AllocWaveFormat(0);
    if (pwfx == nullptr) return E_FAIL;
    std::memcpy(pwfx, fixed, kPcmFormatBytes);
    pwfx->cbSize = 0;
  } else {
    // The extra bytes must lie inside the "fmt " chunk: a chunk of only 16 bytes has none (reading
    // on would take the next chunk's header for cbSize), and a cbSize that runs past the chunk's
    // end describes a damaged file.
    WORD cbExtra = 0;
    if (ckIn.cksize >= static_cast<DWORD>(kWaveFormatBytes)) {
      if (mmioRead(hmmio, reinterpret_cast<HPSTR>(&cbExtra), sizeof(cbExtra)) != sizeof(cbExtra))
        return E_FAIL;
      // Example: a 20-byte chunk allows cbSize up to 2, because 18 + 2 = 20.
      if (static_cast<DWORD>(kWaveFormatBytes) + cbExtra > ckIn.cksize) return E_FAIL;
    }
    pwfx = AllocWaveFormat(cbExtra);
    if (pwfx == nullptr) return E_FAIL;
    std::memcpy(pwfx, fixed, kPcmFormatBytes);
    pwfx->cbSize = cbExtra;
    if (cbExtra > 0) {
      BYTE* extra = reinterpret_cast<BYTE*>(pwfx) + kWaveFormatBytes;
      if (mmioRead(hmmio, reinterpret_cast<HPSTR>(extra), cbExtra) != cbExtra) {
        FreeWaveFormat(pwfx);
        return E_FAIL;
      }
    }
  }

  // Ascending leaves the file position just past the "fmt " chunk, whatever part of it was read.
  if (mmioAscend(hmmio, &ckIn, 0) != MMSYSERR_NOERROR) {
    FreeWaveFormat(pwfx);
    return E_FAIL;
  }
  *ppwfx = pwfx;
  return S_OK;
}

// Reads the header of a freshly opened file; on success the handle goes to the caller, on failure
// it is closed.
static HRESULT ReadHeaderOrClose(HMMIO hmmio, HMMIO* phmmio, WAVEFORMATEX** ppwfx,
                                 MMCKINFO* pckRiff) {
  const HRESULT hr = ReadWaveHeader(hmmio, pckRiff, ppwfx);
  if (FAILED(hr)) {
    mmioClose(hmmio, 0);
    return hr;
  }
  *phmmio = hmmio;
  return S_OK;
}

HRESULT OpenWaveFile(const char* fileName, HMMIO* phmmio, WAVEFORMATEX** ppwfx, MMCKINFO* pckRiff) {
  if (fileName == nullptr || phmmio == nullptr || ppwfx == nullptr) return E_FAIL;
  *ppwfx = nullptr;
  // The name is cast to non-const only because mmioOpenA takes LPSTR.
  HMMIO hmmio = mmioOpenA(const_cast<LPSTR>(fileName), nullptr, MMIO_ALLOCBUF | MMIO_READ);
  if (hmmio == nullptr) return E_FAIL;
  return ReadHeaderOrClose(hmmio, phmmio, ppwfx, pckRiff);
}

HRESULT OpenWaveMemory(CPackFile* file, HMMIO* phmmio, WAVEFORMATEX** ppwfx, MMCKINFO* pckRiff) {
  if (file == nullptr || phmmio == nullptr || ppwfx == nullptr) return E_FAIL;
  *ppwfx = nullptr;
  // A file that was not found leaves no image; there is nothing to open then.
  if (file->GetData() == nullptr || file->GetSize() == 0) return E_FAIL;

  MMIOINFO info;
  std::memset(&info, 0, sizeof(info));
  // FOURCC_MEM reads straight from the file object's image, so that image must live as long as the
  // handle; CWaveReader keeps it in its m_file member.
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = reinterpret_cast<HPSTR>(file->GetData());
  info.cchBuffer = static_cast<LONG>(file->GetSize());
  HMMIO hmmio = mmioOpenA(nullptr, &info, MMIO_READ | MMIO_ALLOCBUF);
  if (hmmio == nullptr) return E_FAIL;

  return ReadHeaderOrClose(hmmio, phmmio, ppwfx, pckRiff);
}

HRESULT SeekWaveData(HMMIO hmmio, MMCKINFO* pck, MMCKINFO* pckRiff) {
  if (hmmio == nullptr || pck == nullptr || pckRiff == nullptr) return E_FAIL;
  // dwDataOffset points at the RIFF form type; skipping that FOURCC lets the search scan the
  // subchunks from the first one, wherever the handle was before, which is what lets Reset rewind.
  if (mmioSeek(hmmio, static_cast<LONG>(pckRiff->dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1)
    return E_FAIL;
  pck->ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(hmmio, pck, pckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
  return S_OK;
}

// pck->cksize counts the bytes still unread, so repeated calls move through the chunk and stop at
// its end.
HRESULT ReadWaveData(HMMIO hmmio, UINT size, BYTE* dest, MMCKINFO* pck, UINT* pcbRead) {
  if (pcbRead != nullptr) *pcbRead = 0;
  if (hmmio == nullptr || pck == nullptr) return E_FAIL;

  MMIOINFO info;
  // Reads go straight through the I/O buffer: mmioGetInfo exposes pchNext and pchEndRead,
  // mmioAdvance refills the buffer, and mmioSetInfo writes back the position the loop has reached.
  if (mmioGetInfo(hmmio, &info, 0) != MMSYSERR_NOERROR) return E_FAIL;

  // The request is capped at what is left; a read at the chunk's end succeeds with a count of 0.
  const UINT count = std::min<UINT>(size, pck->cksize);
  pck->cksize -= count;

  UINT done = 0;
  while (done < count) {
    if (info.pchNext >= info.pchEndRead) {
      if (mmioAdvance(hmmio, &info, MMIO_READ) != MMSYSERR_NOERROR) return E_FAIL;
      if (info.pchNext >= info.pchEndRead) return E_FAIL;  // the data ends before its chunk does
    }
    const UINT available = static_cast<UINT>(info.pchEndRead - info.pchNext);
    const UINT step = std::min(available, count - done);
    // With a null dest the bytes are only skipped, which is how SeekMs moves forward.
    if (dest != nullptr) std::memcpy(dest + done, info.pchNext, step);
    info.pchNext += step;
    done += step;
  }

  // Without this the handle would not see the new position, and the next read would start from the
  // old one.
  if (mmioSetInfo(hmmio, &info, 0) != MMSYSERR_NOERROR) return E_FAIL;
  if (pcbRead != nullptr) *pcbRead = count;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CWaveReader
// ---------------------------------------------------------------------------------------------
CWaveReader::CWaveReader() : m_pwfx(nullptr), m_hmmio(nullptr) {
  std::memset(&m_ck, 0, sizeof(m_ck));
  std::memset(&m_ckRiff, 0, sizeof(m_ckRiff));
}

CWaveReader::~CWaveReader() {
  Close();
  FreeWaveFormat(m_pwfx);
  m_pwfx = nullptr;
}

HRESULT CWaveReader::Open(const char* path) {
  // Everything from a previous Open is dropped first, so a reader can be opened again.
  FreeWaveFormat(m_pwfx);
  m_pwfx = nullptr;
  Close();
  m_file.Close();
  std::memset(&m_ck, 0, sizeof(m_ck));
  std::memset(&m_ckRiff, 0, sizeof(m_ckRiff));
  if (path == nullptr) return E_FAIL;

  // A file that is not found leaves an empty image, which the open below turns down.
  m_file.Read(path);
  HRESULT hr = OpenWaveMemory(&m_file, &m_hmmio, &m_pwfx, &m_ckRiff);
  if (FAILED(hr)) return hr;
  hr = Reset();
  if (FAILED(hr)) {
    // Without a data chunk there is nothing to read: the reader is left as closed as before.
    Close();
    FreeWaveFormat(m_pwfx);
    m_pwfx = nullptr;
  }
  return hr;
}

DWORD CWaveReader::GetDataBytesInFile() {
  if (m_pwfx == nullptr) return 0;
  const DWORD size = m_file.GetSize();
  // dwDataOffset is where the data starts inside the image: with a 1000-byte image and an offset
  // of 44, 956 bytes are really there.
  return m_ck.dwDataOffset < size ? size - m_ck.dwDataOffset : 0;
}

HRESULT CWaveReader::Reset() { return SeekWaveData(m_hmmio, &m_ck, &m_ckRiff); }

HRESULT CWaveReader::Read(UINT size, BYTE* dest, UINT* pcbRead) {
  return ReadWaveData(m_hmmio, size, dest, &m_ck, pcbRead);
}

int CWaveReader::Close() {
  if (m_hmmio != nullptr) {
    mmioClose(m_hmmio, 0);
    m_hmmio = nullptr;
  }
  return 0;
}

// Example: 250 ms at 88200 bytes per second is 22050 bytes, which rounds up to 22052 for a 4-byte
// block, so the skip never ends inside a sample frame.
HRESULT CWaveReader::SeekMs(int ms) {
  if (m_pwfx == nullptr) return E_FAIL;
  if (ms <= 0) return S_OK;
  // In 64 bits: the byte rate comes from the file and may be anything.
  const DWORD rate = std::min<DWORD>(m_pwfx->nAvgBytesPerSec, 0x7FFFFFFF);
  long long bytes = MulDiv64(ms, static_cast<LONG>(rate), 1000);
  if (bytes <= 0) return S_OK;
  const long long align = m_pwfx->nBlockAlign;
  if (align > 1 && bytes % align != 0) bytes += align - bytes % align;
  return Read(static_cast<UINT>(std::min<long long>(bytes, 0xFFFFFFFFll)), nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Volume helpers
// ---------------------------------------------------------------------------------------------
void FadeInBuffer(LPDIRECTSOUNDBUFFER lpDSB, DWORD dwPlayFlags) {
  if (lpDSB == nullptr) return;
  LONG volume = 0;
  lpDSB->GetVolume(&volume);
  // The play starts muted and the saved volume is set again straight after, so the sound begins at
  // its old volume.
  lpDSB->SetVolume(DSBVOLUME_MIN);
  lpDSB->Play(0, 0, dwPlayFlags);
  lpDSB->SetVolume(volume);
}

void FadeOutBuffer(LPDIRECTSOUNDBUFFER lpDSB) {
  if (lpDSB == nullptr) return;
  LONG volume = 0;
  lpDSB->GetVolume(&volume);
  // Example: from volume 0 the step is 10000 / 25 = 400, so the loop sets 0, -400, ... -9600 and
  // then silence.
  const LONG step = (volume - DSBVOLUME_MIN) / 25;
  for (LONG i = 0; i < 25; ++i) lpDSB->SetVolume(volume - step * i);
  lpDSB->SetVolume(DSBVOLUME_MIN);
  lpDSB->Stop();
  // The saved volume is set again after stopping, so the next play is not silent.
  lpDSB->SetVolume(volume);
  lpDSB->SetCurrentPosition(0);
}

void SetBufferVolume(LPDIRECTSOUNDBUFFER lpDSB, LONG lVolume) {
  if (lpDSB == nullptr) return;
  lpDSB->SetVolume(lVolume);
}

// ---------------------------------------------------------------------------------------------
// Static-buffer player
// ---------------------------------------------------------------------------------------------
HRESULT LoadStaticSound(HWND /*hwnd*/, const char* path) {
  delete g_pStaticReader;
  g_pStaticReader = nullptr;
  ReleaseBuffer(g_lpDSBStatic);
  g_dwStaticBytes = 0;
  if (g_lpDS == nullptr) return E_FAIL;

  // The reader stays open and at the first data byte after loading; FillStaticBuffer reads from
  // it.
  g_pStaticReader = new CWaveReader();
  // A file that cannot be read has no format to make a buffer from.
  HRESULT hr = g_pStaticReader->Open(path);
  if (FAILED(hr)) {
    delete g_pStaticReader;
    g_pStaticReader = nullptr;
    return hr;
  }

  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwFlags = DSBCAPS_STATIC;
  // Right after Open, GetSize is the whole data chunk, so the buffer holds the complete sound.
  desc.dwBufferBytes = g_pStaticReader->GetSize();
  desc.lpwfxFormat = g_pStaticReader->GetFormat();
  hr = g_lpDS->CreateSoundBuffer(&desc, &g_lpDSBStatic, nullptr);
  if (FAILED(hr) || g_lpDSBStatic == nullptr) {
    g_lpDSBStatic = nullptr;
    return FAILED(hr) ? hr : E_FAIL;
  }
  g_dwStaticBytes = desc.dwBufferBytes;
  return S_OK;
}

HRESULT FillStaticBuffer() {
  if (g_lpDSBStatic == nullptr || g_pStaticReader == nullptr) return E_FAIL;
  // At least 1 byte is asked for, so an empty sound still gets a block.
  HGLOBAL hBlock =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, g_dwStaticBytes > 0 ? g_dwStaticBytes : 1);
  if (hBlock == nullptr) return E_FAIL;
  BYTE* pBlock = static_cast<BYTE*>(GlobalLock(hBlock));
  if (pBlock == nullptr) {
    GlobalFree(hBlock);
    return E_FAIL;
  }

  HRESULT hr = g_pStaticReader->Read(g_dwStaticBytes, pBlock, nullptr);
  // Rewinding after the copy lets RestoreStaticBuffer fill the buffer again from the same reader.
  if (SUCCEEDED(hr)) hr = g_pStaticReader->Reset();
  if (SUCCEEDED(hr)) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    hr = g_lpDSBStatic->Lock(0, g_dwStaticBytes, &p1, &n1, &p2, &n2, 0);
    if (SUCCEEDED(hr)) {
      // The copy covers the first locked part only, and never more than the sound's size.
      if (p1 != nullptr) std::memcpy(p1, pBlock, std::min(n1, g_dwStaticBytes));
      g_lpDSBStatic->Unlock(p1, n1, p2, n2);
    }
  }

  GlobalUnlock(hBlock);
  GlobalFree(hBlock);
  return hr;
}

HRESULT LoadStaticSoundAndFill(HWND hwnd, const char* path) {
  HRESULT hr = LoadStaticSound(hwnd, path);
  if (FAILED(hr)) return hr;
  return FillStaticBuffer();
}

HRESULT PlayStaticSound(BOOL loop) {
  if (g_lpDSBStatic == nullptr) return E_FAIL;
  // A lost buffer has to be restored and refilled before Play can succeed.
  const HRESULT hr = RestoreStaticBuffer();
  if (FAILED(hr)) return hr;
  return g_lpDSBStatic->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
}

void StopStaticBuffer(BOOL rewind) {
  if (g_lpDSBStatic == nullptr) return;
  g_lpDSBStatic->Stop();
  if (rewind) g_lpDSBStatic->SetCurrentPosition(0);
}

int IsStaticSoundPlaying() {
  if (g_lpDSBStatic == nullptr) return 0;
  DWORD status = 0;
  if (FAILED(g_lpDSBStatic->GetStatus(&status))) return 0;
  return (status & DSBSTATUS_PLAYING) ? 1 : 0;
}

HRESULT GetStaticSoundStatus() {
  if (g_lpDSBStatic == nullptr) return E_FAIL;
  return IsStaticSoundPlaying() ? 1 : 0;
}

HRESULT RestoreStaticBuffer() {
  if (g_lpDSBStatic == nullptr) return E_FAIL;
  DWORD status = 0;
  HRESULT hr = g_lpDSBStatic->GetStatus(&status);
  if (FAILED(hr)) return hr;
  if (!(status & DSBSTATUS_BUFFERLOST)) return S_OK;

  // While another program holds the device, Restore keeps failing: give up after a while.
  for (int tries = 0;; ++tries) {
    hr = g_lpDSBStatic->Restore();
    if (hr != DSERR_BUFFERLOST) break;
    if (tries + 1 >= STATIC_RESTORE_TRIES) return E_FAIL;
    Sleep(STATIC_RESTORE_WAIT_MS);
  }
  if (FAILED(hr)) return hr;
  // A restored buffer has lost its bytes.
  return FillStaticBuffer();
}
