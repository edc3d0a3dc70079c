// Text-line scrambler: a data line can be stored disguised by combining each of its bytes with a
// fixed one-byte constant (exclusive or). The transform is its own inverse, never produces a 0 or
// an inner LF, and keeps the LF that ends a line.
#pragma once

#include <cstddef>
#include <cstdio>

class CTextScrambler {
 public:
  // The one-byte constant of the transform.
  enum { KEY = 0x7B };

  CTextScrambler() {}
  virtual ~CTextScrambler() {}

  // Transforms one line (up to its LF, which is copied, or its terminating 0). No terminating 0 is
  // written: the destination must be cleared by the caller and hold strlen(source) bytes.
  void Encode(char* destination, const char* source);
  void Decode(char* destination, const char* source);

  // Converts a whole file line by line: mode 1 encodes, any other mode decodes. Returns the result
  // of closing the output (0), or EOF when either file cannot be opened.
  int ConvertFile(const char* outputPath, const char* inputPath, int mode);

  // The transform over n bytes of a source; it stops after the first LF. Returns the bytes written.
  static size_t Transform(char* destination, const char* source, size_t n);
};

// Reads one line into buffer (at most size - 1 bytes and a terminating 0): decoded while the log
// switch is off, untransformed while it is on. Returns buffer, or null at the end of the stream.
char* ReadDataLine(char* buffer, int size, FILE* stream);

// Formats and writes one text: encoded while the log switch is off (each line of the text on its
// own), untransformed while it is on. Returns the formatted length (or vfprintf's result).
int WriteDataLine(FILE* stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
