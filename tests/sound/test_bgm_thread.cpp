// The music streamer with its real worker thread: Create, Load, Play, the worker's refills, a
// FadeOut carried out by the worker, Play again and Release while playing. Every wait is for a
// condition, with a generous bound; nothing here depends on how fast the worker runs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "sound/BgmWave.h"
#include "sound_test_util.h"

using namespace soundtest;

namespace {

class BgmThreadTest : public ManualSoundTest {
 protected:
  void TearDown() override {
    CBgmWave::DestroyInstance();
    ManualSoundTest::TearDown();
  }
};

}  // namespace

TEST_F(BgmThreadTest, WorkerStreamsFadesAndEndsWithRelease) {
  WriteFile("piece.wav", MakeWav(2, 22050, 16, CountingFrames(0, 100000)));
  CBgmWave* bgm = CBgmWave::GetInstance();
  ASSERT_EQ(bgm->Create(g_lpDS, g_lpDSBPrimary), 1);
  ASSERT_TRUE(bgm->HasThread());

  ASSERT_EQ(bgm->Load("piece.wav", 0), 1);
  const DWORD firstFill = bgm->GetFillPosition();
  EXPECT_EQ(firstFill, bgm->GetBufferBytes() / 4 * 3);
  bgm->Play(1);
  ASSERT_TRUE(bgm->IsPlaying());

  // The worker refills as the output moves on.
  Pull(2205);
  ASSERT_TRUE(WaitFor([&] { return bgm->GetFillPosition() != firstFill; }));
  // What is heard so far is the start of the piece (the first fill covers it).
  const std::vector<int16_t> heard = Pull(4);
  EXPECT_EQ(FrameNumber(heard[0], heard[1]), 2205u);

  // The worker fades the music out step by step and stops it at silence.
  bgm->FadeOut();
  // Clearing the fade flag is the last thing the worker does when the fade ends: the buffer has
  // been stopped and its volume restored by then (a stopped buffer alone is not the end yet).
  ASSERT_TRUE(WaitFor([&] { return !bgm->IsFading(); }));
  EXPECT_FALSE(bgm->IsPlaying());
  EXPECT_LE(bgm->GetFadeVolume(), -10000);
  LONG volume = 1;
  ASSERT_EQ(bgm->GetBuffer()->GetVolume(&volume), S_OK);
  EXPECT_EQ(volume, 0);

  // Played again, it goes on from where it stopped and the worker refills again.
  bgm->Play(1);
  ASSERT_TRUE(bgm->IsPlaying());
  const DWORD before = bgm->GetFillPosition();
  Pull(4410);
  ASSERT_TRUE(WaitFor([&] { return bgm->GetFillPosition() != before; }));

  // A fade that Play cancels leaves the music playing.
  bgm->FadeOut();
  bgm->Play(1);
  EXPECT_FALSE(bgm->IsFading());
  Pull(2205);
  EXPECT_TRUE(bgm->IsPlaying());

  // Release while playing: the worker ends and the music stops at once.
  bgm->Release();
  EXPECT_FALSE(bgm->HasThread());
  EXPECT_EQ(bgm->GetBuffer(), nullptr);
  for (int16_t sample : Pull(1024)) ASSERT_EQ(sample, 0);
}

// Destroying the player right after it was created finds the worker running and ends it.
TEST_F(BgmThreadTest, ReleaseRightAfterCreateEndsTheWorker) {
  for (int round = 0; round < 20; ++round) {
    CBgmWave* bgm = CBgmWave::GetInstance();
    ASSERT_EQ(bgm->Create(g_lpDS, g_lpDSBPrimary), 1);
    CBgmWave::DestroyInstance();
  }
  // A second Create starts from nothing, with a new worker.
  CBgmWave* bgm = CBgmWave::GetInstance();
  ASSERT_EQ(bgm->Create(g_lpDS, g_lpDSBPrimary), 1);
  ASSERT_EQ(bgm->Create(g_lpDS, g_lpDSBPrimary), 1);
  EXPECT_TRUE(bgm->HasThread());
}
