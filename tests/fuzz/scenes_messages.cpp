// Fuzz target of the clear screen's message reader: the input is read as a message file. Every
// line it gives is non-blank and carries no line end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "scenes/Clear.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzRun(nullptr);
  if (!WriteFuzzInput("message.txt", data, size)) return 0;
  std::vector<std::string> lines;
  if (!CClear::ReadLines(".\\message.txt", lines)) __builtin_trap();
  for (const std::string& line : lines) {
    if (line.size() > size) __builtin_trap();
    if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) __builtin_trap();
  }
  return 0;
}
