// DirectSound objects over the mixer: the device, its primary buffer and secondary buffers.
#include "directsound.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "audio/audio_host.h"
#include "audio/mixer.h"
#include "audio_testing.h"

// The interface identities that QueryInterface on the device and on the buffers compare a request
// against, besides IUnknown's.
const IID IID_IDirectSound = {0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace vz::audio {

namespace {

// IUnknown's identity, kept here so that the audio library needs nothing of the graphics side.
const IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The host that DirectSoundCreate and Reformat open outputs on; SetAudioHost only stores it, so
// devices already open keep the output they have.
std::atomic<AudioHost*> g_host{nullptr};
// When set, DirectSoundCreate makes manual devices that open no output and are mixed through
// MixFrames.
std::atomic<bool> g_manualDevices{false};

// The primary buffer is presented as a ring of this many mixer periods, so its size and its
// cursors wrap at period × 4 frames.
constexpr DWORD kPrimaryRingPeriods = 4;

// Adds a reference unless the count has already reached zero (the object is being destroyed).
bool TryAddRef(std::atomic<ULONG>& refs) {
  // compare_exchange_weak reloads count on failure, so a racing Release that takes the count to
  // zero ends the loop with false instead of reviving a dying object.
  ULONG count = refs.load();
  while (count != 0) {
    if (refs.compare_exchange_weak(count, count + 1)) return true;
  }
  return false;
}

// A PCM format the mixer can play: 1 or 2 channels of 8 or 16 bits, a rate DirectSound accepts
// and the block alignment that goes with them.
bool IsPlayablePcm(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
  if (format.nSamplesPerSec < DSBFREQUENCY_MIN || format.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
  // The block alignment must match exactly, e.g. 2 channels of 16 bits need 4; nAvgBytesPerSec is
  // not checked here.
  return format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

// Accepts either of the two description sizes; any other dwSize makes CreateSoundBuffer answer
// DSERR_INVALIDPARAM.
bool IsDescriptionSize(DWORD size) { return size == VZ_DSBUFFERDESC_SIZE32 || size == sizeof(DSBUFFERDESC); }

// Shared by both buffer classes: each answers only to IUnknown and IDirectSoundBuffer, leaves the
// out pointer null on failure after the null check, and hands back a new reference.
HRESULT QueryBuffer(IDirectSoundBuffer* self, REFIID riid, LPVOID* ppvObj) {
  if (!ppvObj) return E_POINTER;
  *ppvObj = nullptr;
  if (riid != kIidUnknown && riid != IID_IDirectSoundBuffer) return E_NOINTERFACE;
  self->AddRef();
  *ppvObj = self;
  return S_OK;
}

// Declared ahead because Device keeps a raw pointer to its current primary buffer.
class PrimaryBuffer;

// A DirectSound device: it owns the mixer, shared with its secondary buffers, and, unless manual,
// the host output that pulls from it. Where both locks are taken, the device mutex comes first and
// the mixer's second.
class Device final : public IDirectSound {
 public:
  // manual_ is fixed here: a manual device opens no output, and Reformat only retunes its mixer.
  explicit Device(bool manual) : mixer_(std::make_shared<Mixer>()), manual_(manual) {}

  // Opens the host's output in the mixer's format; false when there is none.
  bool OpenOutput(AudioHost* host) {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    // The output is opened in the format the mixer already holds.
    return OpenOutputLocked(host, CurrentFormat());
  }

  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override {
    if (!ppvObj) return E_POINTER;
    *ppvObj = nullptr;
    // Only IUnknown and IDirectSound are answered; the returned pointer carries a new reference.
    if (riid != kIidUnknown && riid != IID_IDirectSound) return E_NOINTERFACE;
    AddRef();
    *ppvObj = static_cast<IDirectSound*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG count = --refs_;
    if (count == 0) delete this;
    return count;
  }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* ppBuffer, LPUNKNOWN pUnkOuter) override;

  HRESULT GetCaps(LPDSCAPS caps) override {
    // dwSize must equal sizeof(DSCAPS) exactly; the structure is then zeroed, so every field not
    // set below reads 0.
    if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    std::memset(caps, 0, sizeof(DSCAPS));
    caps->dwSize = sizeof(DSCAPS);
    // A fixed capability set: mono and stereo, 8 and 16 bits in both buffer kinds, and any rate
    // between the limits below.
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER | DSCAPS_SECONDARYMONO |
                    DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND, DWORD level) override {
    // Levels outside DSSCL_NORMAL..DSSCL_WRITEPRIMARY are refused; the window handle is ignored,
    // and only Reformat reads the stored level.
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(deviceMutex_);
    level_ = level;
    return DS_OK;
  }

  // The primary buffer's side.
  HRESULT Reformat(const WAVEFORMATEX& format);
  // Called from a primary buffer's destructor. The pointer is cleared only if it still names that
  // buffer, because CreateSoundBuffer may already have replaced a buffer whose count reached zero.
  void PrimaryGone(PrimaryBuffer* primary) {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    if (primary_ == primary) primary_ = nullptr;
  }
  // The master volume and pan live with the device, so that a new primary buffer finds them.
  void MasterLevels(LONG* volume, LONG* pan) {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    if (volume) *volume = masterVolume_;
    if (pan) *pan = masterPan_;
  }
  // Volume and pan combine by multiplication into the mixer's master gains; e.g. volume -2000 with
  // pan 0 gives 0.1 on both sides.
  void SetMasterLevels(LONG volume, LONG pan) {
    std::lock_guard<std::mutex> lock(deviceMutex_);
    masterVolume_ = volume;
    masterPan_ = pan;
    float left, right;
    GainsOfPan(pan, &left, &right);
    const float gain = GainOfVolume(volume);
    // Taken while the device mutex is held, in the order used throughout.
    std::lock_guard<std::mutex> mixLock(mixer_->mutex());
    mixer_->SetMasterGainsLocked(gain * left, gain * right);
  }

  Mixer& mixer() { return *mixer_; }
  // Secondary buffers hold this shared pointer, so the mixer stays alive past the device for as
  // long as any buffer does.
  const std::shared_ptr<Mixer>& sharedMixer() const { return mixer_; }
  bool manual() const { return manual_; }
  // The largest secondary buffer made so far (bytes), for the tests.
  DWORD largestBuffer() const { return largestBuffer_.load(); }

  // Used by CreateManualDirectSound in place of the period an output would report.
  void SetManualPeriod(DWORD frames) {
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    mixer_->SetPeriodFramesLocked(frames);
  }

 private:
  // Raised with a compare-exchange loop in CreateSoundBuffer and never lowered.
  std::atomic<DWORD> largestBuffer_{0};

  ~Device() override {
    // Stop the pulls before the mixer can go away with the last buffer.
    std::lock_guard<std::mutex> lock(deviceMutex_);
    output_.reset();
  }

  // Takes only the mixer's mutex, so callers may already hold the device mutex.
  OutputFormat CurrentFormat() {
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    return mixer_->FormatLocked();
  }

  // Closes any current output first, so no Render runs while the format changes. The mixer gets
  // the new format even when no output then opens, and the period comes from the new output.
  bool OpenOutputLocked(AudioHost* host, const OutputFormat& format) {
    output_.reset();
    {
      std::lock_guard<std::mutex> lock(mixer_->mutex());
      mixer_->SetFormatLocked(format);
    }
    // A null host leaves the device with no output at all.
    if (!host) return false;
    std::unique_ptr<AudioOutput> output = host->Open(format, mixer_.get());
    if (!output) return false;
    {
      std::lock_guard<std::mutex> lock(mixer_->mutex());
      mixer_->SetPeriodFramesLocked(output->PeriodFrames());
    }
    output_ = std::move(output);
    return true;
  }

  // Starts at 1 for the reference handed to the creator.
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Mixer> mixer_;
  const bool manual_;
  std::mutex deviceMutex_;  // guards the fields below
  std::unique_ptr<AudioOutput> output_;
  // Not a counted reference: the primary buffer holds the device, not the other way round, and
  // clears this pointer as it dies.
  PrimaryBuffer* primary_ = nullptr;
  // Starts at 0, so Reformat answers DSERR_PRIOLEVELNEEDED until SetCooperativeLevel has set at
  // least DSSCL_PRIORITY.
  DWORD level_ = 0;
  // Hundredths of a decibel; volume 0 is full gain and pan 0 is centred.
  LONG masterVolume_ = 0;
  LONG masterPan_ = 0;
};

// The primary buffer: the output format, the master volume and pan, and the output's cursors.
class PrimaryBuffer final : public IDirectSoundBuffer {
 public:
  // Holds a reference on the device for its whole life; DSBCAPS_LOCSOFTWARE is added to whatever
  // flags were asked for.
  PrimaryBuffer(Device* device, DWORD flags) : device_(device), flags_(flags | DSBCAPS_LOCSOFTWARE) {
    device_->AddRef();
  }

  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override { return QueryBuffer(this, riid, ppvObj); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG count = --refs_;
    if (count == 0) delete this;
    return count;
  }
  // Exposed for CreateSoundBuffer's TryAddRef, which must not revive a buffer whose count is
  // already zero.
  std::atomic<ULONG>& refs() { return refs_; }

  HRESULT GetCaps(LPDSBCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mixer().mutex());
    const Mixer& mixer = device_->mixer();
    caps->dwFlags = flags_;
    // E.g. 512 frames per period of 16-bit stereo gives 512 × 4 × 4 = 8192 bytes; the size follows
    // the mixer's period and format, so it changes after a Reformat.
    caps->dwBufferBytes = mixer.PeriodFramesLocked() * kPrimaryRingPeriods * mixer.FormatLocked().BlockAlign();
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }

  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    std::lock_guard<std::mutex> lock(device_->mixer().mutex());
    const Mixer& mixer = device_->mixer();
    const uint64_t ring = static_cast<uint64_t>(mixer.PeriodFramesLocked()) * kPrimaryRingPeriods;
    const uint64_t mixed = mixer.FramesMixedLocked();
    const DWORD blockAlign = mixer.FormatLocked().BlockAlign();
    // Cursors come from the frames mixed so far, wrapped to the ring. E.g. period 512, ring 2048
    // frames, 3000 mixed, block 4: play is (3000 % 2048) × 4 = 3808, and write is one period on,
    // at (3512 % 2048) × 4 = 5856.
    if (play) *play = static_cast<DWORD>(mixed % ring) * blockAlign;
    if (write) *write = static_cast<DWORD>((mixed + mixer.PeriodFramesLocked()) % ring) * blockAlign;
    return DS_OK;
  }

  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override {
    // Built from the mixer's format under its mutex, then copied out after the mutex is released;
    // cbSize stays 0.
    WAVEFORMATEX current{};
    {
      std::lock_guard<std::mutex> lock(device_->mixer().mutex());
      const OutputFormat& output = device_->mixer().FormatLocked();
      current.wFormatTag = WAVE_FORMAT_PCM;
      current.nChannels = output.channels;
      current.nSamplesPerSec = output.rate;
      current.wBitsPerSample = output.bits;
      current.nBlockAlign = static_cast<WORD>(output.BlockAlign());
      current.nAvgBytesPerSec = output.rate * output.BlockAlign();
    }
    return CopyFormat(current, format, sizeAllocated, sizeWritten);
  }

  HRESULT GetVolume(LPLONG volume) override {
    if (!volume) return DSERR_INVALIDPARAM;
    device_->MasterLevels(volume, nullptr);
    return DS_OK;
  }
  HRESULT GetPan(LPLONG pan) override {
    if (!pan) return DSERR_INVALIDPARAM;
    device_->MasterLevels(nullptr, pan);
    return DS_OK;
  }
  // The primary buffer's rate is changed through SetFormat, so neither GetFrequency nor
  // SetFrequency offers it.
  HRESULT GetFrequency(LPDWORD) override { return DSERR_CONTROLUNAVAIL; }

  HRESULT GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mixer().mutex());
    // Reports playing while Play is in force or while any secondary voice sounds, and reports
    // looping whenever it reports playing.
    const bool playing = playing_ || device_->mixer().AnyVoicePlayingLocked();
    *status = playing ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
    return DS_OK;
  }

  // Writing the primary buffer needs DSSCL_WRITEPRIMARY, which takes the mixer away: not offered.
  HRESULT Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override {
    return DSERR_PRIOLEVELNEEDED;
  }
  // Lock never succeeds, so there is never anything to unlock.
  HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DSERR_INVALIDCALL; }

  HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override {
    // Only looping play is accepted. playing_ changes nothing but what GetStatus reports.
    if (reserved1 != 0 || priority != 0 || !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(device_->mixer().mutex());
    playing_ = true;
    return DS_OK;
  }
  HRESULT Stop() override {
    std::lock_guard<std::mutex> lock(device_->mixer().mutex());
    playing_ = false;
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }

  HRESULT SetFormat(LPCWAVEFORMATEX format) override {
    if (!format) return DSERR_INVALIDPARAM;
    // The format is checked here; Reformat checks the cooperative level.
    if (!IsPlayablePcm(*format)) return DSERR_BADFORMAT;
    return device_->Reformat(*format);
  }

  HRESULT SetVolume(LONG volume) override {
    // The stored pan is read back so that only the volume changes. No DSBCAPS_CTRLVOLUME check is
    // made, while SetPan does check DSBCAPS_CTRLPAN.
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    LONG pan;
    device_->MasterLevels(nullptr, &pan);
    device_->SetMasterLevels(volume, pan);
    return DS_OK;
  }
  HRESULT SetPan(LONG pan) override {
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    LONG volume;
    device_->MasterLevels(&volume, nullptr);
    device_->SetMasterLevels(volume, pan);
    return DS_OK;
  }
  HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT Restore() override { return DS_OK; }

  // Shared with SecondaryBuffer. A null format asks only for the size, and sizeWritten must then
  // be given; otherwise the buffer must hold a whole WAVEFORMATEX, and exactly that many bytes are
  // written.
  static HRESULT CopyFormat(const WAVEFORMATEX& current, LPWAVEFORMATEX format, DWORD sizeAllocated,
                            LPDWORD sizeWritten) {
    if (!format) {
      if (!sizeWritten) return DSERR_INVALIDPARAM;
      *sizeWritten = sizeof(WAVEFORMATEX);
      return DS_OK;
    }
    if (sizeAllocated < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    std::memcpy(format, &current, sizeof(WAVEFORMATEX));
    if (sizeWritten) *sizeWritten = sizeof(WAVEFORMATEX);
    return DS_OK;
  }

 private:
  ~PrimaryBuffer() override {
    // Unregisters before dropping its device reference, because that release may delete the
    // device.
    device_->PrimaryGone(this);
    device_->Release();
  }

  std::atomic<ULONG> refs_{1};
  Device* device_;
  const DWORD flags_;
  bool playing_ = false;  // guarded by the mixer's mutex
};

// A secondary buffer: a voice of the mixer. Lock hands out a copy of the locked bytes that Unlock
// writes back under the mixer's mutex, so that writers never share memory with the mixing thread.
class SecondaryBuffer final : public IDirectSoundBuffer {
 public:
  // The voice is built completely before it is attached, so the mixer never sees it half set.
  // frames drops a trailing partial block: 1001 bytes of 16-bit stereo give 250 frames.
  SecondaryBuffer(std::shared_ptr<Mixer> mixer, DWORD flags, DWORD bytes, const WAVEFORMATEX& format)
      : mixer_(std::move(mixer)), flags_(flags | DSBCAPS_LOCSOFTWARE), bytes_(bytes) {
    std::memcpy(&format_, &format, sizeof(WAVEFORMATEX));
    // Only the fixed part of the format was copied, so cbSize is cleared; nAvgBytesPerSec is
    // recomputed from rate × block rather than taken from the caller.
    format_.cbSize = 0;
    format_.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // Silence reads format_, so this fill must come after the copy above.
    voice_.data.assign(bytes, Silence());
    voice_.channels = format.nChannels;
    voice_.bits = format.wBitsPerSample;
    voice_.blockAlign = format.nBlockAlign;
    voice_.frames = bytes / format.nBlockAlign;
    voice_.frequency = format.nSamplesPerSec;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    mixer_->AttachLocked(&voice_);
  }

  HRESULT QueryInterface(REFIID riid, LPVOID* ppvObj) override { return QueryBuffer(this, riid, ppvObj); }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG count = --refs_;
    if (count == 0) delete this;
    return count;
  }

  HRESULT GetCaps(LPDSBCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = flags_;
    caps->dwBufferBytes = bytes_;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }

  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    // The write cursor leads the play cursor by the bytes the mixer may read in one period; a
    // stopped buffer reports both cursors at the play position.
    const DWORD playCursor = voice_.PositionBytes();
    DWORD writeCursor = playCursor;
    if (voice_.playing) {
      // The ring is frames × block, which can be a few bytes short of bytes_ when the size is not
      // a whole number of blocks.
      const DWORD ring = voice_.frames * voice_.blockAlign;
      writeCursor = (playCursor + mixer_->WriteLeadBytesLocked(voice_)) % ring;
    }
    if (play) *play = playCursor;
    if (write) *write = writeCursor;
    return DS_OK;
  }

  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override {
    return PrimaryBuffer::CopyFormat(format_, format, sizeAllocated, sizeWritten);
  }

  HRESULT GetVolume(LPLONG volume) override {
    // Each control answers DSERR_CONTROLUNAVAIL unless its DSBCAPS_CTRL flag was given at
    // creation, and that is checked before the pointer.
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (!volume) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    *volume = volume_;
    return DS_OK;
  }
  HRESULT GetPan(LPLONG pan) override {
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (!pan) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    *pan = pan_;
    return DS_OK;
  }
  HRESULT GetFrequency(LPDWORD frequency) override {
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (!frequency) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    *frequency = voice_.frequency;
    return DS_OK;
  }

  HRESULT GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    DWORD value = 0;
    // DSBSTATUS_LOOPING is reported only together with DSBSTATUS_PLAYING.
    if (voice_.playing) value |= DSBSTATUS_PLAYING | (voice_.looping ? DSBSTATUS_LOOPING : 0);
    if (voice_.lost) value |= DSBSTATUS_BUFFERLOST;
    *status = value;
    return DS_OK;
  }

  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2, LPDWORD bytes2,
               DWORD flags) override {
    // All outputs are cleared first, so a failed Lock leaves no stale pointers behind.
    if (ptr1) *ptr1 = nullptr;
    if (bytes1) *bytes1 = 0;
    if (ptr2) *ptr2 = nullptr;
    if (bytes2) *bytes2 = 0;
    // ptr2 is optional, but when it is given bytes2 must be given with it.
    if (!ptr1 || !bytes1 || (ptr2 && !bytes2)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    // A lost buffer cannot be locked until Restore succeeds.
    if (voice_.lost) return DSERR_BUFFERLOST;
    if (flags & DSBLOCK_ENTIREBUFFER) {
      offset = 0;
      bytes = bytes_;
    } else if (flags & DSBLOCK_FROMWRITECURSOR) {
      offset = voice_.PositionBytes();
      // Uses the same lead as GetCurrentPosition, so a lock from the write cursor starts where
      // that method reports writing can begin.
      if (voice_.playing) offset = (offset + mixer_->WriteLeadBytesLocked(voice_)) % (voice_.frames * voice_.blockAlign);
    }
    // Checked after the flags have replaced offset and bytes.
    if (offset >= bytes_ || bytes == 0 || bytes > bytes_) return DSERR_INVALIDPARAM;
    // Without a second pointer the lock ends at the end of the buffer.
    const DWORD first = std::min(bytes, bytes_ - offset);
    // E.g. a 1000-byte buffer, offset 800, 300 bytes: first is 200, and with ptr2 the second part
    // is the 100 bytes from offset 0.
    const DWORD second = ptr2 ? bytes - first : 0;
    PendingLock pending;
    // One allocation holds both parts back to back, and Unlock relies on the second part starting
    // at copy + bytes1.
    pending.copy.reset(new (std::nothrow) uint8_t[static_cast<size_t>(first) + second]);
    if (!pending.copy) return DSERR_OUTOFMEMORY;
    pending.offset = offset;
    pending.bytes1 = first;
    pending.bytes2 = second;
    // The copy starts out holding the current bytes, so bytes the caller leaves alone are written
    // back unchanged.
    std::memcpy(pending.copy.get(), voice_.data.data() + offset, first);
    if (second) std::memcpy(pending.copy.get() + first, voice_.data.data(), second);
    *ptr1 = pending.copy.get();
    *bytes1 = first;
    if (ptr2 && second) {
      *ptr2 = pending.copy.get() + first;
      *bytes2 = second;
    }
    // Kept until Unlock; several locks may be open at once, each one known by its copy's address.
    locks_.push_back(std::move(pending));
    return DS_OK;
  }

  HRESULT Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) override {
    if (!ptr1) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    // ptr1 must be the first pointer returned by a Lock that is still open.
    auto it = std::find_if(locks_.begin(), locks_.end(),
                           [ptr1](const PendingLock& l) { return l.copy.get() == ptr1; });
    if (it == locks_.end()) return DSERR_INVALIDPARAM;
    if (ptr2 && ptr2 != it->copy.get() + it->bytes1) return DSERR_INVALIDPARAM;
    // A lost buffer keeps nothing of what was written into it.
    if (!voice_.lost) {
      // Writes back at most what was locked; a caller may report fewer bytes written, and only
      // those are copied.
      std::memcpy(voice_.data.data() + it->offset, it->copy.get(), std::min(bytes1, it->bytes1));
      if (ptr2) std::memcpy(voice_.data.data(), it->copy.get() + it->bytes1, std::min(bytes2, it->bytes2));
    }
    // Erasing frees the copy, so the caller's pointers are dead after this.
    locks_.erase(it);
    return DS_OK;
  }

  HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override {
    if (reserved1 != 0) return DSERR_INVALIDPARAM;
    // A nonzero priority is accepted only for buffers created with DSBCAPS_LOCDEFER.
    if (priority != 0 && !(flags_ & DSBCAPS_LOCDEFER)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    if (voice_.lost) return DSERR_BUFFERLOST;
    // Play resumes from the current position, and looping is set afresh on each call.
    voice_.playing = true;
    voice_.looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD position) override {
    if (position >= bytes_) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    // Positions are 32.32 fixed point in frames: with a 4-byte block, byte 1000 is frame 250,
    // stored as 250 << 32.
    uint64_t frame = position / voice_.blockAlign;
    if (frame >= voice_.frames) frame = 0;  // inside a last, incomplete frame
    voice_.position = frame << 32;
    return DS_OK;
  }

  HRESULT SetFormat(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }

  HRESULT SetVolume(LONG volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    volume_ = volume;
    UpdateGainsLocked();
    return DS_OK;
  }
  HRESULT SetPan(LONG pan) override {
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    pan_ = pan;
    UpdateGainsLocked();
    return DS_OK;
  }
  HRESULT SetFrequency(DWORD frequency) override {
    if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    if (frequency == DSBFREQUENCY_ORIGINAL) frequency = format_.nSamplesPerSec;
    // The range is checked after DSBFREQUENCY_ORIGINAL has been replaced by the creation rate.
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    voice_.frequency = frequency;
    return DS_OK;
  }

  HRESULT Stop() override {
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    voice_.playing = false;
    return DS_OK;
  }

  // Once the buffer is lost, each Restore fails while restoreFailures is above zero and counts it
  // down. The first call after that clears the loss and refills the data with silence, leaving
  // playing as it was.
  HRESULT Restore() override {
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    if (!voice_.lost) return DS_OK;
    if (voice_.restoreFailures > 0) {
      --voice_.restoreFailures;
      return DSERR_BUFFERLOST;
    }
    voice_.lost = false;
    std::fill(voice_.data.begin(), voice_.data.end(), Silence());
    return DS_OK;
  }

 private:
  // An open Lock: the caller's copy and the places its two parts go back to.
  struct PendingLock {
    std::unique_ptr<uint8_t[]> copy;
    DWORD offset = 0;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
  };

  ~SecondaryBuffer() override {
    // After this the mixer no longer sees the voice, so its memory can go.
    std::lock_guard<std::mutex> lock(mixer_->mutex());
    mixer_->DetachLocked(&voice_);
  }

  // Silence is the midpoint of the sample range: 0x80 for unsigned 8-bit samples, 0 for signed
  // 16-bit ones.
  uint8_t Silence() const { return format_.wBitsPerSample == 8 ? 0x80 : 0x00; }

  // The caller holds the mixer's mutex. E.g. volume -2000 with pan 1000: gain is 0.1 and left is
  // 10^-0.5 ≈ 0.316, so gainLeft ≈ 0.032 and gainRight is 0.1.
  void UpdateGainsLocked() {
    float left, right;
    GainsOfPan(pan_, &left, &right);
    const float gain = GainOfVolume(volume_);
    voice_.gainLeft = gain * left;
    voice_.gainRight = gain * right;
  }

  std::atomic<ULONG> refs_{1};
  // Shared ownership keeps the mixer alive past the device for as long as this buffer still has to
  // detach from it.
  std::shared_ptr<Mixer> mixer_;
  const DWORD flags_;
  const DWORD bytes_;
  WAVEFORMATEX format_{};
  // Guarded by the mixer's mutex:
  Voice voice_;
  LONG volume_ = 0;
  LONG pan_ = 0;
  std::vector<PendingLock> locks_;
};

// Returns the primary buffer, reusing it while it lives, or makes a new secondary voice on this
// device's mixer; *ppBuffer stays null on every failure after the pointer check.
HRESULT Device::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* ppBuffer, LPUNKNOWN pUnkOuter) {
  if (!ppBuffer) return DSERR_INVALIDPARAM;
  *ppBuffer = nullptr;
  if (!desc || !IsDescriptionSize(desc->dwSize)) return DSERR_INVALIDPARAM;
  if (pUnkOuter) return DSERR_NOAGGREGATION;

  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    // A primary buffer takes neither a size nor a format; its format is set later with SetFormat.
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(deviceMutex_);
    // A living primary is reused. One whose count has already reached zero is left to its
    // destructor and replaced, which PrimaryGone allows for.
    if (primary_ && TryAddRef(primary_->refs())) {
      *ppBuffer = primary_;
      return DS_OK;
    }
    // The new buffer's only reference goes to the caller; the device keeps just the raw pointer.
    PrimaryBuffer* primary = new (std::nothrow) PrimaryBuffer(this, desc->dwFlags);
    if (!primary) return DSERR_OUTOFMEMORY;
    primary_ = primary;
    *ppBuffer = primary;
    return DS_OK;
  }

  if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  WAVEFORMATEX format;
  // Only the fixed-size part is copied, so any extra bytes counted by cbSize are ignored.
  std::memcpy(&format, desc->lpwfxFormat, sizeof(WAVEFORMATEX));
  if (!IsPlayablePcm(format)) return DSERR_BADFORMAT;
  // At least one whole block, so the voice has at least one frame.
  if (desc->dwBufferBytes < format.nBlockAlign) return DSERR_INVALIDPARAM;
  // Plain new rather than nothrow, because the constructor's sample vector can throw bad_alloc as
  // well.
  try {
    *ppBuffer = new SecondaryBuffer(mixer_, desc->dwFlags, desc->dwBufferBytes, format);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  DWORD largest = largestBuffer_.load();
  // compare_exchange_weak reloads largest on failure; the loop ends once this size is stored or
  // another thread has stored one at least as large.
  while (desc->dwBufferBytes > largest && !largestBuffer_.compare_exchange_weak(largest, desc->dwBufferBytes)) {
  }
  return DS_OK;
}

// Runs under the device mutex. An unchanged format returns at once and a manual device only
// retunes its mixer; otherwise the output is reopened, and when the host refuses the old format is
// opened again.
HRESULT Device::Reformat(const WAVEFORMATEX& format) {
  std::lock_guard<std::mutex> lock(deviceMutex_);
  if (level_ < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  OutputFormat wanted;
  wanted.rate = format.nSamplesPerSec;
  wanted.channels = format.nChannels;
  wanted.bits = format.wBitsPerSample;
  // CurrentFormat takes only the mixer's mutex, so calling it with the device mutex held keeps the
  // lock order.
  const OutputFormat old = CurrentFormat();
  if (old.rate == wanted.rate && old.channels == wanted.channels && old.bits == wanted.bits) return DS_OK;
  if (manual_) {
    std::lock_guard<std::mutex> mixLock(mixer_->mutex());
    mixer_->SetFormatLocked(wanted);
    return DS_OK;
  }
  AudioHost* host = g_host.load();
  if (OpenOutputLocked(host, wanted)) return DS_OK;
  // The device refused the format: carry on with the old one.
  OpenOutputLocked(host, old);
  return DSERR_BADFORMAT;
}

// dynamic_cast gives null for an IDirectSound that is not a Device, so the testing calls reject
// it.
Device* AsDevice(LPDIRECTSOUND ds) { return ds ? dynamic_cast<Device*>(ds) : nullptr; }

}  // namespace

void SetAudioHost(AudioHost* host) { g_host.store(host); }
AudioHost* GetAudioHost() { return g_host.load(); }

namespace testing {

void SetManualDevices(bool on) { g_manualDevices.store(on); }

// A manual device opens no output, so it is mixed only when MixFrames is called, and the given
// period takes the place of an output's.
HRESULT CreateManualDirectSound(LPDIRECTSOUND* ppDS, DWORD periodFrames) {
  if (!ppDS) return DSERR_INVALIDPARAM;
  Device* device = new (std::nothrow) Device(true);
  if (!device) return DSERR_OUTOFMEMORY;
  device->SetManualPeriod(periodFrames);
  *ppDS = device;
  return DS_OK;
}

HRESULT MixFrames(LPDIRECTSOUND ds, void* out, DWORD frames) {
  Device* device = AsDevice(ds);
  // out may be null only when no frames are asked for.
  if (!device || (!out && frames > 0)) return DSERR_INVALIDPARAM;
  if (!device->manual()) return DSERR_INVALIDCALL;
  std::lock_guard<std::mutex> lock(device->mixer().mutex());
  // The same mixing path as the output's Render, run on the caller's thread.
  device->mixer().MixLocked(out, frames);
  return DS_OK;
}

DWORD LargestBufferBytes(LPDIRECTSOUND ds) {
  Device* device = AsDevice(ds);
  return device ? device->largestBuffer() : 0;
}

// Every voice on the device's mixer becomes lost and stopped; Restore on each then fails
// restoreFailures times before it succeeds.
void LoseBuffers(LPDIRECTSOUND ds, int restoreFailures) {
  Device* device = AsDevice(ds);
  if (!device) return;
  std::lock_guard<std::mutex> lock(device->mixer().mutex());
  for (Voice* voice : device->mixer().VoicesLocked()) {
    voice->lost = true;
    voice->playing = false;
    voice->restoreFailures = restoreFailures;
  }
}

}  // namespace testing
}  // namespace vz::audio

// Manual mode is checked before the host, so tests need no host. Otherwise a device whose output
// will not open fails with DSERR_NODRIVER, and Release drops its only reference, which deletes it.
HRESULT WINAPI DirectSoundCreate(LPCGUID, LPDIRECTSOUND* ppDS, LPUNKNOWN pUnkOuter) {
  using namespace vz::audio;
  if (!ppDS) return DSERR_INVALIDPARAM;
  *ppDS = nullptr;
  if (pUnkOuter) return DSERR_NOAGGREGATION;
  if (g_manualDevices.load()) return testing::CreateManualDirectSound(ppDS);
  AudioHost* host = g_host.load();
  if (!host) return DSERR_NODRIVER;
  Device* device = new (std::nothrow) Device(false);
  if (!device) return DSERR_OUTOFMEMORY;
  if (!device->OpenOutput(host)) {
    device->Release();
    return DSERR_NODRIVER;
  }
  *ppDS = device;
  return DS_OK;
}
