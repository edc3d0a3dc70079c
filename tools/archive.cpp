// Pack archives on the host side.
#include "archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>

#include "pack/pelkfile.h"
#include "pack/pelklzss.h"

namespace fs = std::filesystem;

namespace pelkpack {

namespace {

// Maps each Format to its layout constant. The final return is reached only by a Format value
// outside the four enumerators, such as a cast integer, and falls back to the plain layout.
const PackArchiveLayout& LayoutOf(Format format) {
  switch (format) {
    case Format::Plain: return PACK_LAYOUT_PLAIN;
    case Format::Lumens: return PACK_LAYOUT_LUMENS;
    case Format::Long: return PACK_LAYOUT_LONG;
    case Format::DirList: return PACK_LAYOUT_DIR;
  }
  return PACK_LAYOUT_PLAIN;
}

// Stores v little-endian into four bytes that must already exist at out[at..at+3]. It never grows
// the vector, which is why BuildArchive sizes the header and table up front. Example: 0x12345678
// is written as 78 56 34 12.
void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
  out[at + 2] = static_cast<uint8_t>(v >> 16);
  out[at + 3] = static_cast<uint8_t>(v >> 24);
}

// Reads four little-endian bytes, so the caller must make sure four bytes are readable at p. Each
// byte is widened to uint32_t before shifting, so p[3] << 24 never passes through a signed int.
uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Lowers ASCII A–Z only and leaves every other byte, 8-bit ones included, as it is, so the result
// does not depend on the locale. Used for format names, duplicate detection and the ".dat" suffix
// test.
std::string ToLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A member name that would land outside the folder it is unpacked into.
bool IsUnsafeName(const std::string& name) {
  // A name is refused when it starts with a separator or holds a ':' anywhere, so "C:x" and "\x"
  // are both refused before any part is looked at.
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return true;
  size_t start = 0;
  for (;;) {
    // Both '\' and '/' split parts, and every part is checked. "data\..\x" fails at "..". "a//b"
    // and a trailing "a\" fail on an empty part. "a\b" passes: "a" is fine, then "b" is fine and
    // ends the name.
    size_t end = name.find_first_of("\\/", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// LZSS gives at most 18 bytes for every 17/8 packed bytes (the game's reader uses the same
// bound): a packed member claiming more is damage, and is refused before anything is allocated.
bool PlausibleSize(const Entry& entry) {
  // Stored members, where packed equals size, pass unconditionally. Otherwise dwSize may be at
  // most dwPacked * 9 + 144, worked in 64 bits so the product cannot wrap. Example: 16 packed
  // bytes allow up to 288, so a claim of 300 is refused.
  return entry.dwPacked == entry.dwSize ||
         static_cast<uint64_t>(entry.dwSize) <= static_cast<uint64_t>(entry.dwPacked) * 9 + 144;
}

// A member name as it may be shown on a terminal: control characters (and the bytes of 8-bit
// control codes) are written as \xNN, so a name cannot send escape sequences.
std::string Printable(const std::string& name) {
  // Bytes 0x00–0x1F and 0x7F–0x9F become the four characters \xNN. The 5-byte buffer holds those
  // four plus snprintf's terminator. Every other byte, 0xA0 and up included, is copied unchanged.
  std::string text;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

// Callers copy or compare exactly 8 bytes of this magic: BuildArchive writes it at offset 0 and
// ParseArchive matches it there.
const char* FormatMagic(Format format) { return LayoutOf(format).magic; }

// Case-insensitive, and accepts either a format's magic or its short alias, so "88LUMENS" and
// "lumens" both give Lumens. On no match it returns false and leaves *format untouched.
bool FormatFromText(const std::string& text, Format* format) {
  const std::string t = ToLower(text);
  if (t == "pelkpack" || t == "plain") {
    *format = Format::Plain;
  } else if (t == "88lumens" || t == "lumens") {
    *format = Format::Lumens;
  } else if (t == "pelkpkdx" || t == "long") {
    *format = Format::Long;
  } else if (t == "pelkpkex" || t == "dirlist") {
    *format = Format::DirList;
  } else {
    return false;
  }
  return true;
}

size_t MaxNameLength(Format format) { return LayoutOf(format).nameField - 1; }

bool BuildArchive(const std::vector<Member>& members, Format format, bool pack, std::vector<uint8_t>* out,
                  std::string* error) {
  const PackArchiveLayout& layout = LayoutOf(format);
  // seen holds every lower-cased name so far, searched linearly, so names differing only in ASCII
  // letter case count as duplicates. All names are validated before any archive bytes are built,
  // so a bad name leaves *out untouched.
  std::vector<std::string> seen;
  for (const Member& m : members) {
    if (m.strName.empty()) {
      *error = "a member has an empty name";
      return false;
    }
    // The length is counted in bytes. A name of exactly MaxNameLength bytes still gets its
    // terminating 0 from the zero-filled table.
    if (m.strName.size() > MaxNameLength(format)) {
      *error = "member name too long for " + std::string(FormatMagic(format)) + " (at most " +
               std::to_string(MaxNameLength(format)) + " characters): " + m.strName;
      return false;
    }
    const std::string lower = ToLower(m.strName);
    if (std::find(seen.begin(), seen.end(), lower) != seen.end()) {
      *error = "two members have the same name (letter case aside): " + m.strName;
      return false;
    }
    seen.push_back(lower);
  }
  // The table starts at PACK_HEADER_SIZE with entrySize bytes per member, and member data begins
  // right after it. Example: 3 Lumens members of 44-byte entries put the table end at
  // PACK_HEADER_SIZE + 132. The sum is 64-bit so a huge count cannot wrap.
  const uint64_t tableEnd = PACK_HEADER_SIZE + static_cast<uint64_t>(members.size()) * layout.entrySize;
  // Counts and offsets are 32-bit fields, so both the member count and the table end must fit in
  // 32 bits.
  if (members.size() > 0xFFFFFFFFu || tableEnd > 0xFFFFFFFFu) {
    *error = "too many members";
    return false;
  }
  // Zero-filled so that the unused bytes of each name field terminate and pad the name.
  std::vector<uint8_t> bytes(static_cast<size_t>(tableEnd), 0);
  // The magic goes at bytes 0..7 and the LE32 member count at byte 8, the same positions
  // ParseArchive reads.
  std::memcpy(bytes.data(), FormatMagic(format), 8);
  PutLE32(bytes, 8, static_cast<uint32_t>(members.size()));
  CLzss lzss;
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    if (m.data.size() > 0xFFFFFFFFu) {
      *error = "member too large: " + m.strName;
      return false;
    }
    const uint32_t size = static_cast<uint32_t>(m.data.size());
    const uint8_t* stored = m.data.data();
    uint32_t storedSize = size;
    BYTE* packed = nullptr;
    DWORD packedSize = 0;
    // A member is packed only when packing is asked for, the layout has a stored-size field,
    // Encode returns 0, and the result is strictly smaller. A 100-byte member that packs to 100 is
    // stored raw. So a packed member never has packedSize equal to size, which is the test
    // LoadMember uses to tell stored from packed.
    if (pack && layout.packed &&
        lzss.Encode(m.data.data(), &packed, size, &packedSize, true) == 0 && packedSize < size) {
      stored = packed;
      storedSize = packedSize;
    }
    // bytes.size() is where this member's data will start. The whole archive must stay within
    // 32-bit offsets, and the packed buffer is freed on this early return too.
    if (bytes.size() + static_cast<uint64_t>(storedSize) > 0xFFFFFFFFu) {
      delete[] packed;
      *error = "the archive would exceed 4 GiB";
      return false;
    }
    // Entry slot i. The name is copied without a terminator because the table is already zero.
    const size_t at = PACK_HEADER_SIZE + i * layout.entrySize;
    std::memcpy(&bytes[at], m.strName.data(), m.strName.size());
    // The offset is the archive's length before the insert, which is exactly where the data lands.
    // The size field always holds the unpacked size.
    PutLE32(bytes, at + layout.nameField, static_cast<uint32_t>(bytes.size()));
    PutLE32(bytes, at + layout.nameField + 4, size);
    // Only packed layouts have a third field. For the others ParseArchive sets dwPacked to dwSize.
    if (layout.packed) PutLE32(bytes, at + layout.nameField + 8, storedSize);
    bytes.insert(bytes.end(), stored, stored + storedSize);
    // Encode's buffer is released for every member. It is null when packing was not tried, and
    // delete[] of null does nothing.
    delete[] packed;
  }
  // The swap replaces *out only once the whole archive was built.
  out->swap(bytes);
  return true;
}

bool ParseArchive(const std::vector<uint8_t>& bytes, Format* format, std::vector<Entry>* entries,
                  std::string* error) {
  // Entries are cleared first and appended one by one. On failure the entries parsed before the
  // damaged one remain, and *format is set only on success.
  entries->clear();
  if (bytes.size() < PACK_HEADER_SIZE) {
    *error = "not a pack archive (shorter than its header)";
    return false;
  }
  Format f = Format::Plain;
  bool known = false;
  for (Format candidate : {Format::Plain, Format::Lumens, Format::Long, Format::DirList}) {
    if (std::memcmp(bytes.data(), FormatMagic(candidate), 8) == 0) {
      f = candidate;
      known = true;
    }
  }
  if (!known) {
    *error = "not a pack archive (unknown magic)";
    return false;
  }
  const PackArchiveLayout& layout = LayoutOf(f);
  // The count is read from offset 8. The whole table's extent is checked in 64 bits before any
  // entry is read. Example: a count of 0xFFFFFFFF with 40-byte entries needs about 160 GB and is
  // refused at once.
  const uint32_t count = GetLE32(&bytes[8]);
  if (PACK_HEADER_SIZE + static_cast<uint64_t>(count) * layout.entrySize > bytes.size()) {
    *error = "damaged archive: the entry table (" + std::to_string(count) + " entries) reaches past the end";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = &bytes[PACK_HEADER_SIZE + static_cast<size_t>(i) * layout.entrySize];
    Entry e;
    const char* field = reinterpret_cast<const char*>(p);
    // strnlen is bounded by the name field, so a field without a 0 gives exactly nameField
    // characters instead of running into the offset bytes.
    e.strName.assign(field, strnlen(field, layout.nameField));
    e.dwOffset = GetLE32(p + layout.nameField);
    e.dwSize = GetLE32(p + layout.nameField + 4);
    // Layouts without a stored-size field mark every member as stored by setting dwPacked to
    // dwSize.
    e.dwPacked = layout.packed ? GetLE32(p + layout.nameField + 8) : e.dwSize;
    // Summed in 64 bits: in 32 bits, an offset of 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and
    // pass.
    if (static_cast<uint64_t>(e.dwOffset) + e.dwPacked > bytes.size()) {
      *error = "damaged archive: member " + Printable(e.strName) + " reaches past the end";
      return false;
    }
    // Checked here as well, so even listing a damaged archive fails, not only extracting from it.
    if (!PlausibleSize(e)) {
      *error = "damaged archive: member " + Printable(e.strName) + " claims " + std::to_string(e.dwSize) +
               " bytes from " + std::to_string(e.dwPacked) + " packed";
      return false;
    }
    entries->push_back(e);
  }
  *format = f;
  return true;
}

bool LoadMember(const std::vector<uint8_t>& bytes, const Entry& entry, std::vector<uint8_t>* data,
                std::string* error) {
  // The range and size checks are repeated so that an Entry which did not come from ParseArchive
  // is still checked against these bytes.
  if (static_cast<uint64_t>(entry.dwOffset) + entry.dwPacked > bytes.size()) {
    *error = "damaged archive: member " + Printable(entry.strName) + " reaches past the end";
    return false;
  }
  if (!PlausibleSize(entry)) {
    *error = "damaged archive: member " + Printable(entry.strName) + " claims " + std::to_string(entry.dwSize) +
             " bytes from " + std::to_string(entry.dwPacked) + " packed";
    return false;
  }
  const uint8_t* stored = bytes.data() + entry.dwOffset;
  // Equal sizes mean stored: BuildArchive keeps packed data only when it is strictly smaller.
  if (entry.dwPacked == entry.dwSize) {
    data->assign(stored, stored + entry.dwSize);
    return true;
  }
  // The output is sized to dwSize up front, and the decoder gets that buffer together with its
  // exact length.
  data->assign(entry.dwSize, 0);
  // A packed member claiming 0 bytes yields empty data without calling the decoder.
  if (entry.dwSize == 0) return true;
  CLzss lzss;
  BYTE* dest = data->data();
  // Any result other than LZSS_OK is reported as damaged data.
  if (lzss.Decode(stored, entry.dwPacked, &dest, entry.dwSize, false) != LZSS_OK) {
    *error = "damaged archive: the packed data of " + Printable(entry.strName) + " is broken";
    return false;
  }
  return true;
}

bool ReadHostFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  // Reads the whole file into memory.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end sets eof and fail but not bad, so only bad() marks a real read error.
  if (in.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The write happens only if the file opened, and close only if the write succeeded. close
  // flushes, so a failed flush also leaves !out. A partial file may remain after a failure.
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool CollectFolder(const std::string& folder, std::vector<Member>* members, std::string* error) {
  members->clear();
  std::error_code ec;
  // Any error on the folder check is reported as "not a folder".
  if (!fs::is_directory(folder, ec)) {
    *error = "not a folder: " + folder;
    return false;
  }
  std::vector<std::pair<std::string, fs::path>> files;
  // The iterator is made without follow_directory_symlink, so links to folders are not descended.
  // is_regular_file follows links, so a link to a file is packed as that file's bytes.
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), folder, ec).generic_string();
    // Separators become '\', the archive's convention. Example: "sub/a.bmp" becomes "sub\a.bmp".
    std::replace(rel.begin(), rel.end(), '/', '\\');
    files.emplace_back(rel, it->path());
  }
  if (ec) {
    *error = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  // The pair sorts by name first, byte-wise and case-sensitive, so member order does not depend on
  // the directory listing.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    Member m;
    m.strName = f.first;
    // The first unreadable file aborts the run, with members holding only the files read so far.
    if (!ReadHostFile(f.second.string(), &m.data, error)) return false;
    members->push_back(std::move(m));
  }
  return true;
}

namespace {

// Printed on help and after every usage error.
const char kUsage[] =
    "usage: pelkpack pack [-f FORMAT] [--store] FOLDER [ARCHIVE]\n"
    "       pelkpack list ARCHIVE\n"
    "       pelkpack extract ARCHIVE [FOLDER]\n"
    "\n"
    "pack     makes an archive of every file under FOLDER (default ARCHIVE: FOLDER.dat beside it);\n"
    "         members are named relative to FOLDER with '\\' between folders\n"
    "         -f FORMAT  88lumens (default; members LZSS-packed when smaller), pelkpkDx (the same\n"
    "                    with names up to 255 characters), pelkpack (members stored) or pelkpkEx\n"
    "                    (stored; listed by the directory walker only)\n"
    "         --store    store every member as it is\n"
    "list     prints each member: stored bytes, size, name\n"
    "extract  writes every member under FOLDER (default: the archive's name without .dat); a\n"
    "         plain file at a member's name is replaced. A member is refused, and named, when\n"
    "         anything but a plain file has its name in FOLDER (a link, folder, FIFO, device)\n"
    "         or a folder on its way is a link or no folder; the other members are still\n"
    "         written, and the exit code is 1\n";

// Strips trailing separators but keeps one character, so "/" stays "/". "data//" becomes "data",
// making the default archive "data.dat" rather than "data/.dat".
std::string StripSeparators(std::string s) {
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

// args[0] is the command word. Options and positional arguments may be mixed. Returns 2 for usage
// errors, 1 for failures and 0 on success.
int Pack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Format format = Format::Lumens;
  bool pack = true;
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-f") {
      // -f consumes the next argument, hence the ++i below.
      if (i + 1 >= args.size() || !FormatFromText(args[i + 1], &format)) {
        err << "pelkpack: -f needs one of 88lumens, pelkpkDx, pelkpack, pelkpkEx\n";
        return 2;
      }
      ++i;
    } else if (args[i] == "--store") {
      pack = false;
    } else if (!args[i].empty() && args[i][0] == '-') {
      err << "pelkpack: unknown option " << args[i] << "\n" << kUsage;
      return 2;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.empty() || positional.size() > 2) {
    err << kUsage;
    return 2;
  }
  const std::string folder = StripSeparators(positional[0]);
  const std::string archive = positional.size() > 1 ? positional[1] : folder + ".dat";
  std::vector<Member> members;
  std::vector<uint8_t> bytes;
  std::string error;
  // Short-circuits: error holds the message of whichever step failed first.
  if (!CollectFolder(folder, &members, &error) || !BuildArchive(members, format, pack, &bytes, &error) ||
      !WriteHostFile(archive, bytes, &error)) {
    err << "pelkpack: " << error << "\n";
    return 1;
  }
  out << archive << ": " << members.size() << " members, " << bytes.size() << " bytes (" << FormatMagic(format)
      << ")\n";
  return 0;
}

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Exactly one archive argument. Members are listed from the table only and are never decoded.
  if (args.size() != 2) {
    err << kUsage;
    return 2;
  }
  std::vector<uint8_t> bytes;
  std::vector<Entry> entries;
  Format format;
  std::string error;
  if (!ReadHostFile(args[1], &bytes, &error) || !ParseArchive(bytes, &format, &entries, &error)) {
    err << "pelkpack: " << args[1] << ": " << error << "\n";
    return 1;
  }
  out << FormatMagic(format) << " " << entries.size() << " members\n";
  for (const Entry& e : entries) {
    // Stored bytes come first, then the unpacked size, each right-aligned in 10 columns.
    out << std::setw(10) << e.dwPacked << " " << std::setw(10) << e.dwSize << " " << Printable(e.strName) << "\n";
  }
  return 0;
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  // -1 means no descriptor. Copying is deleted so each descriptor is closed exactly once, by Reset
  // or by the destructor.
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // The current descriptor is closed before the new one is taken over.
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

const char* KindOf(mode_t mode) {
  // Links are tested first. The callers stat with AT_SYMLINK_NOFOLLOW, so a link reports itself
  // rather than its target.
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISREG(mode)) return "a plain file";
  return "of an unknown kind";
}

// Must run right after the failing call, before anything else can change errno.
std::string ErrnoText() { return std::strerror(errno); }

bool WriteAll(int fd, const std::vector<uint8_t>& data) {
  size_t done = 0;
  while (done < data.size()) {
    // Loops over partial writes and retries on EINTR. A write of 0 counts as failure, so the loop
    // cannot spin forever.
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes one member below the output folder open at `root` (shown as `folder` in messages).
// Each folder on the way is entered only when it is a real folder (made when missing), never
// through a link, and the member's name is taken only when it is free or a plain file: nothing
// is written through a link and no FIFO or device is opened. The data goes to a new file beside
// the name first, made exclusively, and is then renamed onto the name, as the game's own writer
// does: a failed write leaves what was there as it was. False with the reason otherwise.
bool WriteMember(int root, const std::string& folder, const std::vector<std::string>& parts,
                 const std::vector<uint8_t>& data, std::string* why) {
  // entered owns the folder most recently opened. Each Reset closes the one before, so at most one
  // descriptor besides root is held, and root stays the caller's to close.
  Descriptor entered;
  int at = root;
  std::string where = folder;
  struct stat st;
  // Every part but the last is a folder. Example: "a\b\c.bmp" enters a, then b, and writes c.bmp
  // there.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const char* part = parts[i].c_str();
    where += "/" + parts[i];
    // With AT_SYMLINK_NOFOLLOW a link is seen as a link and refused as no folder.
    if (fstatat(at, part, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        *why = Printable(where) + " is " + KindOf(st.st_mode) + ", not a folder";
        return false;
      }
    } else if (errno != ENOENT || (mkdirat(at, part, 0777) != 0 && errno != EEXIST)) {
      *why = "cannot make folder " + Printable(where) + ": " + ErrnoText();
      return false;
    }
    // O_NOFOLLOW: a link put there since the look above is not entered either.
    const int next = openat(at, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      *why = Printable(where) + " is no real folder (" + ErrnoText() + ")";
      return false;
    }
    entered.Reset(next);
    at = next;
  }
  const std::string& name = parts.back();
  where += "/" + name;
  // The member's own name is taken only when it is free or already a plain file.
  if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) {
      *why = Printable(where) + " is " + KindOf(st.st_mode);
      return false;
    }
  } else if (errno != ENOENT) {
    *why = "cannot look at " + Printable(where) + ": " + ErrnoText();
    return false;
  }
  // The temporary name keeps to the length a file name may have, however long the member's is.
  const std::string stem = name.size() > 200 ? name.substr(0, 200) : name;
  std::string temporary;
  int fd = -1;
  // Up to 100 names are tried. O_EXCL fails on any existing entry, and a link too, with EEXIST,
  // which moves on to the next attempt. Any other error stops at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = MakeWriteTemporaryName(stem, attempt);
    fd = openat(at, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *why = "cannot write beside " + Printable(where) + ": " + ErrnoText();
    return false;
  }
  const bool written = WriteAll(fd, data);
  // The write error text is taken before close, which may change errno.
  const std::string writeError = written ? std::string() : ErrnoText();
  // A failing close counts as a failed write. The temporary file is removed so nothing
  // half-written stays beside the name.
  if (close(fd) != 0 || !written) {
    *why = "cannot write " + Printable(where) + ": " + (written ? ErrnoText() : writeError);
    unlinkat(at, temporary.c_str(), 0);
    return false;
  }
  // The rename replaces the name itself: whatever appeared there meanwhile is never written into.
  if (renameat(at, temporary.c_str(), at, name.c_str()) != 0) {
    *why = "cannot write " + Printable(where) + ": " + ErrnoText();
    // The temporary file is removed, so a failed rename leaves the member's name as it was.
    unlinkat(at, temporary.c_str(), 0);
    return false;
  }
  return true;
}

// Splits on both separators. Extract calls this only after IsUnsafeName, so no part is empty.
// Example: "a/b\c" gives {"a", "b", "c"}.
std::vector<std::string> NameParts(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("\\/", start);
    parts.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

int Extract(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2 || args.size() > 3) {
    err << kUsage;
    return 2;
  }
  const std::string archive = args[1];
  std::string folder;
  if (args.size() > 2) {
    folder = StripSeparators(args[2]);
  } else {
    // The default folder drops a ".dat" suffix of any case, so "x.DAT" gives "x". Otherwise ".d"
    // is appended: "x.pak" gives "x.pak.d", and a name of exactly ".dat" gives ".dat.d".
    folder = archive;
    if (folder.size() > 4 && ToLower(folder.substr(folder.size() - 4)) == ".dat") folder.resize(folder.size() - 4);
    else folder += ".d";
  }
  std::vector<uint8_t> bytes;
  std::vector<Entry> entries;
  Format format;
  std::string error;
  if (!ReadHostFile(archive, &bytes, &error) || !ParseArchive(bytes, &format, &entries, &error)) {
    err << "pelkpack: " << archive << ": " << error << "\n";
    return 1;
  }
  // Every name is checked before anything is written, so one unsafe name aborts with nothing
  // extracted.
  for (const Entry& e : entries) {
    if (IsUnsafeName(e.strName)) {
      err << "pelkpack: " << archive << ": member name leaves the folder: " << Printable(e.strName) << "\n";
      return 1;
    }
  }
  // The output folder is the one the user named, wherever it leads (a link to a folder is
  // followed); below it every path is checked.
  std::error_code ec;
  // The error here only feeds the message. Whether the folder can be used is decided by the open
  // below.
  fs::create_directories(folder, ec);
  const Descriptor root(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.Get() < 0) {
    err << "pelkpack: cannot use " << Printable(folder)
        << " as the output folder: " << (ec ? ec.message() : ErrnoText()) << "\n";
    return 1;
  }
  size_t refused = 0;
  // A member that fails to load ends the run with exit 1, and members written before it stay. A
  // refused write is only counted and extraction goes on.
  for (const Entry& e : entries) {
    std::vector<uint8_t> data;
    if (!LoadMember(bytes, e, &data, &error)) {
      err << "pelkpack: " << archive << ": " << error << "\n";
      return 1;
    }
    if (!WriteMember(root.Get(), folder, NameParts(e.strName), data, &error)) {
      err << "pelkpack: member " << Printable(e.strName) << " refused: " << error << "\n";
      ++refused;
    }
  }
  // Counts the members actually written.
  out << folder << ": " << entries.size() - refused << " members";
  if (refused > 0) out << ", " << refused << " refused";
  out << "\n";
  return refused > 0 ? 1 : 0;
}

}  // namespace

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // With no arguments, usage goes to err with exit 2. Any help word prints usage to out with exit
  // 0.
  if (args.empty() || args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
    (args.empty() ? err : out) << kUsage;
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "pack") return Pack(args, out, err);
  if (args[0] == "list") return List(args, out, err);
  if (args[0] == "extract") return Extract(args, out, err);
  err << "pelkpack: unknown command " << args[0] << "\n" << kUsage;
  return 2;
}

}  // namespace pelkpack
