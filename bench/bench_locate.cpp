// Reading a layout whose object lines run far past the bound of 256 objects of a kind, against one
// of 256 such lines: the time of a read, the heap it needs at its peak above what was in use
// before, and what it leaves kept for good (the once-only reports). Every line is "#BallB2 5, 99",
// a ball whose row is outside the grid.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include "core/debug.h"
#include "platform_testing.h"
#include "stage/StageLocate.h"

namespace {

// The heap of every C++ allocation: bytes in use and the most in use since the last reset.
std::atomic<size_t> g_inUse{0};
std::atomic<size_t> g_peak{0};

void* Allocate(size_t size) {
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  const size_t now = g_inUse.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Free(void* p) {
  if (p == nullptr) return;
  g_inUse.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

void DropDebugText(const char*) {}

// A scratch folder with the layout of the given number of lines in its Data folder.
std::string WriteLayout(int lines) {
  char folder[] = "/tmp/vz-bench-locate-XXXXXX";
  if (mkdtemp(folder) == nullptr) return "";
  std::filesystem::create_directories(std::string(folder) + "/Data");
  FILE* f = std::fopen((std::string(folder) + "/Data/Lots.txt").c_str(), "wb");
  if (f == nullptr) return "";
  for (int i = 0; i < lines; ++i) std::fputs("#BallB2 5, 99\r\n", f);
  std::fclose(f);
  return folder;
}

void BM_LayoutLinesPastTheBound(benchmark::State& state) {
  const std::string folder = WriteLayout(static_cast<int>(state.range(0)));
  const std::filesystem::path home = std::filesystem::current_path();
  if (folder.empty() || chdir(folder.c_str()) != 0) {
    state.SkipWithError("no scratch folder");
    return;
  }
  SetDebugSinkForTesting(DropDebugText);
  double peak = 0.0, kept = 0.0;
  for (auto _ : state) {
    ResetDiagnosticState();
    const size_t before = g_inUse.load();
    g_peak.store(before);
    {
      CStageLocate locate;
      benchmark::DoNotOptimize(locate.Load(".\\Data\\Lots.txt"));
    }
    peak += static_cast<double>(g_peak.load() - before);
    kept += static_cast<double>(g_inUse.load() - before);
  }
  SetDebugSinkForTesting(nullptr);
  ResetDiagnosticState();
  if (chdir(home.c_str()) != 0) state.SkipWithError("cannot go back");
  std::filesystem::remove_all(folder);
  const double reads = static_cast<double>(state.iterations());
  state.counters["peak_MB"] = peak / reads / 1e6;
  state.counters["kept_MB"] = kept / reads / 1e6;
}
BENCHMARK(BM_LayoutLinesPastTheBound)->Arg(256)->Arg(200000)->ArgName("lines")->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }

BENCHMARK_MAIN();
