// Fuzz target of the map-move screen's files: the input is read as the map file and as the flags
// file. Every stage read must be a whole line's four numbers, the flags list keeps its length,
// and indexes outside it are refused.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "scenes/MapMove.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzRun("dat");
  if (!WriteFuzzInput("dat/map.txt", data, size)) return 0;
  CMapMove map;
  // Load reads the map file at its own path (the pictures are simply missing here).
  if (!map.Load(nullptr)) __builtin_trap();
  const int count = map.GetMaxStageNum();
  if (count < 0 || (count > 0 && !map.GetStage(count - 1)) || map.GetStage(count)) __builtin_trap();
  if (count == 0 ? map.GetStageNum() != -1 : map.GetStageNum() != 0) __builtin_trap();
  map.LoadStageTitle();
  // The same bytes as a flags file.
  if (!map.LoadFlags(".\\dat\\map.txt")) __builtin_trap();
  for (int i = -1; i <= count; ++i) {
    map.SetFlag(i);
    if ((i < 0 || i >= count) && map.GetFlag(i) != 0) __builtin_trap();
  }
  map.Release();
  map.Release();
  return 0;
}
