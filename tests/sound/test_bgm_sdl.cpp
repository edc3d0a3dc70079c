// The music streamer on the SDL audio device (SDL's dummy driver, which pulls like a sound card in
// real time and plays nothing): three threads at once, the device's own thread mixing, the worker
// refilling and fading, and the test's thread driving the player as the game's main thread does.
// Every wait is for a condition, with a generous bound.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "sdl_audio.h"
#include "sound/BgmWave.h"
#include "sound_test_util.h"

using namespace soundtest;

TEST(BgmOnTheSoundDevice, StreamsFadesAndReleasesWhileTheDevicePulls) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(vz::sdl::InstallAudio());
  ASSERT_EQ(InitDirectSound(nullptr), 1);

  WriteFile("device_piece.wav", MakeWav(2, 22050, 16, CountingFrames(0, 100000)));
  CBgmWave* bgm = CBgmWave::GetInstance();
  ASSERT_EQ(bgm->Create(g_lpDS, g_lpDSBPrimary), 1);
  ASSERT_EQ(bgm->Load("device_piece.wav", 0), 1);
  const DWORD firstFill = bgm->GetFillPosition();
  bgm->Play(1);
  ASSERT_TRUE(bgm->IsPlaying());

  // The device moves the cursors on its own; the worker follows with refills.
  EXPECT_TRUE(WaitFor([&] { return bgm->GetFillPosition() != firstFill; }));

  // The worker fades the music out while the device plays it.
  bgm->FadeOut();
  EXPECT_TRUE(WaitFor([&] { return !bgm->IsFading(); }));
  EXPECT_FALSE(bgm->IsPlaying());

  // Again, then a release while the device and the worker are both busy with the buffer.
  bgm->Play(1);
  const DWORD before = bgm->GetFillPosition();
  EXPECT_TRUE(WaitFor([&] { return bgm->GetFillPosition() != before; }));
  CBgmWave::DestroyInstance();

  FreeDirectSound();
  vz::sdl::UninstallAudio();
}
