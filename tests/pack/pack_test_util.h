// Shared helpers of the file-layer tests: a scratch folder per test and archive builders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive.h"

namespace packtest {

namespace fs = std::filesystem;

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
inline std::string Text(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Writes a host file (folders made as needed); '\' in the path counts as a separator.
inline void WriteFile(std::string path, const std::string& bytes) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An archive made by the archive tool's code.
inline std::vector<uint8_t> MakeArchive(pelkpack::Format format, const std::vector<pelkpack::Member>& members,
                                        bool pack = true) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(pelkpack::BuildArchive(members, format, pack, &bytes, &error)) << error;
  return bytes;
}

// An archive written field by field, for damaged tables.
struct RawEntry {
  std::string strName;  // written without a terminator when it fills the field
  uint32_t dwOffset;
  uint32_t dwSize;
  uint32_t dwPacked;
};
inline std::string RawArchive(const std::string& magic, uint32_t count, const std::vector<RawEntry>& entries,
                              size_t nameField, bool packedField, const std::string& payload = std::string()) {
  std::string out = magic;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(count);
  for (const RawEntry& e : entries) {
    std::string name = e.strName.substr(0, nameField);
    name.resize(nameField, '\0');
    out += name;
    put32(e.dwOffset);
    put32(e.dwSize);
    if (packedField) put32(e.dwPacked);
  }
  return out + payload;
}

// Deterministic test data.
inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v[i] = static_cast<uint8_t>(x >> 24);
  }
  return v;
}
inline std::vector<uint8_t> TextBytes(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) {
    s += "DATA " + std::to_string(i % 97) + ", " + std::to_string((i * 7) % 13) + ", \"Ball" +
         std::to_string(i % 5) + ".bmp\"\r\n";
  }
  s.resize(n);
  return Bytes(s);
}

// Each test works in a folder of its own under the scratch folder, as its working folder.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    m_oldDir = fs::current_path();
    m_dir = m_oldDir / ("scratch_" + name);
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    fs::current_path(m_dir);
  }
  void TearDown() override {
    fs::current_path(m_oldDir);
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  // The working folder in the game's form ("\tmp\...\").
  std::string GameDir() const {
    std::string s = m_dir.string() + "/";
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
  }
  fs::path m_oldDir;
  fs::path m_dir;
};

}  // namespace packtest
