// The stdio-like functions and the shared arrays.
#include <gtest/gtest.h>

#include "pack/pelkfile.h"
#include "pack/smart_array.h"
#include "pack_test_util.h"
#include "platform_testing.h"

using namespace packtest;

namespace {

// Each test runs in its own scratch working folder, so relative names resolve there.
class PackStdioTest : public ScratchTest {};

TEST_F(PackStdioTest, TextReaderLoop) {
  WriteFile("Data/param.txt", "KEY1 1,2\r\nKEY2 3\r\nLAST 4");
  CPackFileHolder holder;
  // pack_fopen returns 1 on success and 0 on failure. The game-form name with ".\" and backslashes
  // finds the file written with '/'.
  ASSERT_EQ(1, pack_fopen(&holder, ".\\Data\\param.txt"));
  char line[64];
  std::vector<std::string> lines;
  while (pack_fgets(line, sizeof(line), &holder)) lines.push_back(line);
  EXPECT_EQ((std::vector<std::string>{"KEY1 1,2\r\n", "KEY2 3\r\n", "LAST 4"}), lines);
  // At the end, further calls keep returning null.
  EXPECT_EQ(nullptr, pack_fgets(line, sizeof(line), &holder));
  pack_rewind(&holder);
  ASSERT_NE(nullptr, pack_fgets(line, sizeof(line), &holder));
  EXPECT_STREQ("KEY1 1,2\r\n", line);
  // The holder is a file object for the readers that take one.
  std::string rest;
  // The holder's ReadLine continues from where pack_fgets stopped and drops the line ending,
  // unlike pack_fgets.
  ASSERT_EQ(PACK_LINE_OK, holder.ReadLine(rest));
  EXPECT_EQ("KEY2 3", rest);
  EXPECT_EQ(0, pack_fclose(&holder));
  // After pack_fclose, the holder gives no more lines.
  EXPECT_EQ(nullptr, pack_fgets(line, sizeof(line), &holder));
  EXPECT_EQ(0, pack_fopen(&holder, "missing.txt"));
  EXPECT_EQ(0, pack_fopen(nullptr, "x"));
  EXPECT_EQ(nullptr, pack_fgets(line, sizeof(line), nullptr));
}

// A 100-byte line does not fit a 32-byte buffer. pack_fgets returns null instead of handing back
// part of the line, yet the buffer holds 31 'x' and a terminator.
TEST_F(PackStdioTest, OverlongLineStopsTheReader) {
  WriteFile("t.txt", "short\r\n" + std::string(100, 'x') + "\r\nafter\r\n");
  CPackFileHolder holder;
  ASSERT_EQ(1, pack_fopen(&holder, "t.txt"));
  char line[32];
  ASSERT_NE(nullptr, pack_fgets(line, sizeof(line), &holder));
  EXPECT_EQ(nullptr, pack_fgets(line, sizeof(line), &holder));
  EXPECT_EQ(std::string(31, 'x'), line);  // its first part is in the buffer
}

TEST_F(PackStdioTest, FreadReturnsTheBytesCopied) {
  WriteFile("b.bin", "0123456789AB");
  CPackFileHolder holder;
  ASSERT_EQ(1, pack_fopen(&holder, "b.bin"));
  char buffer[64] = {};
  // The result is bytes copied, not items: 4 * 10 = 40 bytes are asked for, 12 exist, and 12 is
  // returned.
  EXPECT_EQ(12u, pack_fread(buffer, 4, 10, &holder));
  EXPECT_EQ("0123456789AB", std::string(buffer, 12));
  EXPECT_EQ(0u, pack_fread(buffer, 4, 10, &holder));
  pack_rewind(&holder);
  // 2 * 4 = 8 bytes; an item size of 0 or a null holder gives 0.
  EXPECT_EQ(8u, pack_fread(buffer, 2, 4, &holder));
  EXPECT_EQ(0u, pack_fread(buffer, 0, 4, &holder));
  EXPECT_EQ(0u, pack_fread(buffer, 1, 1, nullptr));
}

// Over 3000 bytes: a seek to 1000 leaves 2000, and reading one byte and skipping 9 leaves 1990.
TEST_F(PackStdioTest, FseekSkipsForwardOnly) {
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>(i % 251);
  WriteFile("big.bin", data);
  CPackFileHolder holder;
  ASSERT_EQ(1, pack_fopen(&holder, "big.bin"));
  unsigned char b = 0;
  EXPECT_EQ(0, pack_fseek(&holder, 1000, SEEK_SET));
  EXPECT_EQ(2000u, holder.GetBytesLeft());
  EXPECT_EQ(0, pack_fseek(&holder, -10, SEEK_CUR));  // cannot move backwards
  EXPECT_EQ(2000u, holder.GetBytesLeft());
  ASSERT_EQ(1u, pack_fread(&b, 1, 1, &holder));
  // 1000 % 251 = 247, the byte written at offset 1000.
  EXPECT_EQ(1000 % 251, b);
  EXPECT_EQ(0, pack_fseek(&holder, 9, SEEK_CUR));
  EXPECT_EQ(1990u, holder.GetBytesLeft());
  EXPECT_EQ(0, pack_fseek(&holder, 90, SEEK_END));  // taken like SEEK_CUR
  EXPECT_EQ(1900u, holder.GetBytesLeft());
  // SEEK_SET starts again from the beginning: from offset 1100, a seek to 10 leaves 3000 - 10 =
  // 2990.
  EXPECT_EQ(0, pack_fseek(&holder, 10, SEEK_SET));
  EXPECT_EQ(2990u, holder.GetBytesLeft());
  EXPECT_EQ(0, pack_fseek(&holder, 99999, SEEK_CUR));  // stops at the end
  EXPECT_EQ(0u, holder.GetBytesLeft());
  // Every seek here returns 0, the null holder included.
  EXPECT_EQ(0, pack_fseek(nullptr, 1, SEEK_SET));
}

// OpenPackFile returns an owning pointer, null when nothing is found. The pack_ functions take it
// directly, and an empty pointer fails each one, with EOF from pack_fclose.
TEST_F(PackStdioTest, OwningPointerVariants) {
  EXPECT_EQ(nullptr, OpenPackFile("missing.bmp"));
  WriteFile("Stage/ball.bmp", "BM0123456789");
  std::unique_ptr<CPackFile> file = OpenPackFile(".\\Stage\\ball.bmp");
  ASSERT_NE(nullptr, file);
  char header[2];
  EXPECT_EQ(2u, pack_fread(header, 1, 2, file));
  EXPECT_EQ("BM", std::string(header, 2));
  // From offset 2, SEEK_SET 6 lands on '4' of "BM0123456789", leaving 6 bytes.
  EXPECT_EQ(0, pack_fseek(file, 6, SEEK_SET));
  char rest[8] = {};
  EXPECT_EQ(6u, pack_fread(rest, 1, 8, file));
  EXPECT_EQ("456789", std::string(rest, 6));
  pack_rewind(file);
  char line[32];
  // The file has no line ending, so all 12 bytes come back as one line.
  ASSERT_NE(nullptr, pack_fgets(line, sizeof(line), file));
  EXPECT_STREQ("BM0123456789", line);
  EXPECT_EQ(0, pack_fclose(file));

  std::unique_ptr<CPackFile> empty;
  EXPECT_EQ(0u, pack_fread(rest, 1, 8, empty));
  EXPECT_EQ(nullptr, pack_fgets(line, sizeof(line), empty));
  EXPECT_EQ(0, pack_fseek(empty, 1, SEEK_SET));
  pack_rewind(empty);
  EXPECT_EQ(EOF, pack_fclose(empty));
}

// ---------------------------------------------------------------------------------------------
// smart_array
// ---------------------------------------------------------------------------------------------
std::string g_boxes;
// Collects message-box text once installed with SetMessageBoxSinkForTesting, so warnings can be
// checked rather than shown.
void CaptureBox(const char* text) { g_boxes += text; }

// Copies share one buffer and are chained in a ring through m_pNext and m_pPrev. A lone owner
// points at itself, and GetOwnerCount counts the ring.
TEST(SmartArray, ResizeShareAndRelease) {
  smart_array<BYTE> a;
  EXPECT_EQ(nullptr, a.m_pBuffer);
  EXPECT_EQ(0u, a.m_nElemSize);
  EXPECT_EQ(0u, a.m_nCount);
  EXPECT_EQ(nullptr, a.m_pNext);
  EXPECT_EQ(nullptr, a.m_pPrev);
  EXPECT_EQ(0, a.GetOwnerCount());

  // Resize on a BYTE array sets an element size of 1 and a count of 16.
  ASSERT_TRUE(a.Resize(16));
  EXPECT_EQ(1u, a.m_nElemSize);
  EXPECT_EQ(16u, a.m_nCount);
  EXPECT_EQ(&a, a.m_pNext);
  EXPECT_EQ(&a, a.m_pPrev);
  *a.At(15) = 0x5A;
  {
    smart_array<BYTE> b(a);
    smart_array<BYTE> c;
    c = b;
    EXPECT_EQ(3, a.GetOwnerCount());
    EXPECT_EQ(a.m_pBuffer, c.m_pBuffer);
    EXPECT_EQ(0x5A, *c.At(15));
    a.Release();  // leaves the ring; the buffer stays with b and c
    EXPECT_EQ(nullptr, a.m_pBuffer);
    EXPECT_EQ(0u, a.m_nCount);
    EXPECT_EQ(2, b.GetOwnerCount());
    EXPECT_EQ(0x5A, *b.At(15));
    smart_array<BYTE>& alias = c;
    c = alias;  // assigning an owner to itself changes nothing
    EXPECT_EQ(2, c.GetOwnerCount());
  }  // the last owner frees it (checked by the address sanitizer)
  // After Release, the array can be resized into a new buffer of its own.
  ASSERT_TRUE(a.Resize(4));
  smart_array<char> text;
  ASSERT_TRUE(text.Resize(3));
  std::memcpy(text.At(0), "ok", 3);
  EXPECT_STREQ("ok", text.GetBuffer());
}

// At returns null for an index outside 0 to count - 1 and sends a warning to the sink that names
// the header. An empty array returns null with no warning.
TEST(SmartArray, AccessOutsideTheArrayWarnsAndDoesNotHappen) {
  SetMessageBoxSinkForTesting(CaptureBox);
  g_boxes.clear();
  smart_array<BYTE> a;
  EXPECT_EQ(nullptr, a.At(3));  // an empty array performs no check
  EXPECT_EQ("", g_boxes);
  ASSERT_TRUE(a.Resize(8));
  EXPECT_EQ(a.m_pBuffer + 7, a.At(7));
  const ptrdiff_t outside[] = {8, -1, 100000};
  for (ptrdiff_t i : outside) {
    g_boxes.clear();
    EXPECT_EQ(nullptr, a.At(i)) << i;
    EXPECT_NE(std::string::npos, g_boxes.find("WARNING!!")) << g_boxes;
    EXPECT_NE(std::string::npos, g_boxes.find("smart_array.h")) << g_boxes;
    EXPECT_NE(std::string::npos, g_boxes.find("ファイルの81行\n配列アクセスが範囲外です")) << g_boxes;
  }
  // Clears the sink so CaptureBox stays with this test only.
  SetMessageBoxSinkForTesting(nullptr);
}

}  // namespace
