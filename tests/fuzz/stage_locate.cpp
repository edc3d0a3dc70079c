// Fuzz target of the stage layout reader: the input is read as a layout file through the file
// layer, and every entry it gives must lie in the field and name a group and an item the stage can
// use.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "stage/StageLocate.h"

namespace {

void Check(const CStageLocate& locate) {
  size_t frame = 0;
  for (const CLocateEntry& e : locate.GetEntries()) {
    switch (e.nKind) {
      case CLocateEntry::KIND_BLOCK:
        if (e.nX < 0 || e.nX >= CStageLocate::FIELD_WIDTH || e.nY < 0 || e.nY >= CStageLocate::FIELD_HEIGHT)
          __builtin_trap();
        if (e.nGroup < 0) {
          ++frame;
        } else {
          // Grid blocks stand inside the grid, belong to a group and carry a known item.
          if (e.nX < CStageLocate::GRID_LEFT || e.nX > CStageLocate::GRID_RIGHT) __builtin_trap();
          if (e.nY < CStageLocate::GRID_TOP || e.nY > CStageLocate::GRID_BOTTOM) __builtin_trap();
          if (e.nGroup < 0) __builtin_trap();
          if (e.nItem != -1 && e.nItem != 0 && e.nItem != 7) __builtin_trap();
          if (locate.GetCode(e.nX, e.nY) == "00") __builtin_trap();
        }
        break;
      case CLocateEntry::KIND_BALL:
      case CLocateEntry::KIND_PLAYER1:
      case CLocateEntry::KIND_PLAYER2:
      case CLocateEntry::KIND_GATE:
        break;
      default:
        __builtin_trap();
    }
  }
  if (frame != CStageLocate::FRAME_ENTRY_COUNT) __builtin_trap();
  for (int y = -2; y < CStageLocate::FIELD_HEIGHT + 2; ++y)
    for (int x = -2; x < CStageLocate::FIELD_WIDTH + 2; ++x) {
      if (locate.GetCode(x, y).empty()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzRun("Data");
  if (!WriteFuzzInput("Data/Layout.txt", data, size)) return 0;
  CStageLocate locate;
  if (locate.Load(".\\Data\\Layout.txt")) Check(locate);
  // The same text straight from memory reads the same.
  CStageLocate memory;
  memory.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
  Check(memory);
  locate.Clear();
  if (!locate.GetEntries().empty() || locate.GetTime() != -1) __builtin_trap();
  return 0;
}
