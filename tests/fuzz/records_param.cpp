// Fuzz target of the parameter file: the input is written as ./Data/param.txt and every key of
// the key table is looked up and converted; the line helpers and the line transform run over
// each line of the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/param.h"
#include "core/scrambler.h"
#include "fuzz_input.h"
#include "pack/pelkfile.h"

namespace {

const char* const kKeys[] = {
    "BALL_INIT_SPEED",   "BALL_GRAVITY",    "BALL_ROTATE",          "BALL_LIMIT",
    "BALL_BOUND_LIMIT",  "CLEAR_GIRL_1P",   "CLEAR_GIRL_2P",        "CLEAR_GIRL_1P2P",
    "ITEM_VALID_TIME",   "ITEM_GLIM_TIME",  "ITEM_GLIM_BLANK",      "ITEM_GRAVITY",
    "ITEM_ICON_SCALE",   "PLAYER_SPEED",    "PLAYER_REV_GLIM",      "PLAYER_GLIM_BLANK",
    "PLAYER_VALID",      "WIRE_DELAY",      "PLAYER_NEXT_FRAME_DIST", "PLAYER_GRAVITY",
    "GATE_INVALID_TIME", "TITLE_CHAR_FRAME", "PLAYER_HIT_DELAY",    "CLEAR_FREE_WALK_TIME",
    "WIRE_SPEED",        "WIRE_FRAME",      "WIRE_STICK_TIME",      ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzRun("Data");
  if (!WriteFuzzInput("Data/param.txt", data, size)) return 0;

  CPackFileHolder file;
  if (pack_fopen(&file, ".\\Data\\param.txt")) {
    std::vector<std::string> values;
    for (const char* key : kKeys) {
      ReadParamValues(&file, key, values);
      for (const std::string& value : values) {
        if (value.size() > PARAM_VALUE_MAX) __builtin_trap();
        volatile float x = ParamTextToFloat(value);
        volatile int n = ParamTextToInt(value);
        (void)x;
        (void)n;
      }
      float f0 = 0.0f;
      int n3 = 0;
      GetParamFloat(values, key, 0, f0);
      GetParamInt(values, key, 3, n3);
    }
    pack_fclose(&file);
  }

  // The line helpers over each line of the input, and the stream lookup over the same file.
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    volatile bool blank = IsBlankLine(line.c_str());
    (void)blank;
    // The line transform is its own inverse for text lines (lines without 0 bytes).
    if (line.find('\0') == std::string::npos) {
      std::string once(line.size(), '\0');
      std::string twice(line.size(), '\0');
      CTextScrambler scrambler;
      scrambler.Encode(&once[0], line.c_str());
      if (once.find('\n') != std::string::npos) __builtin_trap();
      scrambler.Decode(&twice[0], once.c_str());
      if (twice != line) __builtin_trap();
    }
    StripComment(&line[0]);
    StripCommentString(line);
    start = end + 1;
  }
  FILE* stream = std::fopen("Data/param.txt", "rb");
  if (stream != nullptr) {
    std::vector<std::string> values;
    ReadKeyValuesFromStream(stream, "PLAYER_SPEED", values);
    ReadDataString(stream, "WIRE_SPEED");
    ReadDataInt(stream, "WIRE_FRAME");
    std::fclose(stream);
  }
  std::vector<std::string> table;
  int columns = 0;
  int rows = 0;
  ReadDataTable(".\\Data\\param.txt", table, &columns, &rows);
  return 0;
}
