// The SDL audio device behind DirectSound: each output is an SDL audio device opened in the
// mixer's format (SDL converts to whatever the hardware wants) whose callback pulls the mixer.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/audio_host.h"
#include "sdl_audio.h"

namespace vz {
namespace sdl {

namespace {

class SdlAudioHost;

// Frames per pull: about 46 ms at 22050 Hz, short enough for sound effects to start in time and
// long enough that a busy machine does not starve the device.
constexpr Uint16 kPeriodFrames = 1024;

class SdlOutput final : public audio::AudioOutput {
 public:
  SdlOutput(SdlAudioHost* host, audio::AudioSource* source, uint32_t blockAlign)
      : host_(host), source_(source), blockAlign_(blockAlign) {}
  ~SdlOutput() override;

  bool Open(const audio::OutputFormat& format);
  uint32_t PeriodFrames() const override { return periodFrames_; }
  // Closes the device once (from the destructor or when the host goes away).
  void CloseDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

 private:
  static void Pull(void* userdata, Uint8* stream, int length) {
    auto* self = static_cast<SdlOutput*>(userdata);
    const uint32_t frames = static_cast<uint32_t>(length) / self->blockAlign_;
    self->source_->Render(stream, frames);
    const int rest = length - static_cast<int>(frames * self->blockAlign_);
    if (rest > 0) std::memset(stream + (length - rest), 0, static_cast<size_t>(rest));
  }

  SdlAudioHost* host_;
  audio::AudioSource* source_;
  const uint32_t blockAlign_;
  SDL_AudioDeviceID device_ = 0;
  uint32_t periodFrames_ = kPeriodFrames;
};

class SdlAudioHost final : public audio::AudioHost {
 public:
  std::unique_ptr<audio::AudioOutput> Open(const audio::OutputFormat& format,
                                           audio::AudioSource* source) override {
    auto output = std::make_unique<SdlOutput>(this, source, format.BlockAlign());
    // Not under the lock: a failed output's destructor asks the host to forget it.
    if (!output->Open(format)) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    open_.push_back(output.get());
    return output;
  }

  void Forget(SdlOutput* output) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(open_.begin(), open_.end(), output) == open_.end()) return;
    output->CloseDevice();
    open_.erase(std::remove(open_.begin(), open_.end(), output), open_.end());
  }

  void CloseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (SdlOutput* output : open_) output->CloseDevice();
    open_.clear();
  }

 private:
  std::mutex mutex_;  // guards open_ and the closing of the devices in it
  std::vector<SdlOutput*> open_;
};

SdlOutput::~SdlOutput() { host_->Forget(this); }

bool SdlOutput::Open(const audio::OutputFormat& format) {
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = static_cast<int>(format.rate);
  want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = kPeriodFrames;
  want.callback = &SdlOutput::Pull;
  want.userdata = this;
  SDL_AudioSpec have;
  SDL_zero(have);
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    std::fprintf(stderr, "no sound device: %s\n", SDL_GetError());
    return false;
  }
  if (have.samples > 0) periodFrames_ = have.samples;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

// Lives for the whole process: outputs may still point at it when the host is uninstalled.
SdlAudioHost& Host() {
  static SdlAudioHost* host = new SdlAudioHost;
  return *host;
}

bool g_installed = false;

}  // namespace

bool InstallAudio() {
  if (g_installed) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
    return false;
  }
  audio::SetAudioHost(&Host());
  g_installed = true;
  return true;
}

void UninstallAudio() {
  if (!g_installed) return;
  audio::SetAudioHost(nullptr);
  Host().CloseAll();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_installed = false;
}

}  // namespace sdl
}  // namespace vz
