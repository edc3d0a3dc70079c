// Small sound-synthesis kit for the game's effects, voices and music: oscillators, filters,
// envelopes, a resampler, a note renderer and the WAV writer. Everything is deterministic:
// noise comes from seeded generators, never from the clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content::snd {

constexpr int kRate = 22050;  // every sound of the game plays at 22050 Hz, 16 bits
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

using Mono = std::vector<float>;
struct Stereo {
  std::vector<float> l, r;
};

// xorshift32: the same sequence for the same seed on every machine.
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  float Uni() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
  float Bi() { return Uni() * 2.0f - 1.0f; }                                       // [-1, 1)

 private:
  uint32_t s_;
};

int Samples(double seconds);
double NoteHz(double midi);  // 69 = A4 = 440 Hz

// Band-limited oscillators over a phase in [0, 1); dt is the phase step per sample.
float Pulse(double phase, double dt, double duty);
float Saw(double phase, double dt);
float Triangle(double phase);
float Sine(double phase);

// RBJ biquad.
class Biquad {
 public:
  void Lowpass(double hz, double q);
  void Highpass(double hz, double q);
  void Bandpass(double hz, double q);  // 0 dB peak gain
  void Peak(double hz, double q, double gainDb);
  float Run(float x);

 private:
  void Set(double b0, double b1, double b2, double a0, double a1, double a2);
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Envelope: linear attack, exponential decay towards 0 (time constant 'decay' seconds).
float AttackDecay(double t, double attack, double decay);

void Normalize(Mono& m, float peak);
void Normalize(Stereo& s, float peak);
void FadeEdges(Mono& m, double inSeconds, double outSeconds);
void RemoveDc(Mono& m);  // first-order high-pass at about 20 Hz
void MixInto(Mono& dst, const Mono& src, int offset, float gain);

// Resamples by linear-phase windowed-sinc interpolation: 'step' input samples per output sample
// (step > 1 shortens and raises, step < 1 lengthens and lowers).
Mono Resample(const Mono& in, double step);

// Tracker-style notes. Instruments are rendered one note at a time and added into a stereo mix;
// with 'wrap' the mix is a loop and tails past the end continue at its start.
enum class Inst { Lead, LeadSaw, Arp, Bass, BassSaw, Pad, Bell, Kick, Snare, HatClosed, HatOpen, Crash, Tom };
struct Note {
  double start = 0;   // seconds
  double length = 0;  // seconds the key is held
  double midi = 60;   // pitch (ignored by the drums, except Tom)
  Inst inst = Inst::Lead;
  float volume = 1.0f;
  float pan = 0.0f;  // -1 left .. +1 right
};
void RenderNotes(Stereo& mix, const std::vector<Note>& notes, bool wrap, uint32_t seed);
Mono MixDown(const Stereo& s);

bool WriteWav(const std::string& path, const Mono& m);
bool WriteWav(const std::string& path, const Stereo& s);

// The two looping music pieces.
Stereo RenderTitleMusic();
Stereo RenderStageMusic();

}  // namespace content::snd
