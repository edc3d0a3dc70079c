// Shared set-up of the title tests: the scene fixture run in the game folder (the title's own
// pictures), a fake real clock for the badge, and a manual sound device so that the title music
// can be loaded and seen playing.
#pragma once

#include <unistd.h>

#include <string>

#include "app/Input.h"
#include "audio_testing.h"
#include "platform_testing.h"
#include "scene_support.h"
#include "sound/BgmWave.h"
#include "sound/sound.h"

namespace scenetest {

inline DWORD& FakeRealNow() {
  static DWORD now = 500000;
  return now;
}
inline DWORD FakeRealClock() { return FakeRealNow(); }

class GameFolderFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, getcwd(cwd_, sizeof cwd_));
    ASSERT_EQ(0, chdir(VZ_GAME_DIR));
    FakeRealNow() = 500000;
    SetClockForTesting(&FakeRealClock);
    CInput::SetPlayerMode(CInput::MODE_TWO_PLAYERS);
  }
  void TearDown() override {
    SetClockForTesting(nullptr);
    if (chdir(cwd_) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
    SceneFixture::TearDown();
  }
  // The music player on the manual sound device, without its worker thread.
  void SetUpMusic() {
    vz::audio::testing::SetManualDevices(true);
    ASSERT_EQ(1, InitDirectSound(nullptr));
    ASSERT_EQ(1, CBgmWave::GetInstance()->CreateWithoutThread(g_lpDS, g_lpDSBPrimary));
    music_ = true;
  }
  void TearDownMusic() {
    if (!music_) return;
    CBgmWave::DestroyInstance();
    FreeDirectSound();
    vz::audio::testing::SetManualDevices(false);
    music_ = false;
  }
  // Whether a sound was requested.
  bool Requested(const std::string& path) const {
    for (const std::string& r : sound_->Requests())
      if (r == path) return true;
    return false;
  }
  int CountRequests(const std::string& path) const {
    int n = 0;
    for (const std::string& r : sound_->Requests()) n += r == path ? 1 : 0;
    return n;
  }
  void Press(int key) { keys_.keys.insert(key); }
  void Let(int key) { keys_.keys.erase(key); }

  char cwd_[4096] = {};
  bool music_ = false;
};

}  // namespace scenetest
