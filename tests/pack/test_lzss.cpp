// LZSS Decode and Encode.
#include <gtest/gtest.h>

#include <memory>

#include "pack/pelklzss.h"
#include "pack_test_util.h"

using packtest::RandomBytes;
using packtest::TextBytes;

namespace {

// Decodes from a heap copy of exactly the packed bytes, so that a read past them is caught.
int DecodeCopy(const std::vector<uint8_t>& packed, size_t size, std::vector<uint8_t>* out) {
  // Allocates one spare byte when the stream is empty, so new[] is never asked for zero elements;
  // Decode is still given the true length, which is zero in that case.
  std::unique_ptr<BYTE[]> in(new BYTE[packed.size() ? packed.size() : 1]);
  if (!packed.empty()) std::memcpy(in.get(), packed.data(), packed.size());
  // Pre-filling with 0xCC makes any byte the decoder never wrote stand out against the expected
  // output.
  out->assign(size, 0xCC);
  BYTE* dest = out->data();
  // The last argument false makes Decode write into the caller's buffer through dest;
  // DamagedStreamWithAllocationLeavesNoBlock passes true so that Decode allocates the block
  // itself.
  auto lzss = std::make_unique<CLzss>();
  return lzss->Decode(in.get(), static_cast<DWORD>(packed.size()), &dest, static_cast<DWORD>(size), false);
}

// Packs with allocation on (last argument true) and expects code 0. It copies the new[] block into
// a vector and frees it. A refused input leaves dest null and gives an empty vector.
std::vector<uint8_t> EncodeOrDie(const std::vector<uint8_t>& data) {
  auto lzss = std::make_unique<CLzss>();
  BYTE* dest = nullptr;
  DWORD outSize = 0;
  EXPECT_EQ(0, lzss->Encode(data.data(), &dest, static_cast<DWORD>(data.size()), &outSize, true));
  if (!dest) return {};
  std::vector<uint8_t> packed(dest, dest + outSize);
  delete[] dest;
  return packed;
}

// A requested size of zero returns LZSS_EMPTY, even though the stream holds a complete literal.
TEST(LzssDecode, SizeZeroDoesNothing) {
  std::vector<uint8_t> out;
  const std::vector<uint8_t> packed = {0xFF, 'a'};
  EXPECT_EQ(LZSS_EMPTY, DecodeCopy(packed, 0, &out));
}

// The length of expected is the size passed to Decode, so a case can stop decoding partway through
// its stream.
struct DecodeCase {
  const char* what;
  std::vector<uint8_t> packed;
  std::string expected;
};

// Flag bits are taken low bit first: set means one literal, clear means a two-byte match. Take
// {0x01,'A',0xEE,0xFF}: bit 0 gives 'A' at ring position 4078. Bit 1 gives a match at 0xEE | (0xF0
// << 4) = 4078 of length 0x0F + 3 = 18. That makes 19 'A's.
TEST(LzssDecode, HandMadeStreams) {
  const DecodeCase cases[] = {
      {"eight literals", {0xFF, '1', '2', '3', '4', '5', '6', '7', '8'}, "12345678"},
      {"match into the zero-filled ring", {0x00, 0x00, 0x00}, std::string(3, '\0')},
      // A literal at 4078, then a match at 4078 (r - 1) of 18 bytes: overlapping.
      {"overlapping match repeats the last byte", {0x01, 'A', 0xEE, 0xFF}, std::string(19, 'A')},
      {"stops mid-match at the size", {0x01, 'A', 0xEE, 0xFF}, std::string(5, 'A')},
      {"stops mid-group at the size", {0xFF, '1', '2', '3', '4', '5', '6', '7', '8'}, "123"},
      // Nine literals: a second flag byte after eight items.
      {"second group", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01, 'i'}, "abcdefghi"},
  };
  for (const DecodeCase& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(LZSS_OK, DecodeCopy(c.packed, c.expected.size(), &out)) << c.what;
    EXPECT_EQ(c.expected, packtest::Text(out.data(), out.size())) << c.what;
  }
}

// Every proper prefix of a good stream, the empty one included, must give LZSS_DAMAGED for the
// full size and not a short success.
TEST(LzssDecode, TruncatedStreamsAreReportedAndNeverOverread) {
  const std::vector<uint8_t> data = TextBytes(3000);
  const std::vector<uint8_t> packed = EncodeOrDie(data);
  ASSERT_FALSE(packed.empty());
  std::vector<uint8_t> out;
  ASSERT_EQ(LZSS_OK, DecodeCopy(packed, data.size(), &out));
  EXPECT_EQ(data, out);
  for (size_t cut = 0; cut < packed.size(); ++cut) {
    std::vector<uint8_t> prefix(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_EQ(LZSS_DAMAGED, DecodeCopy(prefix, data.size(), &out)) << "cut at " << cut;
  }
}

// With allocation on, a damaged stream must leave dest null, not a partly written block and not
// the value it came in with.
TEST(LzssDecode, DamagedStreamWithAllocationLeavesNoBlock) {
  auto lzss = std::make_unique<CLzss>();
  const BYTE packed[] = {0xFF, 'a', 'b'};
  // dest starts as a junk non-null value, its own address, so the check below sees Decode
  // overwrite it.
  BYTE* dest = reinterpret_cast<BYTE*>(&dest);
  EXPECT_EQ(LZSS_DAMAGED, lzss->Decode(packed, sizeof(packed), &dest, 100, true));
  EXPECT_EQ(nullptr, dest);
  // The same three bytes are a complete stream for size 2: flag 0xFF, then literals 'a' and 'b'.
  EXPECT_EQ(LZSS_OK, lzss->Decode(packed, sizeof(packed), &dest, 2, true));
  ASSERT_NE(nullptr, dest);
  EXPECT_EQ('a', dest[0]);
  EXPECT_EQ('b', dest[1]);
  // A block allocated by Decode belongs to the caller and is freed with delete[].
  delete[] dest;
}

// Junk of 0 to 63 bytes against sizes of 1 to 900 may or may not form a full stream, so either
// code is accepted. Reads past the copy are left to DecodeCopy's exact-size buffer.
TEST(LzssDecode, RandomGarbageNeverOverreads) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    const std::vector<uint8_t> junk = RandomBytes(seed % 64, seed);
    std::vector<uint8_t> out;
    const int code = DecodeCopy(junk, 1 + seed * 13 % 900, &out);
    EXPECT_TRUE(code == LZSS_OK || code == LZSS_DAMAGED);
  }
}

// The decoder as a 4096-byte ring, step by step: the reference for the fast decoder.
bool RingDecode(const std::vector<uint8_t>& in, size_t size, std::vector<uint8_t>* out) {
  // A zeroed 4096-byte ring with the write position at 4078, the state the hand-made cases assume.
  std::vector<uint8_t> ring(4096, 0);
  unsigned r = 4078, flags = 0;
  size_t i = 0;
  out->clear();
  // Size zero counts as incomplete, which the caller maps to LZSS_DAMAGED.
  if (size == 0) return false;
  for (;;) {
    // 0xFF00 is ORed in at each load, so bit 8 stays set for seven shifts and is clear on the
    // eighth. Each flag byte therefore covers eight items before the next one is fetched.
    flags >>= 1;
    if (!(flags & 0x100)) {
      if (i >= in.size()) return false;
      flags = in[i++] | 0xFF00u;
    }
    if (flags & 1) {
      if (i >= in.size()) return false;
      out->push_back(in[i]);
      ring[r] = in[i++];
      r = (r + 1) & 0xFFF;
      // Stops the moment size bytes exist, even mid-group or mid-match, as the hand-made "stops"
      // cases expect.
      if (out->size() == size) return true;
    } else {
      // A lone trailing byte where a match needs two counts as a cut stream.
      if (i + 2 > in.size()) return false;
      // The 12-bit position is the first byte plus the high nibble of the second, shifted up by 8.
      // The length is the low nibble plus 3, so 3 to 18.
      const unsigned pos = in[i] | ((in[i + 1] & 0xF0u) << 4);
      const unsigned len = (in[i + 1] & 0x0Fu) + 3;
      i += 2;
      for (unsigned k = 0; k < len; ++k) {
        // Copying one byte at a time through the ring lets a match that starts just behind r read
        // bytes it has just written, which produces runs.
        const uint8_t c = ring[(pos + k) & 0xFFF];
        out->push_back(c);
        ring[r] = c;
        r = (r + 1) & 0xFFF;
        if (out->size() == size) return true;
      }
    }
  }
}

TEST(LzssDecode, MatchesTheRingDecoderOnRandomStreams) {
  // Random streams reach every kind of match: near and far, overlapping, into the zero ring.
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::vector<uint8_t> stream = RandomBytes(200 + seed * 37 % 3000, seed);
    if (seed % 3 == 0) {
      for (size_t k = 0; k < stream.size(); k += 3) stream[k] &= 0x0F;  // more matches
    }
    // Sizes up to 30000 often exceed what the stream holds, so many seeds take the incomplete
    // branch and must give LZSS_DAMAGED.
    const size_t size = 1 + seed * 7919 % 30000;
    std::vector<uint8_t> expected, out;
    const bool complete = RingDecode(stream, size, &expected);
    const int code = DecodeCopy(stream, size, &out);
    // Decode must agree with the ring decoder on completeness, and on every byte when the stream
    // is complete.
    ASSERT_EQ(complete ? LZSS_OK : LZSS_DAMAGED, code) << "seed " << seed;
    if (complete) {
      ASSERT_EQ(expected, out) << "seed " << seed;
    }
  }
}

// Encode returns 1 and leaves dest null when it does not pack; 16 zero bytes are refused even
// though they repeat.
TEST(LzssEncode, SmallInputsAreNotPacked) {
  auto lzss = std::make_unique<CLzss>();
  std::vector<uint8_t> zeros(16, 0);
  BYTE* dest = nullptr;
  DWORD outSize = 99;
  EXPECT_EQ(1, lzss->Encode(zeros.data(), &dest, 16, &outSize, true));
  EXPECT_EQ(nullptr, dest);
  // 17 distinct bytes: 3 flag bytes and 17 literals are not smaller than 9 bytes.
  std::vector<uint8_t> distinct(17);
  for (int i = 0; i < 17; ++i) distinct[i] = static_cast<uint8_t>(i * 11 + 1);
  EXPECT_EQ(1, lzss->Encode(distinct.data(), &dest, 17, &outSize, true));
  EXPECT_EQ(nullptr, dest);
}

// 5000 pseudo-random bytes have too few repeats to shrink, so Encode refuses them and allocates
// nothing.
TEST(LzssEncode, IncompressibleInputGivesNoBlock) {
  auto lzss = std::make_unique<CLzss>();
  const std::vector<uint8_t> data = RandomBytes(5000, 7);
  BYTE* dest = nullptr;
  DWORD outSize = 0;
  EXPECT_EQ(1, lzss->Encode(data.data(), &dest, static_cast<DWORD>(data.size()), &outSize, true));
  EXPECT_EQ(nullptr, dest);
}

// A null dest with allocation off only counts. The size reported must equal the length of the
// block an allocating call returns.
TEST(LzssEncode, CountingOnlyGivesTheSameSize) {
  auto lzss = std::make_unique<CLzss>();
  const std::vector<uint8_t> data = TextBytes(20000);
  DWORD counted = 0;
  EXPECT_EQ(0, lzss->Encode(data.data(), nullptr, static_cast<DWORD>(data.size()), &counted, false));
  EXPECT_EQ(EncodeOrDie(data).size(), counted);
  // Repeated text records must pack to under half their size.
  EXPECT_LT(counted, data.size() / 2);
}

// Each step reads a selector byte. Under 60 appends a run of 1 to 40 copies of one byte. From 60
// to 159, once over 20 bytes exist, it copies 3 to 32 bytes from 1 to 5000 back. Otherwise it
// appends one noise byte.
std::vector<uint8_t> Mixed(size_t n, uint32_t seed) {
  // Runs, repeats at various distances and noise: exercises every tree path of the encoder.
  std::vector<uint8_t> v;
  std::vector<uint8_t> noise = RandomBytes(n + 64, seed);
  size_t k = 0;
  while (v.size() < n) {
    const uint8_t sel = noise[k++ % noise.size()];
    if (sel < 60) {
      v.insert(v.end(), 1 + sel % 40, noise[k++ % noise.size()]);
    } else if (sel < 160 && v.size() > 20) {
      const size_t back = 1 + noise[k++ % noise.size()] * 17 % std::min<size_t>(v.size(), 5000);
      const size_t len = 3 + sel % 30;
      // back may be shorter than len, so the copy reads bytes it has just appended, like an
      // overlapping match.
      for (size_t i = 0; i < len; ++i) v.push_back(v[v.size() - back]);
    } else {
      v.push_back(noise[k++ % noise.size()]);
    }
  }
  // The last step can overshoot n, so the result is cut back to exactly n.
  v.resize(n);
  return v;
}

TEST(LzssRoundTrip, CompressibleAndMixedData) {
  // 4096 is the ring size and 4114 is the ring size plus the longest match of 18, so these sizes
  // probe the ring's edges.
  const size_t sizes[] = {17, 18, 19, 25, 100, 4095, 4096, 4097, 4114, 10000, 65536, 300000};
  for (size_t n : sizes) {
    const std::vector<std::vector<uint8_t>> inputs = {std::vector<uint8_t>(n, 0), std::vector<uint8_t>(n, 'x'),
                                                      TextBytes(n), Mixed(n, static_cast<uint32_t>(n))};
    for (size_t which = 0; which < inputs.size(); ++which) {
      const std::vector<uint8_t>& data = inputs[which];
      auto lzss = std::make_unique<CLzss>();
      BYTE* dest = nullptr;
      DWORD outSize = 0;
      const int code = lzss->Encode(data.data(), &dest, static_cast<DWORD>(n), &outSize, true);
      // A refused input must leave no block; the round trip is checked only for inputs that
      // packed.
      if (code != 0) {
        EXPECT_EQ(nullptr, dest);
        continue;
      }
      std::vector<uint8_t> packed(dest, dest + outSize);
      delete[] dest;
      // A block is accepted only if it is smaller than n - 8, so it saves at least nine bytes.
      EXPECT_LT(outSize, n - 8);
      std::vector<uint8_t> out;
      ASSERT_EQ(LZSS_OK, DecodeCopy(packed, n, &out)) << "size " << n << " input " << which;
      EXPECT_EQ(data, out) << "size " << n << " input " << which;
    }
  }
}

TEST(LzssRoundTrip, RandomDataOfManySizes) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    // n runs from 17 to 20016.
    const size_t n = 17 + seed * 997 % 20000;
    // Random bytes over a small alphabet pack; over all 256 values they usually do not.
    std::vector<uint8_t> data = RandomBytes(n, seed);
    // Odd seeds keep only values 0 to 3, which must pack. Even seeds span all 256 values and may
    // be refused.
    if (seed % 2) {
      for (uint8_t& b : data) b %= 4;
    }
    auto lzss = std::make_unique<CLzss>();
    BYTE* dest = nullptr;
    DWORD outSize = 0;
    if (lzss->Encode(data.data(), &dest, static_cast<DWORD>(n), &outSize, true) != 0) {
      EXPECT_EQ(nullptr, dest);
      EXPECT_EQ(0u, seed % 2) << "a 4-letter alphabet should pack";
      continue;
    }
    std::vector<uint8_t> packed(dest, dest + outSize);
    delete[] dest;
    std::vector<uint8_t> out;
    ASSERT_EQ(LZSS_OK, DecodeCopy(packed, n, &out));
    EXPECT_EQ(data, out) << "seed " << seed;
  }
}

}  // namespace
