// Making, listing and unpacking pack archives ("<folder>.dat") on the host: the archive tool and
// the tests, fuzz seeds and benchmarks of the file layer share this code.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace pelkpack {

enum class Format {
  Plain,    // "pelkpack": 40-byte entries, members stored as they are
  Lumens,   // "88lumens": 44-byte entries, members stored or LZSS-packed
  Long,     // "pelkpkDx": 268-byte entries with 256-character names
  DirList,  // "pelkpkEx": 40-byte entries; listed by the directory walker only
};

struct Member {
  std::string strName;  // path relative to the folder, '\' between folders
  std::vector<uint8_t> data;
};

struct Entry {
  std::string strName;
  uint32_t dwOffset = 0;
  uint32_t dwSize = 0;
  uint32_t dwPacked = 0;  // equals dwSize for a stored member
};

const char* FormatMagic(Format format);
bool FormatFromText(const std::string& text, Format* format);
// Longest member name a format holds (its name field keeps a terminating 0).
size_t MaxNameLength(Format format);

// The archive bytes of members, in their order. With pack set, a member of a format that allows
// it is stored LZSS-packed when that makes it smaller.
bool BuildArchive(const std::vector<Member>& members, Format format, bool pack, std::vector<uint8_t>* out,
                  std::string* error);
// Reads and checks the table of an archive held in memory.
bool ParseArchive(const std::vector<uint8_t>& bytes, Format* format, std::vector<Entry>* entries,
                  std::string* error);
// The loaded bytes of one member (unpacked when it is packed).
bool LoadMember(const std::vector<uint8_t>& bytes, const Entry& entry, std::vector<uint8_t>* data,
                std::string* error);

// Every file under a folder, named relative to it with '\' separators, sorted by name.
bool CollectFolder(const std::string& folder, std::vector<Member>* members, std::string* error);

bool ReadHostFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The command line of the tool; returns the process exit code.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pelkpack
