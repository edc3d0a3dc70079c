// DirectSound over the software mixer, pulled by hand: volumes, cursors, looping and one-shot
// playing, ring locks, format conversion and resampling, lost buffers and releasing buffers while
// another thread mixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "audio/audio_host.h"
#include "audio_testing.h"
#include "directdraw.h"  // the COM basics are shared with the graphics headers
#include "directsound.h"
#include "msacm.h"

namespace {

using vz::audio::testing::CreateManualDirectSound;
using vz::audio::testing::LoseBuffers;
using vz::audio::testing::MixFrames;

// Frames mixed per period of the manual device. The write cursor's lead over the play cursor
// follows from this value.
constexpr DWORD kPeriod = 512;

// Thin wrapper around the testing library's PCM format builder.
WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
  return vz::audio::testing::PcmFormat(rate, channels, bits);
}

// A manual device at the game's output format (22050 Hz, 16-bit stereo).
class MixerTest : public ::testing::Test {
 protected:
  // The priority level is set first because the primary buffer's SetFormat is refused without it.
  // PrimaryFormatNeedsThePriorityLevel shows this.
  void SetUp() override {
    ASSERT_EQ(CreateManualDirectSound(&ds_, kPeriod), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC desc{};
    // 36 is accepted as a description size, as is sizeof(DSBUFFERDESC);
    // BufferDescriptionsAreChecked shows both.
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary_, nullptr), DS_OK);
    const WAVEFORMATEX out = Pcm(22050, 2, 16);
    ASSERT_EQ(primary_->SetFormat(&out), DS_OK);
  }
  // Secondary buffers are released first, then the primary, and the device must then reach 0. A
  // test that already released something sets the pointer to null or removes it from buffers_.
  void TearDown() override {
    for (LPDIRECTSOUNDBUFFER b : buffers_) b->Release();
    if (primary_) primary_->Release();
    if (ds_) {
      EXPECT_EQ(ds_->Release(), 0u);
    }
  }

  // Creates a secondary buffer of `bytes` bytes and records it in buffers_, so that TearDown
  // releases it. The default flags allow volume, frequency and pan.
  LPDIRECTSOUNDBUFFER Make(DWORD rate, WORD channels, WORD bits, DWORD bytes,
                           DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN) {
    WAVEFORMATEX f = Pcm(rate, channels, bits);
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &f;
    LPDIRECTSOUNDBUFFER b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    if (b) buffers_.push_back(b);
    return b;
  }

  // Locks without a second pointer, so the range must not cross the end of the ring. The ASSERTs
  // leave only this helper when they fail.
  static void Write(LPDIRECTSOUNDBUFFER b, DWORD offset, const void* bytes, DWORD size) {
    void* p1 = nullptr;
    DWORD n1 = 0;
    ASSERT_EQ(b->Lock(offset, size, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    ASSERT_EQ(n1, size);
    std::memcpy(p1, bytes, size);
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
  }
  // Writes `samples` 16-bit values from offset 0, that is samples × 2 bytes.
  static void Fill16(LPDIRECTSOUNDBUFFER b, DWORD samples, int16_t value) {
    std::vector<int16_t> data(samples, value);
    Write(b, 0, data.data(), samples * 2);
  }

  // Interleaved stereo samples of the next frames.
  std::vector<int16_t> Pull(DWORD frames) {
    // The output is 16-bit stereo, so each frame is two int16 values, left then right.
    std::vector<int16_t> out(frames * 2);
    EXPECT_EQ(MixFrames(ds_, out.data(), frames), DS_OK);
    return out;
  }
  // Frames a one-shot buffer sounds before it stops (pulled a period at a time).
  DWORD FramesUntilStopped(LPDIRECTSOUNDBUFFER b) {
    // Counts nonzero samples over both channels. This gives frames only when a buffer sounds on
    // both sides, as mono buffers do.
    DWORD sounding = 0;
    // At most 1000 periods (512000 frames) are pulled, so a buffer that never stops cannot hang
    // the test.
    for (int i = 0; i < 1000; ++i) {
      for (int16_t s : Pull(kPeriod))
        if (s != 0) ++sounding;
      DWORD status = 0;
      b->GetStatus(&status);
      if (!(status & DSBSTATUS_PLAYING)) break;
    }
    // Two samples per output frame. For example, 44100 sounding samples give 22050 frames.
    return sounding / 2;
  }
  static DWORD Status(LPDIRECTSOUNDBUFFER b) {
    DWORD status = 0;
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    return status;
  }
  // Returns the play cursor and the write cursor, in bytes into the buffer.
  static std::pair<DWORD, DWORD> Cursors(LPDIRECTSOUNDBUFFER b) {
    DWORD play = 0, write = 0;
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    return {play, write};
  }

  LPDIRECTSOUND ds_ = nullptr;
  LPDIRECTSOUNDBUFFER primary_ = nullptr;
  std::vector<LPDIRECTSOUNDBUFFER> buffers_;
};

// Volume is in hundredths of a decibel, so gain = 10^(volume/2000). For example, -600 gives
// 10^-0.3 ≈ 0.501187, and -2000 gives 0.1.
TEST_F(MixerTest, VolumeIsHundredthsOfADecibel) {
  struct Case {
    LONG volume;
    double gain;
  } cases[] = {{0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-4000, 0.01}, {-6000, 0.001}, {-10000, 0.0}};
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 22050 * 2);
  Fill16(b, 22050, 20000);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  for (const Case& c : cases) {
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    LONG back = 1;
    ASSERT_EQ(b->GetVolume(&back), DS_OK);
    EXPECT_EQ(back, c.volume);
    const std::vector<int16_t> out = Pull(64);
    // out[10] and out[11] are the left and right samples of frame 5.
    EXPECT_NEAR(out[10], 20000 * c.gain, 1.0) << "volume " << c.volume;
    EXPECT_EQ(out[10], out[11]) << "mono plays on both sides";
  }
  // Only 0 down to -10000 is accepted.
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);

  // The primary buffer's volume is the master volume over every buffer.
  ASSERT_EQ(b->SetVolume(0), DS_OK);
  ASSERT_EQ(primary_->SetVolume(-2000), DS_OK);
  // The master volume of -2000 scales the buffer's 20000 to 2000.
  EXPECT_NEAR(Pull(64)[10], 2000, 1.0);
  LONG master = 0;
  ASSERT_EQ(primary_->GetVolume(&master), DS_OK);
  EXPECT_EQ(master, -2000);
}

TEST_F(MixerTest, PanAttenuatesTheFarSide) {
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 2000);
  Fill16(b, 1000, 10000);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Pan -2000 leaves the left side full and scales the right side by 0.1: 10000 becomes 1000.
  ASSERT_EQ(b->SetPan(-2000), DS_OK);
  std::vector<int16_t> out = Pull(16);
  EXPECT_EQ(out[4], 10000);
  EXPECT_NEAR(out[5], 1000, 1.0);
  // Full right pan silences the left side completely.
  ASSERT_EQ(b->SetPan(DSBPAN_RIGHT), DS_OK);
  out = Pull(16);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(out[5], 10000);
}

TEST_F(MixerTest, ControlsNeedTheirCreationFlags) {
  // A buffer made with only DSBCAPS_STATIC has none of the control flags, so every volume, pan and
  // frequency call is refused.
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 2000, DSBCAPS_STATIC);
  LONG value = 0;
  DWORD frequency = 0;
  EXPECT_EQ(b->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetVolume(&value), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetPan(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->GetFrequency(&frequency), DSERR_CONTROLUNAVAIL);
  DSBCAPS caps{};
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(b->GetCaps(&caps), DS_OK);
  EXPECT_TRUE(caps.dwFlags & DSBCAPS_STATIC);
  EXPECT_EQ(caps.dwBufferBytes, 2000u);
  const WAVEFORMATEX f = Pcm(22050, 1, 16);
  // A secondary buffer's format is fixed at creation.
  EXPECT_EQ(b->SetFormat(&f), DSERR_INVALIDCALL);
}

TEST_F(MixerTest, PlayStopAndCursors) {
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 22050 * 2);
  Fill16(b, 22050, 1000);
  // A new buffer is stopped, with both cursors at 0.
  EXPECT_EQ(Status(b), 0u);
  EXPECT_EQ(Cursors(b), std::make_pair(0u, 0u));

  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Status(b), DWORD{DSBSTATUS_PLAYING | DSBSTATUS_LOOPING});
  Pull(kPeriod);
  // The play cursor is where the next mix starts; the write cursor a period (and the frame that
  // interpolation reads) ahead of it.
  EXPECT_EQ(Cursors(b), std::make_pair(kPeriod * 2, kPeriod * 2 + (kPeriod + 1) * 2));

  ASSERT_EQ(b->Stop(), DS_OK);
  EXPECT_EQ(Status(b), 0u);
  // A stopped buffer's write cursor sits on its play cursor.
  EXPECT_EQ(Cursors(b), std::make_pair(kPeriod * 2, kPeriod * 2)) << "Stop keeps the position";
  const std::vector<int16_t> silent = Pull(kPeriod);
  EXPECT_EQ(std::count(silent.begin(), silent.end(), 0), static_cast<long>(silent.size()));
  EXPECT_EQ(Cursors(b).first, kPeriod * 2);

  // 4001 rounds down to 4000, the 2-byte frame it falls in.
  ASSERT_EQ(b->SetCurrentPosition(4001), DS_OK);
  EXPECT_EQ(Cursors(b).first, 4000u) << "positions fall on whole frames";
  // 44100 is the buffer's own size, one past its last byte.
  EXPECT_EQ(b->SetCurrentPosition(22050 * 2), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Status(b), DWORD{DSBSTATUS_PLAYING});
  Pull(100);
  // 100 frames from 4000: 4000 + 100 × 2 = 4200.
  EXPECT_EQ(Cursors(b).first, 4200u) << "Play goes on from the position";
  // Play's first two arguments must be zero.
  EXPECT_EQ(b->Play(1, 0, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Play(0, 1, 0), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, OneShotStopsAtItsEndAndRewinds) {
  // 1000 mono frames; 1200 are pulled, so the buffer's end comes inside the pull.
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 1000 * 2);
  Fill16(b, 1000, 3000);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  const std::vector<int16_t> out = Pull(1200);
  EXPECT_EQ(out[2 * 999], 3000);
  // Frame 999 is the last one that sounds; frame 1000 is the first silent one.
  EXPECT_EQ(out[2 * 1000], 0) << "nothing after the last frame";
  EXPECT_EQ(Status(b), 0u);
  // A one-shot buffer that reached its end is stopped and rewound to 0.
  EXPECT_EQ(Cursors(b).first, 0u);
}

TEST_F(MixerTest, LoopingWrapsToTheStart) {
  std::vector<int16_t> ramp(100);
  // Each frame holds a distinct value (0, 100, ..., 9900), so the check can see where in the
  // buffer each output frame came from.
  for (int i = 0; i < 100; ++i) ramp[i] = static_cast<int16_t>(i * 100);
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 200);
  Write(b, 0, ramp.data(), 200);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const std::vector<int16_t> out = Pull(250);
  for (int n = 0; n < 250; ++n) ASSERT_EQ(out[2 * n], ramp[n % 100]) << "frame " << n;
  // 250 frames wrap twice and leave the cursor at frame 50, byte 100.
  EXPECT_EQ(Cursors(b).first, 100u);
  EXPECT_EQ(Status(b), DWORD{DSBSTATUS_PLAYING | DSBSTATUS_LOOPING});
  // The write cursor wraps as well.
  ASSERT_EQ(b->SetCurrentPosition(190), DS_OK);
  // The normal lead is 513 frames × 2 = 1026 bytes. It is capped at 99 frames, one less than the
  // buffer, giving 198 bytes. The write cursor is then (190 + 198) % 200 = 188.
  const DWORD lead = std::min<DWORD>((kPeriod + 1) * 2, 99 * 2);
  EXPECT_EQ(Cursors(b).second, (190 + lead) % 200);
}

// One second of any format plays for one second of output, within a frame.
TEST_F(MixerTest, FormatsAreResampledToTheOutputRate) {
  struct Case {
    DWORD rate;
    WORD channels;
    WORD bits;
  } cases[] = {{11025, 1, 8}, {11025, 2, 16}, {22050, 2, 16}, {44100, 1, 16}, {8000, 2, 8}, {48000, 1, 8}};
  for (const Case& c : cases) {
    // Bytes per frame. For example, stereo 16-bit gives 4 bytes.
    const WORD align = static_cast<WORD>(c.channels * c.bits / 8);
    // Exactly one second of source at each case's own rate.
    LPDIRECTSOUNDBUFFER b = Make(c.rate, c.channels, c.bits, c.rate * align);
    // A loud constant: 0xC0 for 8 bits, 0x4040 for 16 bits.
    std::vector<uint8_t> data(c.rate * align, c.bits == 8 ? 0xC0 : 0x40);
    Write(b, 0, data.data(), static_cast<DWORD>(data.size()));
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // Each case must stop after 22050 output frames, give or take one. For 8000 Hz that is 8000
    // source frames stretched by 22050/8000.
    const double frames = FramesUntilStopped(b);
    EXPECT_NEAR(frames, 22050, 1.0) << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bits";
  }
}

// 8-bit samples are unsigned around 128. The mixer maps them to 16 bits as (value − 128) × 256.
TEST_F(MixerTest, EightBitSamplesAreCentredAndScaled) {
  LPDIRECTSOUNDBUFFER b = Make(22050, 2, 8, 200);
  std::vector<uint8_t> data(200);
  for (int i = 0; i < 100; ++i) {
    data[2 * i] = 0xC0;      // +64 -> +16384
    data[2 * i + 1] = 0x00;  // -128 -> -32768
  }
  Write(b, 0, data.data(), 200);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const std::vector<int16_t> out = Pull(10);
  // out[4] and out[5] are frame 2's left and right, so the two channels stay apart.
  EXPECT_EQ(out[4], 16384);
  EXPECT_EQ(out[5], -32768);
}

TEST_F(MixerTest, FrequencyChangesTheSpeed) {
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 22050 * 2);
  Fill16(b, 22050, 5000);
  // At twice its own rate, a one-second buffer of 22050 frames plays through in 11025 output
  // frames.
  ASSERT_EQ(b->SetFrequency(44100), DS_OK);
  DWORD frequency = 0;
  ASSERT_EQ(b->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 44100u);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  EXPECT_NEAR(FramesUntilStopped(b), 11025, 1.0);
  // DSBFREQUENCY_ORIGINAL puts back the rate the buffer was created with.
  ASSERT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  ASSERT_EQ(b->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 22050u);
  // 99 and 100001 fall outside the accepted range.
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(100001), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, VoicesAddUpAndClip) {
  LPDIRECTSOUNDBUFFER a = Make(22050, 1, 16, 200);
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 200);
  Fill16(a, 100, 20000);
  Fill16(b, 100, 5000);
  ASSERT_EQ(a->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Voices are summed: 20000 + 5000 = 25000.
  EXPECT_EQ(Pull(4)[0], 25000);
  // Rewriting while playing takes effect at the next mix. 20000 + 20000 = 40000 then clips to
  // 32767.
  Fill16(b, 100, 20000);
  EXPECT_EQ(Pull(4)[0], 32767);
}

TEST_F(MixerTest, LocksSplitAtTheEndOfTheRing) {
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 8, 1000);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // A 300-byte lock from 900 in a 1000-byte ring gives 100 bytes at the end and 200 wrapped to the
  // start.
  ASSERT_EQ(b->Lock(900, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
  ASSERT_EQ(n1, 100u);
  ASSERT_EQ(n2, 200u);
  std::memset(p1, 1, n1);
  std::memset(p2, 2, n2);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

  // DSBLOCK_ENTIREBUFFER ignores the offset and size and hands out the whole buffer as one piece.
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  ASSERT_EQ(n1, 1000u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  const uint8_t* bytes = static_cast<const uint8_t*>(p1);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[199], 2);
  // Bytes 200 to 899 were never written, so they still hold the 8-bit silence value.
  EXPECT_EQ(bytes[200], 0x80) << "new 8-bit buffers hold silence";
  EXPECT_EQ(bytes[899], 0x80);
  EXPECT_EQ(bytes[900], 1);
  EXPECT_EQ(bytes[999], 1);
  // Unlocking with 0 bytes takes nothing back, so the buffer keeps its contents.
  ASSERT_EQ(b->Unlock(p1, 0, nullptr, 0), DS_OK);

  // Without a second pointer the lock stops at the end of the buffer.
  ASSERT_EQ(b->Lock(900, 300, &p1, &n1, nullptr, nullptr, 0), DS_OK);
  EXPECT_EQ(n1, 100u);
  ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);

  // Only the bytes said to be written are taken back.
  ASSERT_EQ(b->Lock(0, 10, &p1, &n1, nullptr, nullptr, 0), DS_OK);
  std::memset(p1, 7, 10);
  // Only the first 4 of the 10 bytes written count. Byte 4 keeps the 2 written earlier by the
  // wrapped lock.
  ASSERT_EQ(b->Unlock(p1, 4, nullptr, 0), DS_OK);
  ASSERT_EQ(b->Lock(0, 10, &p1, &n1, nullptr, nullptr, 0), DS_OK);
  EXPECT_EQ(static_cast<uint8_t*>(p1)[3], 7);
  EXPECT_EQ(static_cast<uint8_t*>(p1)[4], 2);
  ASSERT_EQ(b->Unlock(p1, 0, nullptr, 0), DS_OK);

  // These are refused: an offset at the buffer size, a length over it, a zero length without
  // DSBLOCK_ENTIREBUFFER, a null first pointer, and unlocking a pointer that Lock did not hand
  // out.
  EXPECT_EQ(b->Lock(1000, 1, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 1, nullptr, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  char stray[4];
  EXPECT_EQ(b->Unlock(stray, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, LockFromTheWriteCursor) {
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 4000);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  Pull(1000);
  // After 1000 frames the play cursor is at 2000 bytes and the write cursor at 2000 + 1026 = 3026.
  const auto [play, write] = Cursors(b);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // With DSBLOCK_FROMWRITECURSOR the offset is ignored. The lock starts at 3026, so n1 = 974 and
  // n2 = 2026.
  ASSERT_EQ(b->Lock(0, 3000, &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR), DS_OK);
  EXPECT_EQ(play, 2000u);
  EXPECT_EQ(n1, 4000 - write);
  EXPECT_EQ(n2, 3000 - n1);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
}

TEST_F(MixerTest, PrimaryBufferIsTheOutput) {
  LPDIRECTSOUNDBUFFER again = nullptr;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  // Asking again gives the same primary object with one more reference. Releasing that reference
  // leaves the fixture's one.
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &again, nullptr), DS_OK);
  EXPECT_EQ(again, primary_) << "one primary buffer per device";
  EXPECT_EQ(again->Release(), 1u);

  WAVEFORMATEX f{};
  DWORD written = 0;
  // With a null format, only the size the format needs is reported.
  ASSERT_EQ(primary_->GetFormat(nullptr, 0, &written), DS_OK);
  EXPECT_EQ(written, 18u);
  ASSERT_EQ(primary_->GetFormat(&f, sizeof(f), &written), DS_OK);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.wBitsPerSample, 16);
  EXPECT_EQ(f.nBlockAlign, 4);
  EXPECT_EQ(f.nAvgBytesPerSec, 88200u);

  WAVEFORMATEX bad = Pcm(22050, 2, 16);
  bad.nBlockAlign = 3;
  // A block align that does not match 2 channels × 2 bytes is refused, as are 3 channels.
  EXPECT_EQ(primary_->SetFormat(&bad), DSERR_BADFORMAT);
  bad = Pcm(22050, 3, 16);
  EXPECT_EQ(primary_->SetFormat(&bad), DSERR_BADFORMAT);
  EXPECT_EQ(primary_->SetFormat(nullptr), DSERR_INVALIDPARAM);
  void* p = nullptr;
  DWORD n = 0;
  // The primary buffer cannot be locked or positioned.
  EXPECT_NE(primary_->Lock(0, 4, &p, &n, nullptr, nullptr, 0), DS_OK);
  EXPECT_EQ(primary_->SetCurrentPosition(0), DSERR_INVALIDCALL);

  // The primary plays while any buffer plays, or while it was told to.
  EXPECT_EQ(Status(primary_), 0u);
  // The primary only accepts looping play.
  EXPECT_EQ(primary_->Play(0, 0, 0), DSERR_INVALIDPARAM);
  ASSERT_EQ(primary_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_TRUE(Status(primary_) & DSBSTATUS_PLAYING);
  ASSERT_EQ(primary_->Stop(), DS_OK);
  EXPECT_EQ(Status(primary_), 0u);

  // Its cursors follow the output.
  Pull(100);
  // For 16-bit stereo output, 100 frames are 400 bytes. The primary's write cursor leads by
  // kPeriod × 4 bytes, that is 2048, giving 2448.
  EXPECT_EQ(Cursors(primary_), std::make_pair(400u, 400u + kPeriod * 4));

  // An 8-bit mono output: a stereo buffer is mixed down and centred at 128.
  const WAVEFORMATEX small = Pcm(11025, 1, 8);
  // The output format can change while buffers exist. Later mixes write one unsigned byte per
  // frame.
  ASSERT_EQ(primary_->SetFormat(&small), DS_OK);
  LPDIRECTSOUNDBUFFER b = Make(11025, 2, 16, 400);
  std::vector<int16_t> data(200);
  for (int i = 0; i < 100; ++i) {
    data[2 * i] = 16384;
    data[2 * i + 1] = 0;
  }
  Write(b, 0, data.data(), 400);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  uint8_t out[8];
  ASSERT_EQ(MixFrames(ds_, out, 8), DS_OK);
  // Left 16384 and right 0 average to 8192. That is 32 in 8 bits, centred at 128 + 32 = 160.
  EXPECT_EQ(out[3], 128 + 32);
}

TEST_F(MixerTest, PrimaryFormatNeedsThePriorityLevel) {
  // Dropping to the normal level takes away the right to set the output format.
  ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  const WAVEFORMATEX f = Pcm(44100, 2, 16);
  EXPECT_EQ(primary_->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
  // 7 is not a valid cooperative level.
  EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, 7), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, BufferDescriptionsAreChecked) {
  WAVEFORMATEX f = Pcm(22050, 1, 16);
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwBufferBytes = 100;
  desc.lpwfxFormat = &f;
  // The non-null start value shows that each failed creation writes nullptr back.
  LPDIRECTSOUNDBUFFER b = reinterpret_cast<LPDIRECTSOUNDBUFFER>(1);
  struct Case {
    DWORD size;
    DWORD bytes;
    WORD tag;
    // Each case changes the description size, the byte count and the format tag. The rejected
    // values are: size 20, too small; 0 bytes; 3 bytes, not a whole number of 2-byte frames; an
    // oversized buffer; and tag 85, not PCM.
    HRESULT expected;
  } cases[] = {
      {36, 100, WAVE_FORMAT_PCM, DS_OK},
      {sizeof(DSBUFFERDESC), 100, WAVE_FORMAT_PCM, DS_OK},
      {20, 100, WAVE_FORMAT_PCM, DSERR_INVALIDPARAM},
      {36, 0, WAVE_FORMAT_PCM, DSERR_INVALIDPARAM},
      {36, 3, WAVE_FORMAT_PCM, DSERR_INVALIDPARAM},
      {36, 0x10000000, WAVE_FORMAT_PCM, DSERR_INVALIDPARAM},
      {36, 100, 85, DSERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    desc.dwSize = c.size;
    desc.dwBufferBytes = c.bytes;
    f.wFormatTag = c.tag;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), c.expected) << c.size << " " << c.bytes << " " << c.tag;
    // Buffers made here are released at once and are not added to buffers_.
    if (c.expected == DS_OK) {
      ASSERT_NE(b, nullptr);
      b->Release();
    } else {
      EXPECT_EQ(b, nullptr) << "a failure hands out nothing";
    }
  }
  // Values known to work are put back, so that each later check fails for its one changed field
  // alone.
  desc.dwSize = 36;
  desc.dwBufferBytes = 100;
  f.wFormatTag = WAVE_FORMAT_PCM;
  desc.lpwfxFormat = nullptr;
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DSERR_INVALIDPARAM);
  desc.lpwfxFormat = &f;
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &b, reinterpret_cast<LPUNKNOWN>(ds_)), DSERR_NOAGGREGATION);
  EXPECT_EQ(ds_->CreateSoundBuffer(nullptr, &b, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, LostBuffersFailUntilRestored) {
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 200);
  Fill16(b, 100, 1234);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // In this test the buffer then refuses two Restore calls before the third succeeds.
  LoseBuffers(ds_, 2);
  // A lost buffer reports only BUFFERLOST; its playing state is cleared.
  EXPECT_EQ(Status(b), DWORD{DSBSTATUS_BUFFERLOST});
  void* p = nullptr;
  DWORD n = 0;
  EXPECT_EQ(b->Lock(0, 2, &p, &n, nullptr, nullptr, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DS_OK);
  // A restored buffer is stopped, and its old contents are gone.
  EXPECT_EQ(Status(b), 0u);
  ASSERT_EQ(b->Lock(0, 2, &p, &n, nullptr, nullptr, 0), DS_OK);
  EXPECT_EQ(*static_cast<int16_t*>(p), 0) << "a restored buffer holds silence";
  ASSERT_EQ(b->Unlock(p, n, nullptr, 0), DS_OK);
  // Restoring a buffer that is not lost succeeds and does nothing.
  EXPECT_EQ(b->Restore(), DS_OK);
}

TEST_F(MixerTest, ReleasingAPlayingBufferSilencesItAtOnce) {
  LPDIRECTSOUNDBUFFER a = Make(22050, 1, 16, 200);
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 200);
  Fill16(a, 100, 1000);
  Fill16(b, 100, 300);
  ASSERT_EQ(a->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Both voices sound: 1000 + 300.
  EXPECT_EQ(Pull(4)[0], 1300);
  EXPECT_EQ(a->AddRef(), 2u);
  EXPECT_EQ(a->Release(), 1u);
  // The buffer is taken out of buffers_ so that TearDown does not release it a second time.
  buffers_.erase(buffers_.begin());
  EXPECT_EQ(a->Release(), 0u);
  // Once the last reference is gone, the very next mix holds only the other voice.
  EXPECT_EQ(Pull(4)[0], 300);
}

TEST_F(MixerTest, BuffersOutliveTheirDevice) {
  LPDIRECTSOUNDBUFFER b = Make(22050, 1, 16, 200);
  // The buffer is still recorded in buffers_, so TearDown releases it after the device is gone.
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  primary_->Release();
  primary_ = nullptr;
  // The device reaches 0 while a buffer still lives and plays. The buffer keeps working after
  // that.
  EXPECT_EQ(ds_->Release(), 0u);
  ds_ = nullptr;
  EXPECT_EQ(Status(b), DWORD{DSBSTATUS_PLAYING});
  EXPECT_EQ(b->Stop(), DS_OK);
}

TEST_F(MixerTest, QueryInterfaceHandsOutReferences) {
  // The primary buffer holds the device too.
  const ULONG held = ds_->AddRef() - 1;
  ds_->Release();
  LPVOID p = nullptr;
  // Querying for the device interface returns the device itself with one more reference.
  ASSERT_EQ(ds_->QueryInterface(IID_IDirectSound, &p), S_OK);
  EXPECT_EQ(p, ds_);
  EXPECT_EQ(ds_->Release(), held);
  // A failed query writes nullptr.
  EXPECT_EQ(ds_->QueryInterface(IID_IDirectSoundBuffer, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(primary_->QueryInterface(IID_IDirectSoundBuffer, &p), S_OK);
  // The query on the primary added one reference, so releasing it leaves the fixture's one.
  EXPECT_EQ(primary_->Release(), 1u);
  DSCAPS caps{};
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(ds_->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwPrimaryBuffers, 1u);
  // A caps size of 4 is too small and is refused.
  caps.dwSize = 4;
  EXPECT_EQ(ds_->GetCaps(&caps), DSERR_INVALIDPARAM);
}

// The audio thread mixes while the game creates, fills, plays and releases buffers and a music
// thread locks and reads cursors (run under ThreadSanitizer with the tsan label).
TEST_F(MixerTest, BuffersChangeWhileAnotherThreadMixes) {
  // One second of 16-bit stereo: 22050 × 4 = 88200 bytes.
  LPDIRECTSOUNDBUFFER music = Make(22050, 2, 16, 22050 * 4);
  ASSERT_EQ(music->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::atomic<bool> done{false};
  // Mixes one period after another until the main thread sets `done`.
  std::thread mixing([&] {
    std::vector<int16_t> out(kPeriod * 2);
    while (!done) MixFrames(ds_, out.data(), kPeriod);
  });
  std::thread streaming([&] {
    std::vector<uint8_t> chunk(4096, 0x11);
    while (!done) {
      DWORD play = 0, write = 0;
      music->GetCurrentPosition(&play, &write);
      void* p1 = nullptr;
      void* p2 = nullptr;
      DWORD n1 = 0, n2 = 0;
      // A 4096-byte lock from the current write cursor often crosses the ring's end, so the second
      // piece is copied when there is one.
      if (music->Lock(write, 4096, &p1, &n1, &p2, &n2, 0) == DS_OK) {
        std::memcpy(p1, chunk.data(), n1);
        if (p2) std::memcpy(p2, chunk.data(), n2);
        music->Unlock(p1, n1, p2, n2);
      }
    }
  });
  // Each round makes a buffer of a changing rate, width, volume and loop mode. It starts the
  // buffer and releases it while the other two threads run.
  for (int i = 0; i < 300; ++i) {
    WAVEFORMATEX f = Pcm(i % 2 ? 11025 : 22050, 1, i % 3 ? 16 : 8);
    DSBUFFERDESC desc{};
    desc.dwSize = 36;
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    desc.dwBufferBytes = 2000;
    desc.lpwfxFormat = &f;
    LPDIRECTSOUNDBUFFER b = nullptr;
    ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    std::vector<uint8_t> data(2000, 0x60);
    Write(b, 0, data.data(), 2000);
    b->SetVolume(-100 * (i % 10));
    b->Play(0, 0, i % 2 ? DSBPLAY_LOOPING : 0);
    if (i % 5 == 0) std::this_thread::yield();
    // This Release drops the only reference while the buffer may still be playing in the mixer
    // thread.
    b->Release();
  }
  done = true;
  mixing.join();
  streaming.join();
}

TEST(DirectSoundCreateTest, WithoutASoundDeviceItFailsWithNoDriver) {
  // The non-null start value shows that a failure writes nullptr.
  LPDIRECTSOUND ds = reinterpret_cast<LPDIRECTSOUND>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);

  // Turns on devices that the test pulls by hand. It is switched off at the end of this test.
  vz::audio::testing::SetManualDevices(true);
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  int16_t out[8];
  // Before SetFormat the output is 22050 Hz 8-bit stereo, so 4 frames take 8 of the 16 bytes in
  // `out`.
  EXPECT_EQ(MixFrames(ds, out, 4), DS_OK) << "22050 Hz 8-bit stereo until the format is set";
  EXPECT_EQ(ds->Release(), 0u);
  // Passing an outer object for aggregation is refused.
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, reinterpret_cast<LPUNKNOWN>(&out)), DSERR_NOAGGREGATION);
  vz::audio::testing::SetManualDevices(false);
}

// A sound device that opens when told to and is pulled by the test.
class FakeHost : public vz::audio::AudioHost {
 public:
  // The output object handed to DirectSound. It reports a period of 256 frames.
  class Output : public vz::audio::AudioOutput {
   public:
    explicit Output(FakeHost* host) : host_(host) {}
    // Closing the output clears the host's source, which lets tests see that the device shut its
    // output.
    ~Output() override { host_->source = nullptr; }
    uint32_t PeriodFrames() const override { return 256; }

   private:
    FakeHost* host_;
  };
  // Fails when `opens` is false. Otherwise it counts the open and keeps the format and the source
  // to be rendered.
  std::unique_ptr<vz::audio::AudioOutput> Open(const vz::audio::OutputFormat& format,
                                               vz::audio::AudioSource* from) override {
    if (!opens) return nullptr;
    ++opened;
    last = format;
    source = from;
    return std::make_unique<Output>(this);
  }
  bool opens = true;
  int opened = 0;
  vz::audio::OutputFormat last;
  vz::audio::AudioSource* source = nullptr;
};

TEST(AudioHostTest, DirectSoundPlaysIntoTheHostsOutput) {
  FakeHost host;
  vz::audio::SetAudioHost(&host);
  LPDIRECTSOUND ds = nullptr;
  host.opens = false;
  // A host that refuses to open shows up as no driver.
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER) << "a device that does not open";
  host.opens = true;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  EXPECT_EQ(host.last.rate, 22050u);
  // The first open uses the primary's default format, 8 bits.
  EXPECT_EQ(host.last.bits, 8) << "the primary buffer's format before SetFormat";
  int16_t out[512];
  // A device backed by a host is driven through the host's source. MixFrames refuses it.
  EXPECT_EQ(MixFrames(ds, out, 4), DSERR_INVALIDCALL);

  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  LPDIRECTSOUNDBUFFER primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  const WAVEFORMATEX game = Pcm(22050, 2, 16);
  ASSERT_EQ(primary->SetFormat(&game), DS_OK);
  // Changing the format closes the output and opens it again, so the host sees a second open at 16
  // bits.
  EXPECT_EQ(host.opened, 2) << "the device opens again in the new format";
  EXPECT_EQ(host.last.bits, 16);
  EXPECT_EQ(primary->SetFormat(&game), DS_OK);
  EXPECT_EQ(host.opened, 2) << "the same format keeps the device";

  WAVEFORMATEX f = Pcm(22050, 1, 16);
  desc.dwFlags = 0;
  desc.dwBufferBytes = 4000;
  desc.lpwfxFormat = &f;
  LPDIRECTSOUNDBUFFER b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_NE(host.source, nullptr);
  // Rendering 256 frames of the mono 16-bit buffer moves its play cursor 512 bytes.
  host.source->Render(out, 256);
  DWORD play = 0, write = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 512u);
  // The lead is the host's period plus one frame: 257 × 2 = 514 bytes.
  EXPECT_EQ(write, 512u + 257 * 2) << "the device's period sets the write cursor's lead";

  // A format the device refuses leaves the old one.
  host.opens = false;
  const WAVEFORMATEX other = Pcm(44100, 2, 16);
  // The host refuses to open, so SetFormat fails and the primary keeps 22050 Hz.
  EXPECT_EQ(primary->SetFormat(&other), DSERR_BADFORMAT);
  WAVEFORMATEX now{};
  ASSERT_EQ(primary->GetFormat(&now, sizeof(now), nullptr), DS_OK);
  EXPECT_EQ(now.nSamplesPerSec, 22050u);

  b->Release();
  primary->Release();
  EXPECT_EQ(ds->Release(), 0u);
  // Releasing the device destroys the Output, and its destructor clears host.source.
  EXPECT_EQ(host.source, nullptr) << "the output is closed with the device";
  vz::audio::SetAudioHost(nullptr);
}

TEST(ComTest, InitialisationIsCountedPerThread) {
  // Initialisation is counted per thread. A second call on the same thread gives S_FALSE.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  std::thread other([] {
    // Another thread starts its own count from zero.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
  });
  other.join();
  CoUninitialize();
  CoUninitialize();
  // Two initialisations were made on this thread, so the third CoUninitialize is surplus.
  CoUninitialize();  // one too many does no harm
  // S_OK again shows the count on this thread had gone back to zero.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

}  // namespace
