// Fuzz target of the map-move screen's flags file: with a map of ten stages loaded, the input is
// read as the flags file. The flags list keeps its ten entries, saving writes ten numbers, and a
// second load of what was saved reads the same flags.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"
#include "scenes/MapMove.h"

namespace {

const char kMap[] = "1 0 0 1\r\n2 0 0 2\r\n3 0 0 3\r\n4 0 0 4\r\n5 0 0 5\r\n6 0 0 6\r\n7 0 0 7\r\n8 0 0 8\r\n"
                    "9 0 0 9\r\n10 0 0 10\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CMapMove* map = nullptr;
  if (!map) {
    PrepareFuzzRun("dat");
    if (!WriteFuzzInput("dat/map.txt", reinterpret_cast<const uint8_t*>(kMap), std::strlen(kMap))) return 0;
    map = new CMapMove();
    if (!map->Load(nullptr) || map->GetMaxStageNum() != 10) __builtin_trap();
  }
  if (!WriteFuzzInput("flags.txt", data, size)) return 0;
  if (!map->LoadFlags(".\\flags.txt")) __builtin_trap();
  int flags[10];
  for (int i = 0; i < 10; ++i) flags[i] = map->GetFlag(i);
  if (map->GetFlag(10) != 0 || map->GetFlag(-1) != 0) __builtin_trap();
  if (!map->SaveFlags(".\\saved.txt")) __builtin_trap();
  if (!map->LoadFlags(".\\saved.txt")) __builtin_trap();
  for (int i = 0; i < 10; ++i)
    if (map->GetFlag(i) != flags[i]) __builtin_trap();
  return 0;
}
