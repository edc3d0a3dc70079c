// The music streamer driven one worker pass at a time on a manual sound device: what is heard
// across the ring's wrap and the loop, the fade's steps and its end, Play during a fade, load
// failures, refill failures and a thread that cannot be created.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/debugprim.h"
#include "platform_testing.h"
#include "sound/BgmWave.h"
#include "sound_test_util.h"

using namespace soundtest;

namespace {

std::atomic<DWORD> g_now{100000};
DWORD FakeClock() { return g_now.load(); }

// Frames per 0.1 s at 22050 Hz: pulled between two worker passes, well under a quarter of the
// three-second buffer, as a real worker running every 50 ms would see.
const DWORD kPullFrames = 2205;

class BgmStreamTest : public ManualSoundTest {
 protected:
  void SetUp() override {
    ManualSoundTest::SetUp();
    SetClockForTesting(&FakeClock);
    bgm = CBgmWave::GetInstance();
    ASSERT_EQ(bgm->CreateWithoutThread(g_lpDS, g_lpDSBPrimary), 1);
  }
  void TearDown() override {
    CBgmWave::DestroyInstance();
    SetClockForTesting(nullptr);
    ManualSoundTest::TearDown();
  }

  // One worker pass after the fade interval has passed.
  int PassAfter(DWORD ms) {
    g_now += ms;
    return bgm->RunWorkerPass(0);
  }

  LONG BufferVolume() {
    LONG volume = 1;
    EXPECT_EQ(bgm->GetBuffer()->GetVolume(&volume), S_OK);
    return volume;
  }

  // Loads a playing piece of counting frames.
  void PlayPiece(DWORD frames) {
    WriteFile("piece.wav", MakeWav(2, 22050, 16, CountingFrames(0, frames)));
    ASSERT_EQ(bgm->Load("piece.wav", 0), 1);
    bgm->Play(1);
    ASSERT_TRUE(bgm->IsPlaying());
  }

  CBgmWave* bgm = nullptr;
};

}  // namespace

// What is heard is the piece again and again, from the loop start, with no frame missing or
// repeated: across the wrap of the ring buffer, across the end of the data, and for pieces shorter
// than the first fill as well as longer than the whole buffer.
TEST_F(BgmStreamTest, HeardSoundIsThePieceRepeatedWithoutGapOrOverlap) {
  struct Case {
    DWORD frames;
    int loopStartMs;
    DWORD byteRate;  // what the header claims; 88200 is right for 22050 Hz 16-bit stereo
  } cases[] = {
      {30011, 0, 88200},     // shorter than the first fill (49612 frames)
      {100003, 0, 88200},    // longer than the buffer (66150 frames)
      {30011, 100, 88200},   // the first fill already wraps to this piece's own loop start
      {100003, 100, 88200},  // loops from frame 2205
      // A header whose byte rate is not whole frames: the ring still ends where a frame ends.
      {100003, 0, 88201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, loop at " << c.loopStartMs << " ms, "
                                    << c.byteRate << " bytes/s");
    const std::string format = U16(1) + U16(2) + U32(22050) + U32(c.byteRate) + U16(4) + U16(16);
    WriteFile("piece.wav",
              Riff("WAVE", Chunk("fmt ", format) + Chunk("data", CountingFrames(0, c.frames))));
    ASSERT_EQ(bgm->Load("piece.wav", c.loopStartMs), 1);
    EXPECT_EQ(bgm->GetBufferBytes(), 3u * c.byteRate / 4 * 4);
    bgm->Play(1);

    const uint32_t loopFrame = static_cast<uint32_t>(c.loopStartMs) * 22050 / 1000;
    uint32_t index = 0;
    // Four times round the ring and through the piece's end several times.
    for (int pass = 0; pass < 140; ++pass) {
      const std::vector<int16_t> heard = Pull(kPullFrames);
      for (DWORD f = 0; f < kPullFrames; ++f, ++index) {
        const uint32_t expected =
            index < c.frames ? index : loopFrame + (index - c.frames) % (c.frames - loopFrame);
        ASSERT_EQ(FrameNumber(heard[2 * f], heard[2 * f + 1]), expected) << "heard frame " << index;
      }
      ASSERT_GE(bgm->RunWorkerPass(0), 0);
    }
  }
  // The debug overlay reads the cursors under the same lock (it draws nothing in this build).
  bgm->DrawDebugOverlay();
  CDebugPrim::DestroyInstance();
}

TEST_F(BgmStreamTest, FadeStepsDownBy200AndStopsAtSilenceWithTheVolumeRestored) {
  PlayPiece(40000);
  bgm->FadeOut();
  ASSERT_TRUE(bgm->IsFading());

  // No step before more than 10 ms have passed.
  PassAfter(0);
  PassAfter(10);
  EXPECT_EQ(BufferVolume(), 0);
  for (int step = 1; step < 50; ++step) {
    PassAfter(11);
    ASSERT_EQ(BufferVolume(), -200 * step) << "step " << step;
    ASSERT_TRUE(bgm->IsPlaying());
  }
  PassAfter(11);  // -10000: the end of the fade
  EXPECT_FALSE(bgm->IsFading());
  EXPECT_FALSE(bgm->IsPlaying());
  EXPECT_EQ(BufferVolume(), 0);
  // The worker sleeps until the next Play.
  EXPECT_EQ(PassAfter(11), -1);
  // The piece stays loaded.
  EXPECT_NE(bgm->GetBuffer(), nullptr);
  EXPECT_STREQ(bgm->GetFileName(), "piece.wav");

  // Played again, no later pass stops it because of the old fade volume.
  bgm->Play(1);
  for (int pass = 0; pass < 20; ++pass) {
    Pull(kPullFrames);
    PassAfter(11);
  }
  EXPECT_TRUE(bgm->IsPlaying());
  EXPECT_EQ(BufferVolume(), 0);
}

TEST_F(BgmStreamTest, PlayDuringAFadeCancelsIt) {
  PlayPiece(40000);
  bgm->FadeOut();
  for (int step = 0; step < 10; ++step) PassAfter(11);
  ASSERT_EQ(BufferVolume(), -2000);

  bgm->Play(1);
  EXPECT_FALSE(bgm->IsFading());
  EXPECT_EQ(BufferVolume(), 0);
  for (int pass = 0; pass < 60; ++pass) {
    Pull(kPullFrames);
    PassAfter(11);
  }
  EXPECT_TRUE(bgm->IsPlaying());
  EXPECT_EQ(BufferVolume(), 0);
}

// The fade's last step waits 20 ms for the quiet tail to play out. Play from the game thread
// meanwhile neither waits for it nor loses the music to the stop that was due.
namespace {
CBgmWave* g_sleepingBgm = nullptr;
std::thread g_gameThread;
std::atomic<bool> g_playReturned{false};
bool g_playedDuringTheWait = false;
void PlayFromTheGameThreadWhileWaiting(DWORD ms) {
  if (ms != 20 || g_gameThread.joinable()) return;
  g_gameThread = std::thread([] {
    g_sleepingBgm->Play(1);
    g_playReturned = true;
  });
  g_playedDuringTheWait = WaitFor([] { return g_playReturned.load(); });
}
}  // namespace

TEST_F(BgmStreamTest, PlayDuringTheFadesLastWaitIsNotHeldUpAndKeepsTheMusic) {
  PlayPiece(40000);
  bgm->FadeOut();
  for (int step = 1; step < 50; ++step) PassAfter(11);
  ASSERT_EQ(BufferVolume(), -9800);

  g_sleepingBgm = bgm;
  SetSleepForTesting(&PlayFromTheGameThreadWhileWaiting);
  PassAfter(11);  // -10000: the last step, and its wait
  SetSleepForTesting(nullptr);
  ASSERT_TRUE(g_gameThread.joinable());
  g_gameThread.join();
  EXPECT_TRUE(g_playedDuringTheWait) << "Play waited for the worker's sleep";
  EXPECT_FALSE(bgm->IsFading());
  EXPECT_TRUE(bgm->IsPlaying());
  EXPECT_EQ(BufferVolume(), 0);
}

TEST_F(BgmStreamTest, FadeOutWhileNothingPlaysDoesNothing) {
  bgm->FadeOut();
  EXPECT_FALSE(bgm->IsFading());
  WriteFile("piece.wav", MakeWav(2, 22050, 16, CountingFrames(0, 1000)));
  ASSERT_EQ(bgm->Load("piece.wav", 0), 1);
  bgm->FadeOut();  // loaded but not playing
  EXPECT_FALSE(bgm->IsFading());
}

TEST_F(BgmStreamTest, LoadOfAMissingFileReportsErrors22And23AndLoadsNothing) {
  SetLogSwitch(TRUE);
  PlayPiece(1000);
  bgm->ClearFileName();
  EXPECT_STREQ(bgm->GetFileName(), "");
  PlayPiece(1000);
  Captured().clear();

  EXPECT_EQ(bgm->Load("missing.wav", 0), 0);
  // ERROR 22 goes to the log file only, ERROR 23 also to the debugger.
  const std::string log = ReadFile("debug_info.txt");
  const size_t e22 = log.find("ERROR 22 : BGMの読み込みに失敗しました [missing.wav]\n");
  const size_t e23 = log.find("ERROR 23 : ＢＧＭファイルのオープンに失敗しました [missing.wav]\n");
  ASSERT_NE(e22, std::string::npos) << log;
  ASSERT_NE(e23, std::string::npos) << log;
  EXPECT_LT(e22, e23);
  EXPECT_TRUE(
      CapturedContains("ERROR 23 : ＢＧＭファイルのオープンに失敗しました [missing.wav]\n"));
  EXPECT_FALSE(CapturedContains("ERROR 22"));

  EXPECT_EQ(bgm->GetBuffer(), nullptr);
  EXPECT_FALSE(bgm->IsPlaying());
  EXPECT_STREQ(bgm->GetFileName(), "piece.wav");  // the earlier piece's name stays
  bgm->Play(1);
  EXPECT_FALSE(bgm->IsPlaying());
  EXPECT_EQ(bgm->RunWorkerPass(0), -1);
  // The old piece stopped with its buffer: only silence is heard.
  for (int16_t sample : Pull(1024)) ASSERT_EQ(sample, 0);
}

// A piece whose first part cannot be read is a failed load, not a success with a fill position
// made of an error code.
TEST_F(BgmStreamTest, FailedFirstFillFailsTheLoad) {
  WriteFile("cut.wav", Riff("WAVE", Chunk("fmt ", PcmFormat(2, 22050, 16)) +
                                        ChunkClaiming("data", 400000, CountingFrames(0, 1000))));
  EXPECT_EQ(bgm->Load("cut.wav", 0), 0);
  EXPECT_FALSE(CapturedContains("ERROR 22"));  // the file opens; its first part cannot be read
  EXPECT_TRUE(CapturedContains("ERROR 23 : ＢＧＭファイルのオープンに失敗しました [cut.wav]\n"));
  EXPECT_EQ(bgm->GetBuffer(), nullptr);
  EXPECT_STREQ(bgm->GetFileName(), "");
}

// A header may claim any byte rate (80 MB a second here, for a ring of 240 MB): the ring never
// holds more than the file's sound, or three seconds of CD sound when the file has less.
TEST_F(BgmStreamTest, ADamagedByteRateNeverMakesTheRingLargerThanTheFile) {
  const std::string damagedFormat = U16(1) + U16(2) + U32(22050) + U32(80000000) + U16(4) + U16(16);
  const struct {
    uint32_t frames;
    DWORD ring;
  } cases[] = {
      {1000, CBgmWave::RING_BYTES_FLOOR},  // a short file: the floor
      {200000, 800000},                    // a longer one: its own size
  };
  for (const auto& c : cases) {
    WriteFile("rate.wav",
              Riff("WAVE", Chunk("fmt ", damagedFormat) + Chunk("data", CountingFrames(0, c.frames))));
    ASSERT_EQ(bgm->Load("rate.wav", 0), 1) << c.frames;
    EXPECT_EQ(bgm->GetBufferBytes(), c.ring) << c.frames;
    EXPECT_LE(vz::audio::testing::LargestBufferBytes(g_lpDS), 800000u) << "no larger buffer was ever made";
  }
  // A sound file with an honest header keeps its three seconds.
  PlayPiece(40000);
  EXPECT_EQ(bgm->GetBufferBytes(), 3u * 22050 * 4);
}

// A refill that fails stops the buffer, which would otherwise play its stale three seconds again
// and again, and puts the worker to sleep until the next Play.
TEST_F(BgmStreamTest, FailedRefillStopsTheBuffer) {
  // The first fill (2.25 s) is there; the data then ends long before its chunk does.
  WriteFile("cut.wav", Riff("WAVE", Chunk("fmt ", PcmFormat(2, 22050, 16)) +
                                        ChunkClaiming("data", 2000000, CountingFrames(0, 60000))));
  ASSERT_EQ(bgm->Load("cut.wav", 0), 1);
  bgm->Play(1);
  bool failed = false;
  for (int pass = 0; pass < 100 && !failed; ++pass) {
    Pull(kPullFrames);
    failed = bgm->RunWorkerPass(0) < 0;
  }
  ASSERT_TRUE(failed);
  EXPECT_TRUE(CapturedContains("ERROR 28 : ＢＧＭの読み込みエラー [cut.wav]\n"));
  EXPECT_FALSE(bgm->IsPlaying());
  EXPECT_EQ(bgm->RunWorkerPass(0), -1);  // asleep
}

TEST_F(BgmStreamTest, LostBufferIsRestoredOnceInsideTheFill) {
  PlayPiece(100000);
  Pull(kPullFrames);
  vz::audio::testing::LoseBuffers(g_lpDS, 0);
  Pull(kPullFrames);
  EXPECT_GE(bgm->RunWorkerPass(0), 0);
  EXPECT_FALSE(CapturedContains("ERROR 28"));

  // A buffer that cannot be restored at once is a read error.
  bgm->Play(1);
  Pull(kPullFrames);
  vz::audio::testing::LoseBuffers(g_lpDS, 1);
  EXPECT_EQ(bgm->RunWorkerPass(0), -1);
  EXPECT_TRUE(CapturedContains("ERROR 28 : ＢＧＭの読み込みエラー [piece.wav]\n"));
}

TEST_F(BgmStreamTest, CreateWithoutDeviceOrWhenNoThreadCanBeMade) {
  EXPECT_EQ(bgm->Create(nullptr, g_lpDSBPrimary), 0);
  EXPECT_EQ(bgm->Create(g_lpDS, nullptr), 0);

  // The thread library reports the failure and throws; Create answers 0 and the game plays on.
  Captured().clear();
  FailNextThreadCreationForTesting();
  EXPECT_EQ(bgm->Create(g_lpDS, g_lpDSBPrimary), 0);
  EXPECT_FALSE(bgm->HasThread());
  EXPECT_TRUE(CapturedContains("CMcl Library Win32 Error"));

  // The next try has a thread, and destroying the player ends it.
  EXPECT_EQ(bgm->Create(g_lpDS, g_lpDSBPrimary), 1);
  EXPECT_TRUE(bgm->HasThread());
}

// Load always starts a piece from its beginning, also the one that plays; the name is kept to its
// 255 characters.
TEST_F(BgmStreamTest, LoadRestartsThePieceAndKeepsItsName) {
  PlayPiece(100000);
  Pull(5000);
  ASSERT_EQ(bgm->Load("piece.wav", 0), 1);
  bgm->Play(1);
  std::vector<int16_t> heard = Pull(2);
  EXPECT_EQ(FrameNumber(heard[0], heard[1]), 0u);
  EXPECT_STREQ(bgm->GetFileName(), "piece.wav");

  std::string folder = ".";
  for (int i = 0; i < 6; ++i) {
    folder += "/" + std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directory(folder);
  }
  const std::string path = folder + "/piece.wav";
  ASSERT_GT(path.size(), 300u);
  soundtest::WriteFile(path, MakeWav(2, 22050, 16, CountingFrames(0, 1000)));
  ASSERT_EQ(bgm->Load(path.c_str(), 0), 1);
  EXPECT_EQ(std::string(bgm->GetFileName()), path.substr(0, 255));
}

TEST_F(BgmStreamTest, ReleaseStopsTheMusicAtOnce) {
  PlayPiece(100000);
  Pull(kPullFrames);
  bgm->Release();
  EXPECT_EQ(bgm->GetBuffer(), nullptr);
  EXPECT_FALSE(bgm->IsPlaying());
  for (int16_t sample : Pull(1024)) ASSERT_EQ(sample, 0);
}
