// Shared set-up of the scene tests: the headless drawing device with the start-up light and state
// blocks, the frame clock from its start, small fixture pictures in the test's folder, fake keys,
// and a sound-effect manager that keeps the requests it is given.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/timer.h"
#include "device_fixture.h"
#include "graphics/RenderStateBlock.h"
#include "graphics/Sprite.h"
#include "platform_host.h"
#include "platform_testing.h"
#include "sound/BgmWave.h"
#include "sound/PCMManager.h"
#include "sound/sound.h"
#include "test_sprite_support.h"
#include "user32.h"

namespace scenetest {

// Keys held by the test.
class FakeKeys : public EventHost {
 public:
  bool IsKeyDown(int virtualKey) override { return keys.count(virtualKey) != 0; }
  std::set<int> keys;
};

// Installed as the sound-effect manager: the requests stay in its queue, where the test reads
// their paths. Without a DirectSound device nothing is ever played.
class RecordingSoundManager : public CPCMManager {
 public:
  static RecordingSoundManager* Install() {
    CPCMManager::DestroyInstance();
    auto* manager = new RecordingSoundManager();
    s_pInstance = manager;
    return manager;
  }
  std::vector<std::string> Requests() const {
    std::vector<std::string> paths;
    for (const CPCMRequest* r : m_listPending) paths.push_back(r->m_strPath);
    return paths;
  }
};

// Fixture pictures. The caution picture: eight vertical bands of colour with a dark frame. The
// logo: 100 x 120, a red block with a blue bar along its bottom, pure green (keyed) in its top-left
// quarter and a white column every 10 pixels so stretching shows.
inline uint32_t CautionPixel(int x, int y) {
  static const uint32_t kBands[8] = {0xC03030, 0x30C030, 0x3030C0, 0xC0C030,
                                     0xC030C0, 0x30C0C0, 0x806040, 0x404080};
  if (x < 8 || y < 8 || x >= 632 || y >= 472) return 0x202020;
  return kBands[x / 80];
}
inline uint32_t LogoPixel(int x, int y) {
  if (x < 50 && y < 60) return 0x00FF00;
  if (y >= 110) return 0x0000FF;
  if (x % 10 == 0) return 0xFFFFFF;
  return 0xFF0000;
}
// A wide logo for clipping: the colour tells the column, its top 5 bits in red and its low 6 bits
// in green, which the 565 target keeps exactly.
inline uint32_t WideLogoPixel(int x, int) {
  return static_cast<uint32_t>((x >> 6) & 31) << 19 | static_cast<uint32_t>(x & 63) << 10 | 0x80;
}
// The column a wide-logo pixel of the target came from.
inline int WideLogoColumn(uint8_t r, uint8_t g) { return (r >> 3) << 6 | (g >> 2); }

inline void WriteFixturePictures(int logoWidth = 100) {
  mkdir("Start", 0755);
  vztest::WriteBmp("Start/Caution.bmp", 640, 480, &CautionPixel);
  if (logoWidth == 100)
    vztest::WriteBmp("Start/88lumens.bmp", 100, 120, &LogoPixel);
  else
    vztest::WriteBmp("Start/88lumens.bmp", logoWidth, 120, &WideLogoPixel);
}

class SceneFixture : public vztest::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(1, CRenderStateBlock::Create(Device()));
    SetUpStartLight();
    if (HasFatalFailure()) return;
    ResetFrameClock();
    ResetAllTimers();
    g_isUpdatePhase = 0;
    SetEventHost(&keys_);
    vztest::CapturedDebugText().clear();
    SetDebugSinkForTesting(&vztest::CaptureDebugText);
    sound_ = RecordingSoundManager::Install();
    g_bSoundReady = 1;
  }
  void TearDown() override {
    g_bSoundReady = 0;
    CPCMManager::DestroyInstance();
    // The scene manager fades the music out through the player, made on first use.
    CBgmWave::DestroyInstance();
    SetDebugSinkForTesting(nullptr);
    SetEventHost(nullptr);
    g_isUpdatePhase = 0;
    CRenderStateBlock::Delete(Device());
    DeviceFixture::TearDown();
  }

  // The update pass of one tick as the main loop runs it: the frame clock advances first.
  void BeginUpdatePass() {
    AdvanceFrameClock();
    g_isUpdatePhase = 1;
  }
  // The draw pass starts on a white target, as the frame function clears it.
  void BeginDrawPass() {
    g_isUpdatePhase = 0;
    Clear(0xFFFFFFFF);
  }

  FakeKeys keys_;
  RecordingSoundManager* sound_ = nullptr;
};

}  // namespace scenetest
