// DirectSound set-up and shut-down, the volume helpers, and the static-buffer player on a manual
// sound device: loading, playing, stopping, restoring a lost buffer (bounded) and the window-close
// stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/sound.h"
#include "sound_test_util.h"

using namespace soundtest;

namespace {

const DWORD kFrames = 4410;

class StaticPlayerTest : public ManualSoundTest {
 protected:
  void SetUp() override {
    ManualSoundTest::SetUp();
    WriteFile("one.wav", MakeWav(2, 22050, 16, CountingFrames(0, kFrames)));
  }
};

void ExpectFramesFrom(const std::vector<int16_t>& heard, uint32_t first) {
  for (size_t f = 0; f < heard.size() / 2; ++f)
    ASSERT_EQ(FrameNumber(heard[2 * f], heard[2 * f + 1]), first + f) << "frame " << f;
}

}  // namespace

TEST_F(StaticPlayerTest, PrimaryBufferHasTheGameFormat) {
  ASSERT_NE(g_lpDSBPrimary, nullptr);
  WAVEFORMATEX wfx = {};
  DWORD written = 0;
  ASSERT_EQ(g_lpDSBPrimary->GetFormat(&wfx, sizeof(wfx), &written), S_OK);
  EXPECT_EQ(wfx.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(wfx.nChannels, 2);
  EXPECT_EQ(wfx.nSamplesPerSec, 22050u);
  EXPECT_EQ(wfx.wBitsPerSample, 16);
  EXPECT_EQ(wfx.nBlockAlign, 4);
  EXPECT_EQ(wfx.nAvgBytesPerSec, 88200u);
}

TEST_F(StaticPlayerTest, NothingLoaded) {
  EXPECT_EQ(PlayStaticSound(TRUE), E_FAIL);
  EXPECT_EQ(GetStaticSoundStatus(), E_FAIL);
  EXPECT_EQ(IsStaticSoundPlaying(), 0);
  EXPECT_EQ(FillStaticBuffer(), E_FAIL);
  EXPECT_EQ(RestoreStaticBuffer(), E_FAIL);
  StopStaticBuffer(TRUE);
  StopStaticSound();
  EXPECT_EQ(g_lpDSBStatic, nullptr);
  EXPECT_EQ(g_pStaticReader, nullptr);
}

TEST_F(StaticPlayerTest, LoadPlayStopAndWindowClose) {
  ASSERT_EQ(LoadStaticSoundAndFill(nullptr, "one.wav"), S_OK);
  EXPECT_EQ(g_dwStaticBytes, kFrames * 4);
  EXPECT_EQ(GetStaticSoundStatus(), 0);
  ASSERT_EQ(PlayStaticSound(FALSE), S_OK);
  EXPECT_EQ(IsStaticSoundPlaying(), 1);
  EXPECT_EQ(GetStaticSoundStatus(), 1);
  ExpectFramesFrom(Pull(1000), 0);

  StopStaticBuffer(FALSE);  // keeps the position
  EXPECT_EQ(IsStaticSoundPlaying(), 0);
  ASSERT_EQ(PlayStaticSound(FALSE), S_OK);
  ExpectFramesFrom(Pull(10), 1000);
  StopStaticBuffer(TRUE);  // rewinds
  ASSERT_EQ(PlayStaticSound(TRUE), S_OK);
  ExpectFramesFrom(Pull(10), 0);

  StopStaticSound();
  EXPECT_EQ(g_lpDSBStatic, nullptr);
  EXPECT_EQ(g_pStaticReader, nullptr);
  for (int16_t sample : Pull(256)) ASSERT_EQ(sample, 0);
}

// A file that cannot be read leaves the player empty rather than making a buffer without a format.
TEST_F(StaticPlayerTest, UnreadableFileLoadsNothing) {
  ASSERT_EQ(LoadStaticSoundAndFill(nullptr, "one.wav"), S_OK);
  WriteFile("bad.wav", "RIFF....not a wave");
  EXPECT_EQ(LoadStaticSound(nullptr, "missing.wav"), E_FAIL);
  EXPECT_EQ(g_lpDSBStatic, nullptr);
  EXPECT_EQ(g_pStaticReader, nullptr);
  EXPECT_EQ(LoadStaticSoundAndFill(nullptr, "bad.wav"), E_FAIL);
  EXPECT_EQ(PlayStaticSound(FALSE), E_FAIL);
}

TEST_F(StaticPlayerTest, LostBufferIsRestoredAndFilledAgain) {
  ASSERT_EQ(LoadStaticSoundAndFill(nullptr, "one.wav"), S_OK);
  ASSERT_EQ(PlayStaticSound(FALSE), S_OK);
  Pull(100);
  vz::audio::testing::LoseBuffers(g_lpDS, 3);  // three failed restores, then one that works
  EXPECT_EQ(IsStaticSoundPlaying(), 0);
  StopStaticBuffer(TRUE);
  ASSERT_EQ(PlayStaticSound(FALSE), S_OK);
  ExpectFramesFrom(Pull(100), 0);  // the restored bytes were written again
}

TEST_F(StaticPlayerTest, RestoreGivesUpAfterBoundedTries) {
  ASSERT_EQ(LoadStaticSoundAndFill(nullptr, "one.wav"), S_OK);
  vz::audio::testing::LoseBuffers(g_lpDS, 1000000);
  EXPECT_EQ(RestoreStaticBuffer(), E_FAIL);
  EXPECT_EQ(PlayStaticSound(FALSE), E_FAIL);
  EXPECT_EQ(IsStaticSoundPlaying(), 0);
}

// The volume helpers: FadeOutBuffer ends stopped, rewound and at the former volume; FadeInBuffer
// starts at the former volume; null buffers are ignored.
TEST_F(StaticPlayerTest, VolumeHelpers) {
  FadeInBuffer(nullptr, 0);
  FadeOutBuffer(nullptr);
  SetBufferVolume(nullptr, -100);

  WAVEFORMATEX wfx = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  DSBUFFERDESC desc = {};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = 8820;
  desc.lpwfxFormat = &wfx;
  LPDIRECTSOUNDBUFFER buffer = nullptr;
  ASSERT_EQ(g_lpDS->CreateSoundBuffer(&desc, &buffer, nullptr), S_OK);

  SetBufferVolume(buffer, -600);
  FadeInBuffer(buffer, DSBPLAY_LOOPING);
  LONG volume = 0;
  DWORD status = 0;
  buffer->GetVolume(&volume);
  buffer->GetStatus(&status);
  EXPECT_EQ(volume, -600);
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);

  Pull(300);
  FadeOutBuffer(buffer);
  DWORD play = 1;
  DWORD write = 1;
  buffer->GetVolume(&volume);
  buffer->GetStatus(&status);
  buffer->GetCurrentPosition(&play, &write);
  EXPECT_EQ(volume, -600);
  EXPECT_FALSE(status & DSBSTATUS_PLAYING);
  EXPECT_EQ(play, 0u);
  buffer->Release();
}

TEST(DirectSoundSetup, WithoutADeviceSoundStaysOff) {
  // No manual device and no sound card in the test run: the set-up fails and everything is a no-op.
  vz::audio::testing::SetManualDevices(false);
  if (InitDirectSound(nullptr) == 1) {
    FreeDirectSound();
    GTEST_SKIP() << "a sound device is present";
  }
  EXPECT_EQ(g_bSoundReady, 0);
  PlaySE(nullptr, ".\\sound\\Pi.wav");
  StopStaticSound();
  FreeDirectSound();
  EXPECT_EQ(g_lpDS, nullptr);
  EXPECT_EQ(g_lpDSBPrimary, nullptr);
}

TEST(DirectSoundSetup, FreeClearsEverything) {
  vz::audio::testing::SetManualDevices(true);
  ASSERT_EQ(InitDirectSound(nullptr), 1);
  WriteFile("one.wav", MakeWav(2, 22050, 16, CountingFrames(0, 100)));
  ASSERT_EQ(LoadStaticSoundAndFill(nullptr, "one.wav"), S_OK);
  FreeDirectSound();
  EXPECT_EQ(g_bSoundReady, 0);
  EXPECT_EQ(g_lpDS, nullptr);
  EXPECT_EQ(g_lpDSBPrimary, nullptr);
  EXPECT_EQ(g_lpDSBStatic, nullptr);
  EXPECT_EQ(g_pStaticReader, nullptr);
  vz::audio::testing::SetManualDevices(false);
}
