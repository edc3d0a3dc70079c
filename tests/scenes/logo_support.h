// A fixture for the drop logos (the splash logo, the title logo): the logo ticked as its screen
// ticks it, the update step in the update pass and the draw in the draw pass.
#pragma once

#include <gtest/gtest.h>

#include "scene_support.h"

namespace scenetest {

template <class Logo>
class DropLogoFixture : public SceneFixture {
 protected:
  void TearDown() override {
    logo_.Release();
    SceneFixture::TearDown();
  }
  // One tick: the update step, then the logo drawn on white.
  void Tick() {
    BeginUpdatePass();
    logo_.Update();
    BeginDrawPass();
    EXPECT_EQ(1, logo_.Draw(Back()));
  }
  // Ticks while the logo stays in its state; answers how many ticks that state lasted (the tick
  // that leaves it included).
  int TicksInState(int state) {
    int ticks = 0;
    while (logo_.GetState() == state && ticks < 1000) {
      Tick();
      ++ticks;
    }
    return ticks;
  }

  Logo logo_;
};

}  // namespace scenetest
