// Fuzzes the archive reader: the input is written as a damaged "<dir>.dat" in a scratch folder,
// and members are read through CPackFile::Read. Whatever the archive holds, the reader must not
// crash, a good plain file beside it must still load, and a good archive further up must still
// be found.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/pelkdir.h"
#include "pack/pelkfile.h"

namespace {

std::string g_root;  // host path of the scratch folder, '/'-separated, with a trailing '/'
std::string g_game;  // the same folder in the game's form

void WriteHost(const std::string& path, const void* data, size_t size) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) std::abort();
  if (size && std::fwrite(data, 1, size, fp) != size) std::abort();
  std::fclose(fp);
}

void Setup() {
  char pattern[] = "/tmp/vz_pack_fuzz_XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_root = std::string(pattern) + "/";
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  });
  g_game = g_root;
  for (char& c : g_game) {
    if (c == '/') c = '\\';
  }
  if (mkdir((g_root + "game").c_str(), 0755) != 0 || mkdir((g_root + "game/dir").c_str(), 0755) != 0) std::abort();
  WriteHost(g_root + "game/dir/plain.txt", "PLAIN", 5);
  // game.dat, an archive of the folder "game" that holds dir\later.txt ("88lumens", stored).
  std::string later = "88lumens";
  const uint32_t count = 1, offset = PACK_HEADER_SIZE + PACK_LAYOUT_LUMENS.entrySize, size = 5;
  later.append(reinterpret_cast<const char*>(&count), 4);
  std::string name = "dir\\later.txt";
  name.resize(PACK_LAYOUT_LUMENS.nameField, '\0');
  later += name;
  later.append(reinterpret_cast<const char*>(&offset), 4);
  later.append(reinterpret_cast<const char*>(&size), 4);
  later.append(reinterpret_cast<const char*>(&size), 4);
  later += "LATER";
  WriteHost(g_root + "game.dat", later.data(), later.size());
}

bool ContainsNoCase(const uint8_t* data, size_t size, const char* word) {
  const size_t n = std::strlen(word);
  for (size_t i = 0; i + n <= size; ++i) {
    size_t k = 0;
    while (k < n && std::tolower(data[i + k]) == word[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

void Exercise(CPackFile& file) {
  char line[64];
  std::string text;
  while (file.ReadLine(line, sizeof(line)) != PACK_LINE_END) {
  }
  file.Rewind();
  while (file.ReadLine(text) == PACK_LINE_OK) {
  }
  file.Rewind();
  DWORD copied = 0;
  file.ReadBytes(line, sizeof(line), &copied);
  if (copied > sizeof(line)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_root.empty()) Setup();
  WriteHost(g_root + "game/dir.dat", data, size);

  CPackFile file;
  // Members the archive might hold: fixed names and the names of its first entries.
  std::vector<std::string> names = {"x.wav", "sub\\b.txt"};
  // Every name width with every entry size, so that damaged tables mixing them are tried too.
  const PackArchiveLayout layouts[] = {PACK_LAYOUT_PLAIN, PACK_LAYOUT_LUMENS, PACK_LAYOUT_LONG, PACK_LAYOUT_DIR};
  for (const PackArchiveLayout& nameLayout : layouts) {
    const size_t field = nameLayout.nameField;
    for (const PackArchiveLayout& entryLayout : layouts) {
      const size_t stride = entryLayout.entrySize;
      for (size_t e = 0; e < 2; ++e) {
        const size_t at = PACK_HEADER_SIZE + e * stride;
        if (at >= size) continue;
        const size_t n = strnlen(reinterpret_cast<const char*>(data + at), std::min(field, size - at));
        const std::string name(reinterpret_cast<const char*>(data + at), n);
        if (n > 0 && names.size() < 6 && std::find(names.begin(), names.end(), name) == names.end()) {
          names.push_back(name);
        }
      }
    }
  }
  for (const std::string& member : names) {
    const int code = file.Read((g_game + "game\\dir\\" + member).c_str());
    if (code == PACK_READ_OK) {
      if (file.GetData() == nullptr || file.GetData()[file.GetSize()] != 0) std::abort();
      Exercise(file);
    }
  }

  // A plain file beside the archive always wins.
  if (file.Read((g_game + "game\\dir\\plain.txt").c_str()) != PACK_READ_OK || file.GetSize() != 5 ||
      std::memcmp(file.GetData(), "PLAIN", 5) != 0) {
    std::abort();
  }
  // The archive further up is still found, unless this one really holds the member.
  if (file.Read((g_game + "game\\dir\\later.txt").c_str()) != PACK_READ_OK) {
    if (!ContainsNoCase(data, size, "later.txt")) std::abort();
  } else if (!(file.GetSize() == 5 && std::memcmp(file.GetData(), "LATER", 5) == 0) &&
             !ContainsNoCase(data, size, "later.txt")) {
    std::abort();
  }

  // The directory walker over the same folder.
  CPackDir dir;
  dir.SetDirectory((g_game + "game").c_str());
  std::string found;
  for (int i = 0; i < 64 && dir.FindNext(found) == 0; ++i) {
  }
  return 0;
}
