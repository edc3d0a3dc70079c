// Pack archives on the host side.
#include "archive.h"

#include <algorithm>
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

const PackArchiveLayout& LayoutOf(Format format) {
  switch (format) {
    case Format::Plain: return PACK_LAYOUT_PLAIN;
    case Format::Lumens: return PACK_LAYOUT_LUMENS;
    case Format::Long: return PACK_LAYOUT_LONG;
    case Format::DirList: return PACK_LAYOUT_DIR;
  }
  return PACK_LAYOUT_PLAIN;
}

void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
  out[at + 2] = static_cast<uint8_t>(v >> 16);
  out[at + 3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

std::string ToLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// A member name that would land outside the folder it is unpacked into.
bool IsUnsafeName(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return true;
  size_t start = 0;
  for (;;) {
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
  return entry.dwPacked == entry.dwSize ||
         static_cast<uint64_t>(entry.dwSize) <= static_cast<uint64_t>(entry.dwPacked) * 9 + 144;
}

// A member name as it may be shown on a terminal: control characters (and the bytes of 8-bit
// control codes) are written as \xNN, so a name cannot send escape sequences.
std::string Printable(const std::string& name) {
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

const char* FormatMagic(Format format) { return LayoutOf(format).magic; }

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
  std::vector<std::string> seen;
  for (const Member& m : members) {
    if (m.strName.empty()) {
      *error = "a member has an empty name";
      return false;
    }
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
  const uint64_t tableEnd = PACK_HEADER_SIZE + static_cast<uint64_t>(members.size()) * layout.entrySize;
  if (members.size() > 0xFFFFFFFFu || tableEnd > 0xFFFFFFFFu) {
    *error = "too many members";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(tableEnd), 0);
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
    if (pack && layout.packed &&
        lzss.Encode(m.data.data(), &packed, size, &packedSize, true) == 0 && packedSize < size) {
      stored = packed;
      storedSize = packedSize;
    }
    if (bytes.size() + static_cast<uint64_t>(storedSize) > 0xFFFFFFFFu) {
      delete[] packed;
      *error = "the archive would exceed 4 GiB";
      return false;
    }
    const size_t at = PACK_HEADER_SIZE + i * layout.entrySize;
    std::memcpy(&bytes[at], m.strName.data(), m.strName.size());
    PutLE32(bytes, at + layout.nameField, static_cast<uint32_t>(bytes.size()));
    PutLE32(bytes, at + layout.nameField + 4, size);
    if (layout.packed) PutLE32(bytes, at + layout.nameField + 8, storedSize);
    bytes.insert(bytes.end(), stored, stored + storedSize);
    delete[] packed;
  }
  out->swap(bytes);
  return true;
}

bool ParseArchive(const std::vector<uint8_t>& bytes, Format* format, std::vector<Entry>* entries,
                  std::string* error) {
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
  const uint32_t count = GetLE32(&bytes[8]);
  if (PACK_HEADER_SIZE + static_cast<uint64_t>(count) * layout.entrySize > bytes.size()) {
    *error = "damaged archive: the entry table (" + std::to_string(count) + " entries) reaches past the end";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = &bytes[PACK_HEADER_SIZE + static_cast<size_t>(i) * layout.entrySize];
    Entry e;
    const char* field = reinterpret_cast<const char*>(p);
    e.strName.assign(field, strnlen(field, layout.nameField));
    e.dwOffset = GetLE32(p + layout.nameField);
    e.dwSize = GetLE32(p + layout.nameField + 4);
    e.dwPacked = layout.packed ? GetLE32(p + layout.nameField + 8) : e.dwSize;
    if (static_cast<uint64_t>(e.dwOffset) + e.dwPacked > bytes.size()) {
      *error = "damaged archive: member " + Printable(e.strName) + " reaches past the end";
      return false;
    }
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
  if (entry.dwPacked == entry.dwSize) {
    data->assign(stored, stored + entry.dwSize);
    return true;
  }
  data->assign(entry.dwSize, 0);
  if (entry.dwSize == 0) return true;
  CLzss lzss;
  BYTE* dest = data->data();
  if (lzss.Decode(stored, entry.dwPacked, &dest, entry.dwSize, false) != LZSS_OK) {
    *error = "damaged archive: the packed data of " + Printable(entry.strName) + " is broken";
    return false;
  }
  return true;
}

bool ReadHostFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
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
  if (!fs::is_directory(folder, ec)) {
    *error = "not a folder: " + folder;
    return false;
  }
  std::vector<std::pair<std::string, fs::path>> files;
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), folder, ec).generic_string();
    std::replace(rel.begin(), rel.end(), '/', '\\');
    files.emplace_back(rel, it->path());
  }
  if (ec) {
    *error = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    Member m;
    m.strName = f.first;
    if (!ReadHostFile(f.second.string(), &m.data, error)) return false;
    members->push_back(std::move(m));
  }
  return true;
}

namespace {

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
    "extract  writes every member under FOLDER (default: the archive's name without .dat)\n";

std::string StripSeparators(std::string s) {
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

int Pack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Format format = Format::Lumens;
  bool pack = true;
  std::vector<std::string> positional;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-f") {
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
    out << std::setw(10) << e.dwPacked << " " << std::setw(10) << e.dwSize << " " << Printable(e.strName) << "\n";
  }
  return 0;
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
  for (const Entry& e : entries) {
    if (IsUnsafeName(e.strName)) {
      err << "pelkpack: " << archive << ": member name leaves the folder: " << Printable(e.strName) << "\n";
      return 1;
    }
  }
  for (const Entry& e : entries) {
    std::vector<uint8_t> data;
    if (!LoadMember(bytes, e, &data, &error)) {
      err << "pelkpack: " << archive << ": " << error << "\n";
      return 1;
    }
    std::string rel = e.strName;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const fs::path path = fs::path(folder) / rel;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      err << "pelkpack: cannot make folder " << path.parent_path().string() << ": " << ec.message() << "\n";
      return 1;
    }
    if (!WriteHostFile(path.string(), data, &error)) {
      err << "pelkpack: " << error << "\n";
      return 1;
    }
  }
  out << folder << ": " << entries.size() << " members\n";
  return 0;
}

}  // namespace

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
