// The SDL audio device behind DirectSound, on SDL's dummy audio driver (which pulls like a sound
// card and plays nothing), and without any audio driver at all.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio_testing.h"
#include "directsound.h"
#include "sdl_audio.h"

namespace {

WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
  return vz::audio::testing::PcmFormat(rate, channels, bits);
}

TEST(SdlAudioTest, TheDummyDriverPullsTheMixer) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(vz::sdl::InstallAudio());
  LPDIRECTSOUND ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  DSBUFFERDESC desc{};
  desc.dwSize = 36;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  LPDIRECTSOUNDBUFFER primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  const WAVEFORMATEX out = Pcm(22050, 2, 16);
  ASSERT_EQ(primary->SetFormat(&out), DS_OK);

  WAVEFORMATEX f = Pcm(22050, 1, 16);
  desc.dwFlags = DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = 22050 * 2;
  desc.lpwfxFormat = &f;
  LPDIRECTSOUNDBUFFER b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The device's own thread moves the play cursor.
  DWORD play = 0, write = 0;
  for (int i = 0; i < 500 && play == 0; ++i) {
    SDL_Delay(10);
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  }
  EXPECT_GT(play, 0u);
  EXPECT_NE(write, play);
  int16_t pulled[4];
  EXPECT_EQ(vz::audio::testing::MixFrames(ds, pulled, 1), DSERR_INVALIDCALL) << "a real device pulls itself";

  // Releasing a playing buffer while the device pulls, then everything.
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(primary->Release(), 0u);
  EXPECT_EQ(ds->Release(), 0u);

  // A device still open when the audio side goes away falls silent and is released safely.
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  vz::sdl::UninstallAudio();
  EXPECT_EQ(ds->Release(), 0u);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
}

TEST(SdlAudioTest, WithoutAnAudioDriverDirectSoundFails) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(vz::sdl::InstallAudio());
  LPDIRECTSOUND ds = reinterpret_cast<LPDIRECTSOUND>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  vz::sdl::UninstallAudio();
}

}  // namespace
