// COM initialisation: nothing to set up, but the calls are counted per thread so that the first
// CoInitialize of a thread answers S_OK and the ones after it S_FALSE, as on Windows.
#include "directsound.h"

namespace {
thread_local int t_comInitCount = 0;
}  // namespace

HRESULT CoInitialize(LPVOID) { return ++t_comInitCount == 1 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (t_comInitCount > 0) --t_comInitCount;
}
