// The file object of the archive library: every reader of the game opens its files through
// CPackFile, which loads a whole file into one memory image, from a plain file on disk when one
// exists and otherwise from a pack archive ("<folder>.dat") that stands in for a folder.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "win32.h"

// Result codes of CPackFile::Read.
enum {
  PACK_READ_OK = 0,          // loaded
  PACK_READ_NOT_FOUND = 1,   // neither on disk nor in any archive
  PACK_READ_NO_SIZE = 2,     // the file's size cannot be read
  PACK_READ_NO_MEMORY = 3,   // the image cannot be allocated
  PACK_READ_FAILED = 4,      // the data cannot be read (the object is closed)
  PACK_READ_CLOSE_FAILED = 5,// the file handle cannot be closed (the object is closed)
  PACK_READ_BAD_MEMNAME = 6, // a name beginning with '!' is not of the form "!%x,%x"
  PACK_READ_EMPTY_NAME = -1, // empty name
};

// Result codes of CPackFile::ReadLine and CPackFile::ReadBytes.
enum {
  PACK_LINE_OK = 0,
  PACK_LINE_END = 1,      // read pointer at the end of the data
  PACK_LINE_TOO_LONG = 2, // the line did not fit; its first part is in the buffer
  PACK_LINE_NO_IMAGE = 3, // nothing loaded
};
enum {
  PACK_BYTES_OK = 0,
  PACK_BYTES_END = 1,
  PACK_BYTES_NO_IMAGE = 2,
};

// Result codes of CPackFile::Write.
enum {
  PACK_WRITE_OK = 0,
  PACK_WRITE_CANNOT_OPEN = 1,
  PACK_WRITE_FAILED = 2,
  PACK_WRITE_CLOSE_FAILED = 3,
};

// Archive magics (eight characters, no terminator).
#define PACK_MAGIC_PLAIN "pelkpack"  // 40-byte entries, members stored as they are
#define PACK_MAGIC_LUMENS "88lumens" // 44-byte entries, members stored or LZSS-packed
#define PACK_MAGIC_LONG "pelkpkDx"   // 268-byte entries (256-character names)
#define PACK_MAGIC_DIR "pelkpkEx"    // 40-byte entries, listed only by the directory walker
#define PACK_SCRAMBLE_MARKER "VQZ1"

// The entry table of each archive format, the one definition the readers, the directory walker
// and the archive tool share. An archive starts with its magic and a 32-bit entry count
// (PACK_HEADER_SIZE bytes), then one entry per member: the name (nameField bytes, zero-padded),
// the member's offset and size, and for packed formats its packed size (32-bit little-endian).
struct PackArchiveLayout {
  const char* magic;
  DWORD nameField;
  DWORD entrySize;
  bool packed;
};
constexpr DWORD PACK_HEADER_SIZE = 12;
constexpr PackArchiveLayout PACK_LAYOUT_PLAIN = {PACK_MAGIC_PLAIN, 32, 40, false};
constexpr PackArchiveLayout PACK_LAYOUT_LUMENS = {PACK_MAGIC_LUMENS, 32, 44, true};
constexpr PackArchiveLayout PACK_LAYOUT_LONG = {PACK_MAGIC_LONG, 256, 268, true};
constexpr PackArchiveLayout PACK_LAYOUT_DIR = {PACK_MAGIC_DIR, 32, 40, false};
constexpr DWORD PACK_MAX_ENTRY_SIZE = 268;
static_assert(PACK_LAYOUT_PLAIN.entrySize == PACK_LAYOUT_PLAIN.nameField + 8, "name, offset, size");
static_assert(PACK_LAYOUT_LUMENS.entrySize == PACK_LAYOUT_LUMENS.nameField + 12, "name, offset, size, packed");
static_assert(PACK_LAYOUT_LONG.entrySize == PACK_LAYOUT_LONG.nameField + 12, "name, offset, size, packed");
static_assert(PACK_LAYOUT_DIR.entrySize == PACK_LAYOUT_DIR.nameField + 8, "name, offset, size");
static_assert(PACK_MAX_ENTRY_SIZE == PACK_LAYOUT_LONG.entrySize, "the largest entry");

// The file object's interface.
class CPackFileBase {
 public:
  virtual int Open(const char* name, const char* mode) = 0;
  virtual int Write(const char* name, const void* buffer, DWORD size) = 0;
  virtual int Print(const char* text) = 0;
  virtual int Close() = 0;
  virtual FILE* GetStream() = 0;
  virtual int Read(const char* name) = 0;
  virtual std::string GetName() = 0;
  virtual std::string GetFileName() = 0;
  virtual std::string GetExtension() = 0;
  virtual BYTE* GetData() = 0;
  virtual DWORD GetSize() = 0;
  virtual int ReadLine(std::string& line) = 0;
  virtual int ReadLine(char* buffer, int size) = 0;
  virtual int ReadQuotedBlock(char* dest, int size) = 0;
  virtual void Rewind() = 0;
  // Copies up to size bytes from the read pointer; *copied (when given) receives their number.
  virtual int ReadBytes(void* buffer, DWORD size, DWORD* copied = nullptr) = 0;
  virtual int Save(const char* name) = 0;
  virtual int Scramble() = 0;
  virtual int Delete(const char* name) = 0;
  virtual int MakeDiskFile() = 0;
  virtual int ReadToVector(const char* name, std::vector<BYTE>& bytes) = 0;
  virtual int WriteLines(const char* name, const std::vector<std::string>& lines) = 0;
  virtual int WriteVector(const char* name, const std::vector<BYTE>& bytes) = 0;
  virtual ~CPackFileBase() {}
};

class CPackFile : public CPackFileBase {
 public:
  CPackFile();
  ~CPackFile() override;
  CPackFile(const CPackFile&) = delete;
  CPackFile& operator=(const CPackFile&) = delete;

  int Open(const char* name, const char* mode) override;
  int Write(const char* name, const void* buffer, DWORD size) override;
  int Print(const char* text) override;
  int Close() override;
  FILE* GetStream() override;
  int Read(const char* name) override;
  std::string GetName() override;
  std::string GetFileName() override;
  std::string GetExtension() override;
  BYTE* GetData() override;
  DWORD GetSize() override;
  int ReadLine(std::string& line) override;
  int ReadLine(char* buffer, int size) override;
  int ReadQuotedBlock(char* dest, int size) override;
  void Rewind() override;
  int ReadBytes(void* buffer, DWORD size, DWORD* copied = nullptr) override;
  int Save(const char* name) override;
  int Scramble() override;
  int Delete(const char* name) override;
  int MakeDiskFile() override;
  int ReadToVector(const char* name, std::vector<BYTE>& bytes) override;
  int WriteLines(const char* name, const std::vector<std::string>& lines) override;
  int WriteVector(const char* name, const std::vector<BYTE>& bytes) override;

  // Opens the plain file on disk at a game path (MakeFullPath) for reading, for a reader that
  // takes its own file from disk only: no archive and no search folder is tried, and only a
  // regular file opens (never a folder, a FIFO or a device, which could read as empty, never end
  // or hold the reader up). The handle is the caller's to close; INVALID_HANDLE_VALUE otherwise.
  HANDLE OpenDiskFile(const char* name);
  // Bytes left between the read pointer and the end of the image (0 without an image).
  DWORD GetBytesLeft() const;
  bool IsScrambled() const { return m_bScrambled != 0; }
  bool IsFromArchive() const { return m_bFromArchive != 0; }
  bool IsMemoryBlock() const { return m_bMemoryBlock != 0; }
  bool IsTemporary() const { return m_bTemporary != 0; }

  // The process-wide list of folders that Read and Open try after the name itself.
  static std::vector<std::string>& SearchDirectories();

 protected:
  int ReadOnce(const char* name);
  void ReleaseImage();

  FILE* m_fp;
  BYTE* m_lpImage;
  DWORD m_dwSize;
  BYTE* m_lpRead;
  std::string m_strName;
  BYTE m_bScrambled;
  BYTE m_bTemporary;
  BYTE m_bFromArchive;
  BYTE m_bMemoryBlock;
};

// ---------------------------------------------------------------------------------------------
// Path helpers of the library
// ---------------------------------------------------------------------------------------------
// Absolute path of a name against the base directory; every '/' becomes '\'.
std::string MakeFullPath(const std::string& name);
// Cuts a path to its folder (keeping the separator). 1 (path unchanged) when nothing can be cut.
int GetParentPath(std::string& path);
// The part after the last '\' or '/'.
std::string GetFileNamePart(const std::string& path);
void SetBaseDirectory(const char* text);
std::string GetBaseDirectory();
// Lower-cases ASCII letters in place, leaving Shift-JIS characters as they are.
void ToLowerPath(char* text);
void ToLowerPath(std::string& text);
// True for a Shift-JIS lead byte.
bool IsShiftJisLead(unsigned char c);
// The Windows directory with a trailing '\'.
std::string GetWindowsDirectoryPath();
// True when the file can be opened for reading.
bool CanOpenFile(const char* name);
// The name of the temporary file that a write makes beside `path` before renaming it onto the
// path: `path` with ".~<thread>-<attempt>" appended. The archive tool names its own the same
// way, so that a file left behind by an interrupted write looks the same whoever wrote it.
std::string MakeWriteTemporaryName(const std::string& path, int attempt);
// The "!address,size" name under which Read opens a block of caller memory. Only blocks named
// here can be opened that way; ForgetMemoryBlock withdraws the name.
std::string MakeMemoryBlockName(const void* address, size_t size);
void ForgetMemoryBlock(const void* address);

// ---------------------------------------------------------------------------------------------
// Stdio-like functions over a CPackFile
// ---------------------------------------------------------------------------------------------
// A file object that a text reader declares on its stack.
class CPackFileHolder : public CPackFile {
 public:
  CPackFileHolder() {}
};

// 1 when the file was loaded, else 0.
int pack_fopen(CPackFile* fp, const char* name);
// The buffer with the next line (CR LF kept), or null at the end, for an over-long line and
// without an image.
char* pack_fgets(char* buffer, int size, CPackFile* fp);
// Origin SEEK_SET rewinds first; then offset bytes are skipped forwards. Returns 0.
int pack_fseek(CPackFile* fp, long offset, int origin);
// The number of bytes copied (at most size * count), 0 at the end of the data.
size_t pack_fread(void* buffer, size_t size, size_t count, CPackFile* fp);
int pack_fclose(CPackFile* fp);
void pack_rewind(CPackFile* fp);

// A new file object that has read the named file; an empty pointer when Read failed.
std::unique_ptr<CPackFile> OpenPackFile(const char* name);
int pack_fseek(std::unique_ptr<CPackFile>& fp, long offset, int origin);
int pack_fclose(std::unique_ptr<CPackFile>& fp);
size_t pack_fread(void* buffer, size_t size, size_t count, std::unique_ptr<CPackFile>& fp);
void pack_rewind(std::unique_ptr<CPackFile>& fp);
char* pack_fgets(char* buffer, int size, std::unique_ptr<CPackFile>& fp);
