// Shared by the fuzz targets that hand their input to a reader through a file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform_testing.h"

// Once a run: the readers' debug output is dropped (bad input makes a great deal of it) and the
// folder the input is written into is made (nullptr: none).
inline void PrepareFuzzRun(const char* folder) {
  static bool ready = false;
  if (ready) return;
  SetDebugSinkForTesting([](const char*) {});
  if (folder != nullptr) ::mkdir(folder, 0755);
  ready = true;
}

// Writes the input as the whole of the file at path; false when the file cannot be written.
inline bool WriteFuzzInput(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}
