// Text-line scrambler and the stdio wrappers that apply it line by line.
#include "core/scrambler.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/debug.h"

namespace {

// Longest line the wrappers read in one piece (with its terminating 0).
const int kLineBufferSize = 3072;
// Line buffer of ConvertFile.
const int kConvertBufferSize = 1024;

}  // namespace

size_t CTextScrambler::Transform(char* destination, const char* source, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(source[i]);
    if (b == '\n') {
      destination[i] = '\n';
      return i + 1;
    }
    unsigned char x = static_cast<unsigned char>(b ^ KEY);
    // A result of LF or 0 would break the line apart: such a byte stays as it is.
    if (x == '\n' || x == 0) x = b;
    destination[i] = static_cast<char>(x);
  }
  return n;
}

void CTextScrambler::Encode(char* destination, const char* source) {
  Transform(destination, source, std::strlen(source));
}

void CTextScrambler::Decode(char* destination, const char* source) {
  Transform(destination, source, std::strlen(source));
}

int CTextScrambler::ConvertFile(const char* outputPath, const char* inputPath, int mode) {
  FILE* in = std::fopen(inputPath, "rb");
  FILE* out = std::fopen(outputPath, "w+b");
  if (in == nullptr || out == nullptr) {
    DebugPrint("CTextScrambler::ConvertFile() : ファイルを開けません : %s -> %s\n", inputPath,
               outputPath);
    if (in != nullptr) std::fclose(in);
    if (out != nullptr) std::fclose(out);
    return EOF;
  }
  char line[kConvertBufferSize];
  char converted[kConvertBufferSize];
  std::memset(line, 0, sizeof(line));
  while (std::fgets(line, sizeof(line), in) != nullptr) {
    std::memset(converted, 0, sizeof(converted));
    if (mode == 1) {
      Encode(converted, line);
    } else {
      Decode(converted, line);
    }
    std::fputs(converted, out);
    std::memset(line, 0, sizeof(line));
  }
  std::fclose(in);
  return std::fclose(out);
}

char* ReadDataLine(char* buffer, int size, FILE* stream) {
  if (buffer == nullptr || size <= 0 || stream == nullptr) return nullptr;
  // KEPT-AS-IS: lines are unscrambled whenever the log switch is off, which it always is; only
  // operations nothing in the game calls read through here, so no game file is scrambled.
  if (GetLogSwitch()) return std::fgets(buffer, size, stream);

  // Read no more than the caller's buffer can take, so that the rest of a long line stays in the
  // stream for the next call instead of being lost.
  char line[kLineBufferSize];
  std::memset(line, 0, sizeof(line));
  std::memset(buffer, 0, static_cast<size_t>(size));
  const int limit = size < kLineBufferSize ? size : kLineBufferSize;
  if (std::fgets(line, limit, stream) == nullptr) return nullptr;
  CTextScrambler().Decode(buffer, line);
  return buffer;
}

int WriteDataLine(FILE* stream, const char* format, ...) {
  if (stream == nullptr || format == nullptr) return -1;
  va_list args;
  va_start(args, format);
  if (GetLogSwitch()) {
    const int result = std::vfprintf(stream, format, args);
    va_end(args);
    return result;
  }

  // Format into a buffer sized for the text (no fixed limit, so nothing is cut or overrun).
  va_list copy;
  va_copy(copy, args);
  char small[kLineBufferSize];
  const int length = std::vsnprintf(small, sizeof(small), format, copy);
  va_end(copy);
  if (length < 0) {
    va_end(args);
    return length;
  }
  std::vector<char> text;
  const char* formatted = small;
  if (length >= static_cast<int>(sizeof(small))) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    formatted = text.data();
  }
  va_end(args);

  // The transform ends at an LF: transform every line of the text, not only the first.
  std::vector<char> encoded(static_cast<size_t>(length) + 1, 0);
  size_t done = 0;
  while (done < static_cast<size_t>(length)) {
    done += CTextScrambler::Transform(encoded.data() + done, formatted + done,
                                      static_cast<size_t>(length) - done);
  }
  std::fprintf(stream, "%s", encoded.data());
  return length;
}
