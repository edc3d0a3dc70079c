// Text-line scrambler: the transform, its round trips, and the stdio wrappers in both log modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/debug.h"
#include "core/scrambler.h"

namespace {

std::string Transform(const std::string& line) {
  std::string out(line.size(), '\0');
  CTextScrambler().Encode(&out[0], line.c_str());
  return out;
}

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class ScramblerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLogSwitch(FALSE); }
  void TearDown() override { SetLogSwitch(FALSE); }
};

TEST_F(ScramblerTest, TransformTable) {
  struct Case {
    std::string source, expected;
  };
  const Case cases[] = {
      {"A", std::string(1, static_cast<char>('A' ^ 0x7B))},
      {"\n", "\n"},                                       // an empty line stays an LF
      {"{", "{"},                                         // 0x7B would become 0: kept
      {"q", "q"},                                         // 0x71 would become LF: kept
      {"a\r\n", std::string{static_cast<char>('a' ^ 0x7B), static_cast<char>('\r' ^ 0x7B), '\n'}},
      {"ab", std::string{static_cast<char>('a' ^ 0x7B), static_cast<char>('b' ^ 0x7B)}},  // no LF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.expected, Transform(c.source));
  }
}

TEST_F(ScramblerTest, TransformStopsAtTheFirstLineEnd) {
  char out[8];
  std::memset(out, 0, sizeof(out));
  CTextScrambler().Decode(out, "x\nyz");
  EXPECT_EQ(static_cast<char>('x' ^ 0x7B), out[0]);
  EXPECT_EQ('\n', out[1]);
  EXPECT_EQ(0, out[2]);  // untouched: the caller cleared it
}

TEST_F(ScramblerTest, EveryByteRoundTrips) {
  std::string line;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n') line += static_cast<char>(b);
  }
  line += "\r\n";
  const std::string once = Transform(line);
  EXPECT_EQ(std::string::npos, once.find('\0'));
  EXPECT_EQ(once.size() - 1, once.find('\n'));  // only the final LF
  EXPECT_EQ(line, Transform(once));
}

TEST_F(ScramblerTest, WriteAndReadLinesRoundTrip) {
  FILE* f = std::fopen("lines.txt", "w+b");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(12, WriteDataLine(f, "KEY %d,%s\r\n", 42, "abc"));
  // Several lines in one call: each of them is transformed.
  EXPECT_EQ(8, WriteDataLine(f, "a b\nc d\n"));
  const std::string longValue(5000, 'x');
  EXPECT_EQ(5001, WriteDataLine(f, "%s\n", longValue.c_str()));
  std::fclose(f);

  const std::string raw = ReadAll("lines.txt");
  EXPECT_EQ(std::string::npos, raw.find("KEY"));
  EXPECT_EQ(12u + 8u + 5001u, raw.size());

  f = std::fopen("lines.txt", "rb");
  ASSERT_NE(nullptr, f);
  char buffer[3072];
  ASSERT_EQ(buffer, ReadDataLine(buffer, sizeof(buffer), f));
  EXPECT_STREQ("KEY 42,abc\r\n", buffer);
  ASSERT_NE(nullptr, ReadDataLine(buffer, sizeof(buffer), f));
  EXPECT_STREQ("a b\n", buffer);
  ASSERT_NE(nullptr, ReadDataLine(buffer, sizeof(buffer), f));
  EXPECT_STREQ("c d\n", buffer);
  // A line longer than the buffer comes in pieces, nothing lost.
  std::string joined;
  while (ReadDataLine(buffer, sizeof(buffer), f) != nullptr) joined += buffer;
  EXPECT_EQ(longValue + "\n", joined);
  std::fclose(f);
}

TEST_F(ScramblerTest, ReadDataLineRespectsASmallBuffer) {
  WriteAll("small.txt", Transform("abcdefgh\n"));
  FILE* f = std::fopen("small.txt", "rb");
  ASSERT_NE(nullptr, f);
  char buffer[4];
  ASSERT_NE(nullptr, ReadDataLine(buffer, sizeof(buffer), f));
  EXPECT_STREQ("abc", buffer);
  ASSERT_NE(nullptr, ReadDataLine(buffer, sizeof(buffer), f));
  EXPECT_STREQ("def", buffer);
  ASSERT_NE(nullptr, ReadDataLine(buffer, sizeof(buffer), f));
  EXPECT_STREQ("gh\n", buffer);
  EXPECT_EQ(nullptr, ReadDataLine(buffer, sizeof(buffer), f));
  EXPECT_EQ(nullptr, ReadDataLine(buffer, 0, f));
  EXPECT_EQ(nullptr, ReadDataLine(buffer, sizeof(buffer), nullptr));
  std::fclose(f);
}

TEST_F(ScramblerTest, LogSwitchOnWritesAndReadsPlainText) {
  SetLogSwitch(TRUE);
  FILE* f = std::fopen("plain.txt", "w+b");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(9, WriteDataLine(f, "VALUE %d\n", 12));
  std::rewind(f);
  char buffer[64];
  ASSERT_NE(nullptr, ReadDataLine(buffer, sizeof(buffer), f));
  EXPECT_STREQ("VALUE 12\n", buffer);
  std::fclose(f);
  EXPECT_EQ("VALUE 12\n", ReadAll("plain.txt"));
}

TEST_F(ScramblerTest, ConvertFileBothWays) {
  const std::string plain = "STARTRECORD\r\nID ID\r\nENDRECORD\r\nDATA 1\r\nlast line";
  WriteAll("in.txt", plain);
  EXPECT_EQ(0, CTextScrambler().ConvertFile("enc.txt", "in.txt", 1));
  const std::string encoded = ReadAll("enc.txt");
  EXPECT_EQ(plain.size(), encoded.size());
  EXPECT_NE(plain, encoded);
  EXPECT_EQ(0, CTextScrambler().ConvertFile("dec.txt", "enc.txt", 0));
  EXPECT_EQ(plain, ReadAll("dec.txt"));
}

TEST_F(ScramblerTest, ConvertFileWithAMissingInputFails) {
  EXPECT_EQ(EOF, CTextScrambler().ConvertFile("out.txt", "does-not-exist.txt", 1));
  EXPECT_EQ(EOF, CTextScrambler().ConvertFile("no-such-dir/out.txt", "does-not-exist.txt", 1));
}

}  // namespace
