// The warning of an index outside a smart_array.
#include "pack/smart_array.h"

#include <cstdio>

void SmartArrayRangeWarning(const char* file, int line) {
  char text[1024];
  std::snprintf(text, sizeof(text), "%sファイルの%d行\n%s", file, line, "配列アクセスが範囲外です");
  MessageBoxA(nullptr, text, "WARNING!!", MB_OK);
}
