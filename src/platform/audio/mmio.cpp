// RIFF file I/O (mmio) over an image in memory: either the caller's memory (FOURCC_MEM) or a file
// read whole through the platform's file functions (so Windows paths resolve as everywhere else).
// The I/O buffer handed out by mmioGetInfo is the whole image. Every offset is checked against the
// image before it is used, in 64 bits, so damaged sizes can neither wrap nor reach outside.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "mmsystem.h"

namespace {

struct MmioFile {
  std::vector<char> owned;  // the image of a file opened by name
  char* image = nullptr;
  LONG size = 0;
  LONG position = 0;
  DWORD openFlags = 0;
  FOURCC ioProc = FOURCC_MEM;
};

// Open handles: a handle that is not in the set (closed, or never made) is refused, not followed.
std::mutex g_mutex;
std::unordered_set<MmioFile*> g_open;

MmioFile* Find(HMMIO hmmio) {
  MmioFile* file = reinterpret_cast<MmioFile*>(hmmio);
  return g_open.count(file) ? file : nullptr;
}

uint32_t ReadLe32(const char* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

// Takes pchNext back as the position when it lies inside the image.
bool TakePosition(MmioFile* file, const MMIOINFO* info) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(file->image);
  const uintptr_t next = reinterpret_cast<uintptr_t>(info->pchNext);
  if (next < begin || next - begin > static_cast<uintptr_t>(file->size)) return false;
  file->position = static_cast<LONG>(next - begin);
  return true;
}

void FillBufferInfo(const MmioFile* file, MMIOINFO* info) {
  info->cchBuffer = file->size;
  info->pchBuffer = file->image;
  info->pchNext = file->image + file->position;
  info->pchEndRead = file->image + file->size;
  info->pchEndWrite = file->image;  // reading only: nothing can be written
  info->lBufOffset = 0;
  info->lDiskOffset = file->size;
}

UINT OpenErrorOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return MMIOERR_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND: return MMIOERR_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED: return MMIOERR_ACCESSDENIED;
    case ERROR_SHARING_VIOLATION: return MMIOERR_SHARINGVIOLATION;
    case ERROR_TOO_MANY_OPEN_FILES: return MMIOERR_TOOMANYOPENFILES;
    default: return MMIOERR_CANNOTOPEN;
  }
}

// Reads the named file whole; 0 or an MMIOERR_ code.
UINT ReadWholeFile(LPCSTR name, std::vector<char>* bytes) {
  if (!name || !*name) return MMIOERR_FILENOTFOUND;
  HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OpenErrorOf(GetLastError());
  DWORD high = 0;
  const DWORD low = GetFileSize(handle, &high);
  UINT result = 0;
  if (low == INVALID_FILE_SIZE || high != 0 || low > 0x7FFFFFFFu) {
    result = MMIOERR_CANNOTREAD;
  } else {
    try {
      bytes->resize(low);
    } catch (const std::bad_alloc&) {
      result = MMIOERR_OUTOFMEMORY;
    }
    DWORD done = 0;
    while (result == 0 && done < low) {
      DWORD got = 0;
      if (!ReadFile(handle, bytes->data() + done, low - done, &got, nullptr) || got == 0) {
        result = MMIOERR_CANNOTREAD;
        break;
      }
      done += got;
    }
  }
  CloseHandle(handle);
  return result;
}

}  // namespace

HMMIO mmioOpenA(LPSTR pszFileName, LPMMIOINFO lpmmioinfo, DWORD fdwOpen) {
  auto fail = [lpmmioinfo](UINT error) -> HMMIO {
    if (lpmmioinfo) lpmmioinfo->wErrorRet = error;
    return nullptr;
  };
  constexpr DWORD kUnsupported = MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE | MMIO_PARSE | MMIO_DELETE |
                                 MMIO_EXIST | MMIO_GETTEMP;
  if (fdwOpen & kUnsupported) return fail(MMSYSERR_NOTSUPPORTED);

  std::unique_ptr<MmioFile> file(new (std::nothrow) MmioFile);
  if (!file) return fail(MMIOERR_OUTOFMEMORY);
  file->openFlags = fdwOpen;
  const FOURCC proc = lpmmioinfo ? lpmmioinfo->fccIOProc : 0;
  if (lpmmioinfo && lpmmioinfo->pIOProc) return fail(MMSYSERR_NOTSUPPORTED);
  if (proc == FOURCC_MEM) {
    if (lpmmioinfo->cchBuffer < 0) return fail(MMSYSERR_INVALPARAM);
    if (lpmmioinfo->cchBuffer > 0 && !lpmmioinfo->pchBuffer) return fail(MMSYSERR_INVALPARAM);
    file->image = lpmmioinfo->pchBuffer;
    file->size = lpmmioinfo->cchBuffer;
  } else if (proc == 0 || proc == FOURCC_DOS) {
    const UINT error = ReadWholeFile(pszFileName, &file->owned);
    if (error) return fail(error);
    file->image = file->owned.data();
    file->size = static_cast<LONG>(file->owned.size());
    file->ioProc = FOURCC_DOS;
  } else {
    return fail(MMSYSERR_NOTSUPPORTED);
  }
  if (lpmmioinfo) lpmmioinfo->wErrorRet = 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  try {
    g_open.insert(file.get());
  } catch (const std::bad_alloc&) {
    return fail(MMIOERR_OUTOFMEMORY);
  }
  return reinterpret_cast<HMMIO>(file.release());
}

MMRESULT mmioClose(HMMIO hmmio, UINT) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MmioFile* file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  g_open.erase(file);
  delete file;
  return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MmioFile* file = Find(hmmio);
  if (!file || cch < 0 || (cch > 0 && !pch)) return -1;
  const LONG count = std::min(cch, file->size - file->position);
  if (count > 0) std::memcpy(pch, file->image + file->position, static_cast<size_t>(count));
  file->position += count;
  return count;
}

LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MmioFile* file = Find(hmmio);
  if (!file) return -1;
  int64_t base;
  switch (iOrigin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = file->position; break;
    case SEEK_END: base = file->size; break;
    default: return -1;
  }
  const int64_t target = base + lOffset;
  if (target < 0 || target > file->size) return -1;
  file->position = static_cast<LONG>(target);
  return file->position;
}

MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO lpck, LPCMMCKINFO lpckParent, UINT wFlags) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MmioFile* file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (!lpck) return MMSYSERR_INVALPARAM;
  const UINT find = wFlags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
  if (find != 0 && find != MMIO_FINDCHUNK && find != MMIO_FINDRIFF && find != MMIO_FINDLIST)
    return MMSYSERR_INVALFLAG;

  // The search stays inside the parent's data and the image.
  int64_t end = file->size;
  if (lpckParent) end = std::min<int64_t>(end, int64_t{lpckParent->dwDataOffset} + lpckParent->cksize);
  int64_t at = file->position;
  if (lpckParent && at < lpckParent->dwDataOffset) return MMIOERR_CHUNKNOTFOUND;

  for (;;) {
    if (at + 8 > end) return MMIOERR_CHUNKNOTFOUND;
    MMCKINFO chunk{};
    chunk.ckid = ReadLe32(file->image + at);
    chunk.cksize = ReadLe32(file->image + at + 4);
    chunk.dwDataOffset = static_cast<DWORD>(at + 8);
    const bool isList = chunk.ckid == FOURCC_RIFF || chunk.ckid == FOURCC_LIST;
    if (isList) {
      if (at + 12 > end) return MMIOERR_CHUNKNOTFOUND;
      chunk.fccType = ReadLe32(file->image + at + 8);
    }
    bool match = true;
    if (find == MMIO_FINDCHUNK) match = chunk.ckid == lpck->ckid;
    if (find == MMIO_FINDRIFF) match = chunk.ckid == FOURCC_RIFF && chunk.fccType == lpck->fccType;
    if (find == MMIO_FINDLIST) match = chunk.ckid == FOURCC_LIST && chunk.fccType == lpck->fccType;
    if (match) {
      *lpck = chunk;
      file->position = static_cast<LONG>(at + (isList ? 12 : 8));
      return MMSYSERR_NOERROR;
    }
    // On to the next chunk: its data and the pad byte of an odd size.
    at += 8 + int64_t{chunk.cksize} + (chunk.cksize & 1);
  }
}

MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO lpck, UINT) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MmioFile* file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (!lpck) return MMSYSERR_INVALPARAM;
  const int64_t dataEnd = int64_t{lpck->dwDataOffset} + lpck->cksize;
  if (dataEnd > file->size) return MMIOERR_CANNOTSEEK;
  // The pad byte of an odd-sized last chunk is often missing: the end of the image will do.
  file->position = static_cast<LONG>(std::min<int64_t>(dataEnd + (lpck->cksize & 1), file->size));
  return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MmioFile* file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (!lpmmioinfo) return MMSYSERR_INVALPARAM;
  std::memset(lpmmioinfo, 0, sizeof(MMIOINFO));
  lpmmioinfo->dwFlags = file->openFlags;
  lpmmioinfo->fccIOProc = file->ioProc;
  FillBufferInfo(file, lpmmioinfo);
  lpmmioinfo->hmmio = hmmio;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO hmmio, LPCMMIOINFO lpmmioinfo, UINT) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MmioFile* file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (!lpmmioinfo || !TakePosition(file, lpmmioinfo)) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT wFlags) {
  std::lock_guard<std::mutex> lock(g_mutex);
  MmioFile* file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (wFlags & MMIO_WRITE) return MMIOERR_CANNOTWRITE;
  if (!lpmmioinfo || !TakePosition(file, lpmmioinfo)) return MMSYSERR_INVALPARAM;
  // The whole image is the buffer already: nothing more to bring in, and at its end the buffer
  // handed out is empty.
  FillBufferInfo(file, lpmmioinfo);
  return MMSYSERR_NOERROR;
}

FOURCC mmioStringToFOURCCA(LPCSTR sz, UINT uFlags) {
  char code[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; sz && i < 4 && sz[i]; ++i) {
    char c = sz[i];
    if ((uFlags & MMIO_TOUPPER) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    code[i] = c;
  }
  return mmioFOURCC(code[0], code[1], code[2], code[3]);
}
