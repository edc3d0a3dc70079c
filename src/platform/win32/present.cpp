// Hands the primary surface to the window host, which shows it in the real window.
#include <atomic>

#include "platform_host.h"

namespace {
std::atomic<PresentHandler> g_presentHandler{nullptr};
}

PresentHandler SetPresentHandler(PresentHandler handler) { return g_presentHandler.exchange(handler); }

void PresentPrimarySurface(HWND window, const raster::Surface& primary, const RECT* source) {
  if (PresentHandler handler = g_presentHandler.load()) handler(window, primary, source);
}
