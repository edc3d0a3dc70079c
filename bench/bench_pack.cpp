// LZSS Decode throughput against zlib's inflate, and archive loading against disk loading, on
// game-like data made here deterministically: record text lines, 16-bit bitmap pixels and PCM.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive.h"
#include "pack/pelkfile.h"
#include "pack/pelklzss.h"

namespace {

// A xorshift generator with shifts 13, 17 and 5. A seed of 0 would stay 0, so each data maker
// seeds it with a nonzero value first.
uint32_t g_seed = 12345;
uint32_t NextRandom() {
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 17;
  g_seed ^= g_seed << 5;
  return g_seed;
}

// Lines of a record file, as in the game's data folder.
std::vector<uint8_t> RecordText(size_t size) {
  // Reseeding here makes the text the same whatever ran before. PCM and pixels do the same with
  // seeds 3 and 2.
  g_seed = 1;
  std::string s = "STARTRECORD\r\nKEY ID\r\nKEY NUMBER\r\nKEY DISRUPT_NUM\r\nKEY DISRUPT\r\nENDRECORD\r\n";
  const char* files[] = {"Ball01.bmp", "Block.bmp", "WireLaunch.wav", "VobBroken.wav"};
  // Record ids count up from 1000, one DATA line each, until the string reaches size. The resize
  // below then cuts the last line at exactly size bytes.
  for (int id = 1000; s.size() < size; ++id) {
    char line[160];
    std::snprintf(line, sizeof(line), "DATA %d, %u, %u, %u, %u, %u.%u, \"%s\"\r\n", id, NextRandom() % 16,
                  NextRandom() % 4, id + 1, id + 2, NextRandom() % 400, NextRandom() % 10, files[NextRandom() % 4]);
    s += line;
  }
  s.resize(size);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A 16-bit (R5G6B5) picture: a shaded background with tiles, flat keyed areas and a few sprites.
std::vector<uint8_t> BitmapPixels(int width, int height) {
  g_seed = 2;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(width) * height * 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint16_t pixel;
      // Tiles of 16 × 16 whose tile coordinates sum to a multiple of 7 are entirely key. Tile
      // (0,0) is one, and so is tile (3,4).
      if (((x / 16) + (y / 16)) % 7 == 0) {
        pixel = 0x07E0;  // keyed green
      } else if ((x % 16) == 0 || (y % 16) == 0) {
        pixel = 0x4208;  // tile edges
      } else {
        // r runs 0..30 across the width, g 0..62 down the height, and b takes 0, 8, 16 or 24 by
        // tile. All fit their 5-6-5 fields.
        const int r = (x * 31) / width, g = (y * 63) / height, b = ((x / 16 + y / 16) % 4) * 8;
        pixel = static_cast<uint16_t>((r << 11) | (g << 5) | b);
        // In tiles with column % 5 == 2 and row % 3 == 1, the 0x0821 mask can flip the lowest bit
        // of each of the three fields at random.
        if ((x / 16) % 5 == 2 && (y / 16) % 3 == 1) pixel ^= static_cast<uint16_t>(NextRandom() & 0x0821);
      }
      // Low byte first, so the 16-bit pixels are stored little-endian.
      out.push_back(static_cast<uint8_t>(pixel));
      out.push_back(static_cast<uint8_t>(pixel >> 8));
    }
  }
  return out;
}

// 16-bit mono PCM at 22050 Hz: short synthesised effects (square and saw tones with decay,
// repeated notes) separated by silence, as the game's sound effects.
std::vector<uint8_t> PcmSamples(size_t samples) {
  g_seed = 3;
  std::vector<uint8_t> out;
  out.reserve(samples * 2);
  size_t n = 0;
  while (n < samples) {
    // Each burst picks a period of 40..159 samples, 2..5 notes and square or saw. Each note lasts
    // 2205 samples, 0.1 s at 22050 Hz. Its level falls by 2500 per note: 12000, 9500, 7000, 4500,
    // 2000.
    const int period = 40 + static_cast<int>(NextRandom() % 120);
    const int notes = 2 + static_cast<int>(NextRandom() % 4);
    const bool square = NextRandom() % 2;
    for (int note = 0; note < notes && n < samples; ++note) {
      const int level = 12000 - note * 2500;
      for (int i = 0; i < 2205 && n < samples; ++i, ++n) {
        const int phase = i % period;
        // The saw ramps from -level at phase 0 toward +level. With period 100 and level 12000,
        // phase 75 gives 12000·50/100 = 6000.
        const int v = square ? (phase < period / 2 ? level : -level) : (level * (2 * phase - period)) / period;
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
    // After each burst come 1500 samples of silence. Every loop checks n < samples, so the total
    // is exactly `samples`.
    for (int i = 0; i < 1500 && n < samples; ++i, ++n) {
      out.push_back(0);
      out.push_back(0);
    }
  }
  return out;
}

// Function-local statics: each data set is built once, on first use. Kind 0 is text, kind 1 is
// pixels, and any other kind gives PCM.
const std::vector<uint8_t>& Data(int kind) {
  // Sizes are 1,048,576 bytes of text, 640·480·2 = 614,400 bytes of pixels, and 441,000 samples
  // (882,000 bytes) of PCM.
  static const std::vector<uint8_t> text = RecordText(1 << 20);
  static const std::vector<uint8_t> pixels = BitmapPixels(640, 480);
  static const std::vector<uint8_t> pcm = PcmSamples(22050 * 20);
  return kind == 0 ? text : kind == 1 ? pixels : pcm;
}
const char* KindName(int kind) { return kind == 0 ? "records" : kind == 1 ? "bitmap16" : "pcm16"; }

std::vector<uint8_t> LzssPack(const std::vector<uint8_t>& data) {
  auto lzss = std::make_unique<CLzss>();
  BYTE* packed = nullptr;
  DWORD size = 0;
  // A nonzero return from Encode yields an empty vector, which BM_LzssDecode treats as a skip. On
  // success the buffer Encode hands back is copied out and freed with delete[].
  if (lzss->Encode(data.data(), &packed, static_cast<DWORD>(data.size()), &size, true) != 0) return {};
  std::vector<uint8_t> out(packed, packed + size);
  delete[] packed;
  return out;
}

std::vector<uint8_t> ZlibPack(const std::vector<uint8_t>& data) {
  // compressBound gives the worst-case size. compress2 rewrites size to the bytes actually
  // written, and resize trims the vector to that.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

void BM_LzssDecode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& data = Data(kind);
  const std::vector<uint8_t> packed = LzssPack(data);
  if (packed.empty()) {
    state.SkipWithError("the data does not pack");
    return;
  }
  std::vector<uint8_t> out(data.size());
  // One decoder is made outside the loop and reused by every iteration.
  auto lzss = std::make_unique<CLzss>();
  for (auto _ : state) {
    // Decode writes into out's own buffer through dest, so nothing is allocated inside the timed
    // loop.
    BYTE* dest = out.data();
    const int code = lzss->Decode(packed.data(), static_cast<DWORD>(packed.size()), &dest,
                                  static_cast<DWORD>(out.size()), false);
    benchmark::DoNotOptimize(code);
    benchmark::ClobberMemory();
  }
  // Checked once after the loop, against the bytes of the last decode.
  if (out != data) state.SkipWithError("Decode gave different bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  // An integer percentage: 300,000 packed bytes of 1,048,576 give 100·300000/1048576 = 28.
  state.SetLabel(std::string(KindName(kind)) + " ratio " + std::to_string(100 * packed.size() / data.size()) + "%");
}

void BM_ZlibInflate(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& data = Data(kind);
  const std::vector<uint8_t> packed = ZlibPack(data);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    const int code = uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size()));
    benchmark::DoNotOptimize(code);
    benchmark::ClobberMemory();
  }
  if (out != data) state.SkipWithError("inflate gave different bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  state.SetLabel(std::string(KindName(kind)) + " ratio " + std::to_string(100 * packed.size() / data.size()) + "%");
}

BENCHMARK(BM_LzssDecode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibInflate)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A scratch folder with Data\ball.txt on disk, and the same file as a member of Pack.dat
// (LZSS-packed) and Store.dat (stored).
struct LoadFolder {
  // host ends in '/'. game holds the same path with every '/' turned into '\', the form Load hands
  // to CPackFile::Read.
  std::string host;
  std::string game;
  LoadFolder() {
    char pattern[] = "/tmp/vz_pack_bench_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    host = std::string(pattern) + "/";
    game = host;
    for (char& c : game) {
      if (c == '/') c = '\\';
    }
    const std::vector<uint8_t>& text = Data(0);
    // The member is the first 256 << 10 = 262,144 bytes of the record text. The same bytes go to
    // disk and into both archives.
    const std::vector<uint8_t> member(text.begin(), text.begin() + (256 << 10));
    std::string error;
    std::filesystem::create_directories(host + "Data");
    pelkpack::WriteHostFile(host + "Data/ball.txt", member, &error);
    std::vector<uint8_t> archive;
    // The boolean selects packed (true, Pack.dat) or stored (false, Store.dat). archive is reused
    // for the second build.
    pelkpack::BuildArchive({{"ball.txt", member}}, pelkpack::Format::Lumens, true, &archive, &error);
    pelkpack::WriteHostFile(host + "Pack.dat", archive, &error);
    pelkpack::BuildArchive({{"ball.txt", member}}, pelkpack::Format::Lumens, false, &archive, &error);
    pelkpack::WriteHostFile(host + "Store.dat", archive, &error);
  }
  ~LoadFolder() {
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
  }
};

// The folder is built on the first Load and shared by all three load benchmarks. Its destructor
// deletes it at program exit.
LoadFolder& Folder() {
  static LoadFolder folder;
  return folder;
}

void Load(benchmark::State& state, const char* name) {
  const std::string path = Folder().game + name;
  CPackFile file;
  for (auto _ : state) {
    // Any read that does not return PACK_READ_OK skips the benchmark at once.
    if (file.Read(path.c_str()) != PACK_READ_OK) {
      state.SkipWithError("cannot load");
      return;
    }
    benchmark::DoNotOptimize(file.GetData());
  }
  // The bytes counted per iteration are the size of the last read.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.GetSize());
}

void BM_LoadFromDisk(benchmark::State& state) { Load(state, "Data\\ball.txt"); }
void BM_LoadFromArchivePacked(benchmark::State& state) { Load(state, "Pack\\ball.txt"); }
void BM_LoadFromArchiveStored(benchmark::State& state) { Load(state, "Store\\ball.txt"); }
BENCHMARK(BM_LoadFromDisk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFromArchivePacked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFromArchiveStored)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
