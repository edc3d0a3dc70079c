// The sound-effect manager on a manual sound device: the queue (one start per Execute, in request
// order, failures dropped without holding it up), restarts, on-demand sounds, set-up and shut-down,
// and the facade PlaySE.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sound/PCMManager.h"
#include "sound_test_util.h"

using namespace soundtest;

namespace {

// Two short effects (0.1 s of 22050 Hz stereo) and one outside the fixed table.
const char* const kSoundA = "a.wav";
const char* const kSoundB = "b.wav";
const char* const kOnDemand = "ondemand.wav";
const DWORD kEffectFrames = 2205;

class PcmManagerTest : public ManualSoundTest {
 protected:
  void SetUp() override {
    ManualSoundTest::SetUp();
    WriteFile(kSoundA, MakeWav(2, 22050, 16, CountingFrames(0, kEffectFrames)));
    WriteFile(kSoundB, MakeWav(2, 22050, 16, CountingFrames(100000, kEffectFrames)));
    WriteFile(kOnDemand, MakeWav(2, 22050, 16, CountingFrames(200000, kEffectFrames)));
    manager = CPCMManager::GetInstance();
  }
  void TearDown() override {
    CPCMManager::DestroyInstance();
    ManualSoundTest::TearDown();
  }

  // Sets up with the two effects reserved (the fixed table's files are not in the scratch folder).
  void SetupWithEffects() {
    manager->Reserve(kSoundA);
    manager->Reserve(kSoundB);
    ASSERT_EQ(manager->SetupMain(g_lpDS), 1);
    ASSERT_TRUE(manager->IsLoaded(kSoundA));
    ASSERT_TRUE(manager->IsLoaded(kSoundB));
    Captured().clear();
  }

  static bool Playing(CPCMRequest* sound) {
    return sound != nullptr && IsBufferPlaying(sound->m_lpDSB);
  }

  static DWORD PlayCursor(CPCMRequest* sound) {
    DWORD play = 0;
    DWORD write = 0;
    sound->m_lpDSB->GetCurrentPosition(&play, &write);
    return play;
  }

  CPCMManager* manager = nullptr;
};

}  // namespace

TEST_F(PcmManagerTest, OneRequestStartsPerExecuteInOrder) {
  SetupWithEffects();
  CPCMRequest* a = manager->GetLoaded(kSoundA);
  CPCMRequest* b = manager->GetLoaded(kSoundB);

  PlaySE(nullptr, kSoundA);
  PlaySE(nullptr, kSoundB);
  EXPECT_EQ(manager->GetPendingCount(), 2u);

  manager->Execute();
  EXPECT_TRUE(Playing(a));
  EXPECT_FALSE(Playing(b));
  EXPECT_EQ(manager->GetPendingCount(), 1u);
  EXPECT_EQ(manager->GetPlayingCount(), 1u);

  manager->Execute();
  EXPECT_TRUE(Playing(b));
  EXPECT_EQ(manager->GetPendingCount(), 0u);
  EXPECT_EQ(manager->GetPlayingCount(), 2u);

  // Both end; the next Execute finds them finished, and the loaded sounds stay loaded.
  Pull(kEffectFrames + 1024);
  manager->Execute();
  EXPECT_EQ(manager->GetPlayingCount(), 0u);
  EXPECT_EQ(manager->GetLoadedCount(), 2u);
  EXPECT_TRUE(Captured().empty());
}

TEST_F(PcmManagerTest, SecondRequestRestartsAPlayingSoundFromTheStart) {
  SetupWithEffects();
  CPCMRequest* a = manager->GetLoaded(kSoundA);
  manager->Request(kSoundA);
  manager->Request(kSoundA);

  manager->Execute();
  ASSERT_TRUE(Playing(a));
  Pull(1000);
  EXPECT_GT(PlayCursor(a), 0u);

  manager->Execute();
  EXPECT_TRUE(Playing(a));
  EXPECT_EQ(PlayCursor(a), 0u);
  EXPECT_EQ(manager->GetPlayingCount(), 1u);  // listed once

  // What is heard next is the sound from its first frame.
  const std::vector<int16_t> heard = Pull(4);
  EXPECT_EQ(FrameNumber(heard[0], heard[1]), 0u);
  EXPECT_EQ(FrameNumber(heard[2], heard[3]), 1u);
}

TEST_F(PcmManagerTest, MissingFileIsReportedAndTheNextRequestStartsInTheSameExecute) {
  SetupWithEffects();
  manager->Request("missing.wav");
  manager->Request(kSoundB);

  manager->Execute();
  EXPECT_TRUE(Playing(manager->GetLoaded(kSoundB)));
  EXPECT_EQ(manager->GetPendingCount(), 0u);
  EXPECT_TRUE(CapturedContains("missing.wav の読み込みに失敗しました\n"));
  EXPECT_TRUE(CapturedContains("missing.wav の再生に失敗しました\n"));
}

TEST_F(PcmManagerTest, OnDemandSoundPlaysOnceAndIsReleasedWhenItEnds) {
  SetupWithEffects();
  manager->Request(kOnDemand);
  manager->Execute();
  EXPECT_FALSE(manager->IsLoaded(kOnDemand));
  EXPECT_EQ(manager->GetPlayingCount(), 1u);
  EXPECT_EQ(manager->IsPlayingByName(kOnDemand), 1);

  const std::vector<int16_t> heard = Pull(8);
  EXPECT_EQ(FrameNumber(heard[0], heard[1]), 200000u);

  manager->Execute();
  EXPECT_EQ(manager->GetPlayingCount(), 1u);  // still playing
  Pull(kEffectFrames + 1024);
  manager->Execute();
  EXPECT_EQ(manager->GetPlayingCount(), 0u);
  EXPECT_EQ(manager->IsPlayingByName(kOnDemand), 0);
  // Once is all: nothing more is heard.
  for (int16_t sample : Pull(512)) ASSERT_EQ(sample, 0);
}

TEST_F(PcmManagerTest, SetupMainRunsOnceAndReservationsAfterItWait) {
  manager->Reserve(kSoundA);
  manager->Reserve(kSoundB);
  manager->Reserve(kSoundA);  // each path once
  ASSERT_EQ(manager->SetupMain(g_lpDS), 1);
  // The fixed table's files are missing here: each is reported and skipped.
  EXPECT_TRUE(CapturedContains(".\\sound\\WireLaunch.wav の読み込みに失敗しました\n"));
  EXPECT_EQ(manager->GetLoadedCount(), 2u);

  Captured().clear();
  EXPECT_EQ(manager->SetupMain(g_lpDS), 1);
  EXPECT_TRUE(Captured().empty());
  EXPECT_EQ(manager->GetLoadedCount(), 2u);

  manager->Reserve(kOnDemand);
  EXPECT_TRUE(CapturedContains(
      "PCM Manager Warning : ondemand.wav は次にSetupMain()が実行されるまで読み込まれません。\n"));
  EXPECT_FALSE(manager->IsLoaded(kOnDemand));

  // After ReleaseAll a new set-up starts from nothing (the reservations are gone too).
  manager->ReleaseAll();
  EXPECT_EQ(manager->GetLoadedCount(), 0u);
  manager->Reserve(kOnDemand);
  ASSERT_EQ(manager->SetupMain(g_lpDS), 1);
  EXPECT_TRUE(manager->IsLoaded(kOnDemand));
  EXPECT_FALSE(manager->IsLoaded(kSoundA));
}

// A sound whose buffer cannot be made (a format the device cannot play) or filled (data that ends
// before its chunk does) is reported like a file that cannot be read, and skipped.
TEST_F(PcmManagerTest, DamagedSoundsAreReportedAndSkipped) {
  WriteFile("adpcm.wav",
            Riff("WAVE", Chunk("fmt ", PcmFormat(1, 22050, 4, 2)) + Chunk("data", "abcd")));
  WriteFile("cut.wav", Riff("WAVE", Chunk("fmt ", PcmFormat(2, 22050, 16)) +
                                        ChunkClaiming("data", 4000, CountingFrames(0, 100))));
  manager->Reserve("adpcm.wav");
  manager->Reserve("cut.wav");
  manager->Reserve(kSoundA);
  ASSERT_EQ(manager->SetupMain(g_lpDS), 1);
  EXPECT_TRUE(CapturedContains("adpcm.wav の読み込みに失敗しました\n"));
  EXPECT_TRUE(CapturedContains("cut.wav の読み込みに失敗しました\n"));
  EXPECT_FALSE(manager->IsLoaded("adpcm.wav"));
  EXPECT_FALSE(manager->IsLoaded("cut.wav"));
  EXPECT_TRUE(manager->IsLoaded(kSoundA));
}

// A header that claims a data chunk far beyond the file (up to the 256 MB a buffer may hold) is
// refused before a buffer of that size is made.
TEST_F(PcmManagerTest, ADataChunkLargerThanTheFileAllocatesNothing) {
  WriteFile("huge.wav", Riff("WAVE", Chunk("fmt ", PcmFormat(2, 22050, 16)) +
                                         ChunkClaiming("data", 200000000, CountingFrames(0, 100))));
  manager->Reserve("huge.wav");
  manager->Reserve(kSoundA);
  ASSERT_EQ(manager->SetupMain(g_lpDS), 1);
  EXPECT_TRUE(CapturedContains("huge.wav の読み込みに失敗しました\n"));
  EXPECT_FALSE(manager->IsLoaded("huge.wav"));
  EXPECT_TRUE(manager->IsLoaded(kSoundA));
  EXPECT_LT(vz::audio::testing::LargestBufferBytes(g_lpDS), 1000000u);
}

TEST_F(PcmManagerTest, StopByNameAndIsPlayingByName) {
  SetupWithEffects();
  manager->Request(kSoundA);
  manager->Request(kSoundB);
  EXPECT_EQ(manager->IsPlayingByName(kSoundB), 1);  // queued counts as playing
  manager->StopByName(kSoundB);                     // drops the queued request
  EXPECT_EQ(manager->GetPendingCount(), 1u);
  EXPECT_EQ(manager->IsPlayingByName(kSoundB), 0);

  manager->Execute();
  CPCMRequest* a = manager->GetLoaded(kSoundA);
  ASSERT_TRUE(Playing(a));
  Pull(100);
  manager->StopByName(kSoundA);
  EXPECT_FALSE(Playing(a));
  EXPECT_EQ(PlayCursor(a), 0u);
  EXPECT_EQ(manager->GetPlayingCount(), 0u);
  EXPECT_TRUE(manager->IsLoaded(kSoundA));

  // An on-demand sound stopped by name is released at once.
  manager->Request(kOnDemand);
  manager->Execute();
  EXPECT_EQ(manager->GetPlayingCount(), 1u);
  manager->StopByName(kOnDemand);
  EXPECT_EQ(manager->GetPlayingCount(), 0u);
}

TEST_F(PcmManagerTest, ClearQueuesKeepsLoadedSoundsAndReleaseAllFreesThem) {
  SetupWithEffects();
  manager->Request(kSoundA);
  manager->Request(kOnDemand);
  manager->Execute();
  manager->Execute();
  EXPECT_EQ(manager->GetPlayingCount(), 2u);
  manager->Request(kSoundB);

  manager->ClearQueues();
  EXPECT_EQ(manager->GetPendingCount(), 0u);
  EXPECT_EQ(manager->GetPlayingCount(), 0u);
  EXPECT_EQ(manager->GetLoadedCount(), 2u);

  manager->ReleaseAll();
  EXPECT_EQ(manager->GetLoadedCount(), 0u);
  // The shut-down order: the manager is empty before DirectSound goes.
}

TEST_F(PcmManagerTest, NullPathsAreIgnored) {
  SetupWithEffects();
  PlaySE(nullptr, nullptr);
  manager->Request(nullptr);
  manager->Reserve(nullptr);
  manager->StopByName(nullptr);
  EXPECT_EQ(manager->IsPlayingByName(nullptr), 0);
  EXPECT_FALSE(manager->IsLoaded(nullptr));
  EXPECT_EQ(manager->Load(nullptr), nullptr);
  EXPECT_EQ(manager->GetPendingCount(), 0u);
}

// Without a device nothing is queued, loaded or played.
TEST(PcmManagerWithoutSound, NothingIsQueuedOrLoaded) {
  ASSERT_EQ(g_lpDS, nullptr);
  ASSERT_EQ(g_bSoundReady, 0);
  WriteFile(kSoundA, MakeWav(2, 22050, 16, CountingFrames(0, 100)));
  CPCMManager* manager = CPCMManager::GetInstance();
  manager->Reserve(kSoundA);
  EXPECT_EQ(manager->SetupMain(nullptr), 1);
  EXPECT_EQ(manager->GetLoadedCount(), 0u);
  PlaySE(nullptr, kSoundA);
  EXPECT_EQ(manager->GetPendingCount(), 0u);
  manager->Execute();
  EXPECT_EQ(manager->GetPlayingCount(), 0u);
  CPCMManager::DestroyInstance();
}

#ifdef VZ_GAME_DIR
// The game's own sound folder: all 28 fixed sounds load without a single failure message.
TEST_F(PcmManagerTest, GameFolderHasEveryFixedSound) {
  char previous[4096] = {};
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(VZ_GAME_DIR), 0);
  Captured().clear();
  manager->SetupMain(g_lpDS);
  const size_t loaded = manager->GetLoadedCount();
  for (const char* path : CPCMManager::s_fixedSounds) EXPECT_TRUE(manager->IsLoaded(path)) << path;
  manager->ReleaseAll();
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(loaded, static_cast<size_t>(CPCMManager::FIXED_SOUND_COUNT));
  EXPECT_TRUE(Captured().empty());
}
#endif
