// Stdio-like functions over the file object, so that readers take their files transparently
// from disk or from a pack archive.
#include <cstdint>
#include <cstdio>

#include "pack/pelkfile.h"

// Returns 1 only when the file object reads the named file; a null object or any other read status
// gives 0.
int pack_fopen(CPackFile* fp, const char* name) {
  if (!fp) return 0;
  return fp->Read(name) == PACK_READ_OK ? 1 : 0;
}

// Hands back the caller's own buffer when a line is read, and null on a null argument or any other
// line status, so loops written for fgets stop at the end.
char* pack_fgets(char* buffer, int size, CPackFile* fp) {
  if (!fp || !buffer) return nullptr;
  return fp->ReadLine(buffer, size) == PACK_LINE_OK ? buffer : nullptr;
}

int pack_fseek(CPackFile* fp, long offset, int origin) {
  if (!fp) return 0;
  // Only SEEK_SET rewinds first; every other origin skips forwards from the current position, and
  // a zero or negative offset moves nothing. The function returns 0 even when a read stops early.
  // For example, an offset of 600 reads 255, 255, then 90.
  if (origin == SEEK_SET) fp->Rewind();
  // Skips forwards by reading through a scratch buffer; there is no way back but a rewind.
  BYTE scratch[255];
  while (offset > 0) {
    const DWORD piece = offset > 255 ? 255 : static_cast<DWORD>(offset);
    DWORD copied = 0;
    if (fp->ReadBytes(scratch, piece, &copied) != PACK_BYTES_OK || copied == 0) break;
    offset -= static_cast<long>(copied);
  }
  return 0;
}

size_t pack_fread(void* buffer, size_t size, size_t count, CPackFile* fp) {
  if (!fp || size == 0 || count == 0) return 0;
  // The byte count saturates at 0xFFFFFFFF instead of wrapping when size times count overflows.
  size_t total = 0xFFFFFFFFu;
  if (count <= total / size) total = size * count;
  DWORD copied = 0;
  if (fp->ReadBytes(buffer, static_cast<DWORD>(total), &copied) != PACK_BYTES_OK) return 0;
  // This is the number of bytes ReadBytes reports, not a count of items; any status but
  // PACK_BYTES_OK gives 0.
  return copied;
}

int pack_fclose(CPackFile* fp) {
  if (!fp) return EOF;
  return fp->Close();
}

void pack_rewind(CPackFile* fp) {
  if (fp) fp->Rewind();
}

std::unique_ptr<CPackFile> OpenPackFile(const char* name) {
  std::unique_ptr<CPackFile> file(new CPackFile);
  // A failed read frees the object and hands back null.
  if (file->Read(name) != PACK_READ_OK) file.reset();
  return file;
}

// These overloads pass the held pointer on, and the caller keeps ownership; a fclose through them
// leaves the object alive.
int pack_fseek(std::unique_ptr<CPackFile>& fp, long offset, int origin) { return pack_fseek(fp.get(), offset, origin); }
int pack_fclose(std::unique_ptr<CPackFile>& fp) { return pack_fclose(fp.get()); }
size_t pack_fread(void* buffer, size_t size, size_t count, std::unique_ptr<CPackFile>& fp) {
  return pack_fread(buffer, size, count, fp.get());
}
void pack_rewind(std::unique_ptr<CPackFile>& fp) { pack_rewind(fp.get()); }
char* pack_fgets(char* buffer, int size, std::unique_ptr<CPackFile>& fp) { return pack_fgets(buffer, size, fp.get()); }
