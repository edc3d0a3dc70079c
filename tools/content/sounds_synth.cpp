// The synthesis kit: oscillators, filters, envelopes, the resampler, the note renderer and the
// 16-bit PCM WAV writer.
#include "sounds_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace content::snd {

// Rounds to the nearest sample at 22050 Hz, so 0.5 s gives 11025 samples and 1 ms gives 22.
int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// Equal temperament around A4: midi 72 gives 440 · 2^(3/12) ≈ 523.25 Hz. Fractional midi values
// give pitches between semitones.
double NoteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

namespace {

// Polynomial band-limited step: softens the jumps of pulse and saw waves so high notes do not
// alias into a hiss at 22050 Hz.
double PolyBlep(double t, double dt) {
  // A zero or negative phase step means no frequency, so there is no jump to smooth.
  if (dt <= 0) return 0;
  // This is the sample just after the wrap. t is rescaled to [0, 1) and the result runs from -1 up
  // to 0, filling in the lower half of the step.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  // This is the sample just before the wrap. t is rescaled to (-1, 0) and the result rises from 0
  // to 1, rounding off the top of the step.
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0;
}

double Frac(double x) { return x - std::floor(x); }

}  // namespace

// The wave is high while phase < duty. One correction is applied at the rising edge (phase 0) and
// one, subtracted, at the falling edge at 'duty'. Frac(phase - duty + 1) moves the falling edge to
// phase 0 of its own frame.
float Pulse(double phase, double dt, double duty) {
  double v = phase < duty ? 1.0 : -1.0;
  v += PolyBlep(phase, dt);
  // Example: with duty 0.25 the raw wave averages 0.25 - 0.75 = -0.5, so the return adds 0.5.
  v -= PolyBlep(Frac(phase - duty + 1.0), dt);
  // A narrow pulse sits off centre; removing its mean keeps notes from thumping on and off.
  return static_cast<float>(v - (2.0 * duty - 1.0));
}

// The ramp goes from -1 to 1 over the cycle. The correction removes the aliasing from its single
// drop at the wrap.
float Saw(double phase, double dt) { return static_cast<float>(2.0 * phase - 1.0 - PolyBlep(phase, dt)); }

// The wave is -1 at phase 0, +1 at 0.5 and back to -1 at 1. It has no jumps, so it needs no
// PolyBlep.
float Triangle(double phase) { return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase); }

float Sine(double phase) { return static_cast<float>(std::sin(kTwoPi * phase)); }

// All coefficients are divided by a0 once here, so Run needs no division per sample. The filter
// history is kept, so retuning a running filter does not reset it.
void Biquad::Set(double b0, double b1, double b2, double a0, double a1, double a2) {
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void Biquad::Lowpass(double hz, double q) {
  // The frequency is clamped to 10 Hz .. 9922.5 Hz (0.45 of the rate), which keeps w clear of 0
  // and of Nyquist where the formulas degenerate.
  hz = std::clamp(hz, 10.0, kRate * 0.45);
  const double w = kTwoPi * hz / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
  Set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}

void Biquad::Highpass(double hz, double q) {
  hz = std::clamp(hz, 10.0, kRate * 0.45);
  const double w = kTwoPi * hz / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
  Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}

void Biquad::Bandpass(double hz, double q) {
  hz = std::clamp(hz, 10.0, kRate * 0.45);
  const double w = kTwoPi * hz / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
  Set(a, 0, -a, 1 + a, -2 * c, 1 - a);
}

void Biquad::Peak(double hz, double q, double gainDb) {
  hz = std::clamp(hz, 10.0, kRate * 0.45);
  // A is the square root of the linear gain: +6 dB gives A ≈ 1.41. Cuts use negative gainDb.
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w = kTwoPi * hz / kRate, c = std::cos(w), a = std::sin(w) / (2 * q);
  Set(1 + a * A, -2 * c, 1 - a * A, 1 + a / A, -2 * c, 1 - a / A);
}

// Direct form I: two past inputs and two past outputs are kept as doubles.
float Biquad::Run(float xf) {
  const double x = xf;
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  // The returned sample is exact. Only the stored feedback value is flushed to zero.
  y1_ = std::abs(y) < 1e-20 ? 0.0 : y;  // no denormal crawl in long tails
  return static_cast<float>(y);
}

// Decay counts from t = 0, not from the end of the attack. The peak at t = attack is therefore
// exp(-attack/decay), not 1. With attack 0 the ramp is skipped.
float AttackDecay(double t, double attack, double decay) {
  if (t < 0) return 0;
  const double a = attack > 0 && t < attack ? t / attack : 1.0;
  return static_cast<float>(a * std::exp(-t / decay));
}

namespace {
float PeakOf(const std::vector<float>& v) {
  float p = 0;
  for (float x : v) p = std::max(p, std::abs(x));
  return p;
}
}  // namespace

// Scales so the loudest sample's magnitude equals 'peak'. A silent or empty buffer is left as it
// is.
void Normalize(Mono& m, float peak) {
  const float p = PeakOf(m);
  if (p <= 0) return;
  const float g = peak / p;
  for (float& x : m) x *= g;
}

// One gain is applied to both channels, taken from the louder one, so the stereo balance is kept.
void Normalize(Stereo& s, float peak) {
  const float p = std::max(PeakOf(s.l), PeakOf(s.r));
  if (p <= 0) return;
  const float g = peak / p;
  for (float& x : s.l) x *= g;
  for (float& x : s.r) x *= g;
}

// Both fades are at least one sample and at most the whole buffer. Sample 0 and the last sample
// become exactly zero. An empty buffer passes through both loops untouched.
void FadeEdges(Mono& m, double inSeconds, double outSeconds) {
  const int n = static_cast<int>(m.size());
  const int fi = std::min(n, std::max(1, Samples(inSeconds)));
  const int fo = std::min(n, std::max(1, Samples(outSeconds)));
  for (int i = 0; i < fi; ++i) m[i] *= static_cast<float>(i) / fi;
  for (int i = 0; i < fo; ++i) m[n - 1 - i] *= static_cast<float>(i) / fo;
}

// One-pole DC blocker: y = x - x1 + r·y1 with r = 1 - 2π·20/22050 ≈ 0.9943. The state starts at
// zero, so the first samples are not settled.
void RemoveDc(Mono& m) {
  const double r = 1.0 - kTwoPi * 20.0 / kRate;
  double x1 = 0, y1 = 0;
  for (float& x : m) {
    const double y = x - x1 + r * y1;
    x1 = x;
    y1 = y;
    x = static_cast<float>(y);
  }
}

// Grows dst with zeros when src would run past its end, then adds src scaled by gain starting at
// 'offset'.
void MixInto(Mono& dst, const Mono& src, int offset, float gain) {
  if (dst.size() < src.size() + offset) dst.resize(src.size() + offset, 0.0f);
  for (size_t i = 0; i < src.size(); ++i) dst[i + offset] += src[i] * gain;
}

// Output sample i reads input position i·step. Example: 101 input samples at step 2 give
// floor(100/2)+1 = 51 outputs.
Mono Resample(const Mono& in, double step) {
  if (in.empty() || step <= 0) return {};
  const int outN = static_cast<int>(std::floor((in.size() - 1) / step)) + 1;
  Mono out(outN);
  // When shrinking (step > 1) the kernel widens so nothing folds above the new Nyquist.
  const double cutoff = std::min(1.0, 1.0 / step);
  // The kernel spans 16 zero crossings on each side at full bandwidth. With step 2 the cutoff is
  // 0.5 and the width 32 input samples.
  const int half = 16;
  const double width = half / cutoff;
  for (int i = 0; i < outN; ++i) {
    const double pos = i * step;
    const int center = static_cast<int>(std::floor(pos));
    const int lo = center - static_cast<int>(std::ceil(width)) + 1;
    const int hi = center + static_cast<int>(std::ceil(width));
    double acc = 0, wsum = 0;
    for (int k = lo; k <= hi; ++k) {
      const double d = pos - k;
      if (std::abs(d) >= width) continue;
      const double x = d * cutoff;
      const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(kPi * x) / (kPi * x);
      const double win = 0.5 + 0.5 * std::cos(kPi * d / width);  // Hann
      const double w = sinc * win;
      wsum += w;
      // Taps outside the input count toward wsum but add nothing to acc. Near the edges this acts
      // as zero padding, so the ends taper toward silence.
      if (k >= 0 && k < static_cast<int>(in.size())) acc += w * in[k];
    }
    // Dividing by the summed weights keeps the DC gain at 1 despite the windowing.
    out[i] = static_cast<float>(wsum != 0 ? acc / wsum : 0.0);
  }
  return out;
}

namespace {

// Adds one note into the mix. 'rng' feeds the noise instruments.
void RenderNote(Stereo& mix, const Note& n, bool wrap, Rng& rng) {
  const int total = static_cast<int>(mix.l.size());
  const int start = Samples(n.start);
  const double hold = std::max(0.0, n.length);
  // The defaults cover the drums, which set their own lengths and envelopes below.
  double tail = 0.05;  // release time after the key is let go, per instrument below
  double attack = 0.004, decay = 0.15, sustain = 0.7;
  switch (n.inst) {
    case Inst::Lead: attack = 0.004; decay = 0.12; sustain = 0.65; tail = 0.07; break;
    case Inst::LeadSaw: attack = 0.003; decay = 0.10; sustain = 0.6; tail = 0.06; break;
    case Inst::Arp: attack = 0.002; decay = 0.07; sustain = 0.0; tail = 0.03; break;
    case Inst::Bass: attack = 0.003; decay = 0.15; sustain = 0.75; tail = 0.03; break;
    case Inst::BassSaw: attack = 0.002; decay = 0.09; sustain = 0.55; tail = 0.03; break;
    case Inst::Pad: attack = 0.06; decay = 0.4; sustain = 0.8; tail = 0.25; break;
    case Inst::Bell: attack = 0.001; decay = 0.35; sustain = 0.0; tail = 0.6; break;
    default: break;
  }
  // Pitched notes last for the held time plus the release. Drums ignore n.length.
  double len = hold + tail;
  switch (n.inst) {
    case Inst::Kick: len = 0.28; break;
    case Inst::Snare: len = 0.22; break;
    case Inst::HatClosed: len = 0.05; break;
    case Inst::HatOpen: len = 0.22; break;
    case Inst::Crash: len = 1.3; break;
    case Inst::Tom: len = 0.3; break;
    default: break;
  }
  const int count = Samples(len);
  const double hz = NoteHz(n.midi);
  const double dt = hz / kRate;
  // Equal-power pan: pan 0 gives ≈0.707 of the volume per side; pan -1 gives the full volume left
  // and nothing right.
  const float gl = n.volume * static_cast<float>(std::sqrt(0.5 * (1.0 - n.pan)));
  const float gr = n.volume * static_cast<float>(std::sqrt(0.5 * (1.0 + n.pan)));
  Biquad f1, f2;
  switch (n.inst) {
    case Inst::LeadSaw: f1.Lowpass(3800, 0.9); break;
    case Inst::BassSaw: f1.Lowpass(900, 1.4); break;
    case Inst::Pad: f1.Lowpass(1700, 0.7); f2.Lowpass(1700, 0.7); break;
    case Inst::Snare: f1.Highpass(900, 0.7); f2.Lowpass(7000, 0.7); break;
    case Inst::HatClosed: case Inst::HatOpen: f1.Highpass(6500, 0.8); break;
    case Inst::Crash: f1.Highpass(3500, 0.6); f2.Lowpass(9500, 0.6); break;
    default: break;
  }
  // The extra oscillators start at different points of the cycle, so layered voices do not begin
  // in phase.
  double ph = 0, ph2 = 0.37, ph3 = 0.61;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Key envelope: attack, decay to sustain while held, then release.
    double env;
    if (t < attack) env = t / attack;
    else env = sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
    // The release has time constant tail/4, so after 'tail' seconds past the key-up the level is
    // exp(-4) ≈ 0.018.
    if (t > hold) env *= std::exp(-(t - hold) / (tail / 4.0));
    // The last 64 samples (about 2.9 ms) ramp linearly to zero, so a cut-off release never clicks.
    if (i >= count - 64) env *= (count - i) / 64.0;  // the very end reaches zero smoothly
    float v = 0;
    switch (n.inst) {
      case Inst::Lead: {
        // Delayed vibrato gives the melody a singing quality.
        const double vib = t > 0.16 ? 0.004 * std::min(1.0, (t - 0.16) / 0.15) * std::sin(kTwoPi * 5.5 * t) : 0.0;
        const double d = dt * (1.0 + vib);
        v = 0.5f * Pulse(ph, d, 0.25) + 0.25f * Triangle(ph);
        ph = Frac(ph + d);
        break;
      }
      case Inst::LeadSaw: {
        const double vib = t > 0.14 ? 0.005 * std::min(1.0, (t - 0.14) / 0.12) * std::sin(kTwoPi * 6.0 * t) : 0.0;
        const double d = dt * (1.0 + vib);
        v = f1.Run(0.35f * Saw(ph, d) + 0.3f * Pulse(ph2, d * 1.004, 0.5));
        ph = Frac(ph + d);
        ph2 = Frac(ph2 + d * 1.004);
        break;
      }
      case Inst::Arp:
        v = 0.45f * Pulse(ph, dt, 0.125);
        ph = Frac(ph + dt);
        break;
      case Inst::Bass:
        v = 0.8f * Triangle(ph) + 0.12f * Pulse(ph2, dt, 0.5);
        ph = Frac(ph + dt);
        ph2 = Frac(ph2 + dt);
        break;
      case Inst::BassSaw:
        v = f1.Run(0.6f * Saw(ph, dt) + 0.3f * Pulse(ph2, dt * 0.5, 0.5));
        ph = Frac(ph + dt);
        ph2 = Frac(ph2 + dt * 0.5);
        break;
      case Inst::Pad: {
        const float a = Saw(ph, dt * 1.003), b = Saw(ph2, dt * 0.997);
        v = 0.3f * f1.Run(a) + 0.3f * f2.Run(b);
        ph = Frac(ph + dt * 1.003);
        ph2 = Frac(ph2 + dt * 0.997);
        break;
      }
      case Inst::Bell:
        // The 2.76× partial dies away with its own 0.08 s constant, giving a bright strike over a
        // steadier fundamental and octave.
        v = 0.6f * Sine(ph) + 0.25f * Sine(ph2) * static_cast<float>(std::exp(-t / 0.08)) + 0.15f * Sine(ph3);
        ph = Frac(ph + dt);
        ph2 = Frac(ph2 + dt * 2.76);
        ph3 = Frac(ph3 + dt * 2.0);
        break;
      case Inst::Kick: {
        // The pitch sweeps from 156 Hz at the hit down toward 46 Hz. The noise burst adds a click
        // lasting a few milliseconds.
        const double fk = 46.0 + 110.0 * std::exp(-t / 0.035);
        v = 0.95f * Sine(ph) * AttackDecay(t, 0.001, 0.16) + 0.25f * rng.Bi() * AttackDecay(t, 0.0005, 0.003);
        ph = Frac(ph + fk / kRate);
        // Drums are shaped only by their AttackDecay terms, so the key envelope is overridden.
        env = 1.0;
        break;
      }
      case Inst::Snare: {
        const float noise = f2.Run(f1.Run(rng.Bi()));
        v = 0.75f * noise * AttackDecay(t, 0.001, 0.07) + 0.45f * Sine(ph) * AttackDecay(t, 0.001, 0.04);
        // The body tone falls from 245 Hz to 185 Hz over a few tens of milliseconds under the
        // filtered noise.
        ph = Frac(ph + (185.0 + 60.0 * std::exp(-t / 0.02)) / kRate);
        env = 1.0;
        break;
      }
      case Inst::HatClosed:
        v = 0.5f * f1.Run(rng.Bi()) * AttackDecay(t, 0.0005, 0.012);
        env = 1.0;
        break;
      case Inst::HatOpen:
        v = 0.45f * f1.Run(rng.Bi()) * AttackDecay(t, 0.001, 0.07);
        env = 1.0;
        break;
      case Inst::Crash:
        v = 0.5f * f2.Run(f1.Run(rng.Bi())) * AttackDecay(t, 0.002, 0.45);
        env = 1.0;
        break;
      case Inst::Tom: {
        const double ft = hz * (1.0 + 0.5 * std::exp(-t / 0.03));
        v = 0.8f * Sine(ph) * AttackDecay(t, 0.001, 0.12);
        ph = Frac(ph + ft / kRate);
        env = 1.0;
        break;
      }
    }
    const float s = v * static_cast<float>(env);
    int idx = start + i;
    // A looped mix folds any tail past its end back onto the start. A one-shot mix stops the note
    // at its end instead.
    if (wrap) idx %= total;
    else if (idx >= total) break;
    mix.l[idx] += s * gl;
    mix.r[idx] += s * gr;
  }
}

}  // namespace

// One generator is shared across all notes in list order. The same seed and note list always give
// the same noise, but reordering the notes changes it.
void RenderNotes(Stereo& mix, const std::vector<Note>& notes, bool wrap, uint32_t seed) {
  Rng rng(seed);
  for (const Note& n : notes) {
    if (!wrap) {
      // One-shot mixes grow to hold every tail.
      const size_t need = static_cast<size_t>(Samples(n.start + n.length + 1.7));
      if (mix.l.size() < need) {
        mix.l.resize(need, 0.0f);
        mix.r.resize(need, 0.0f);
      }
    }
    RenderNote(mix, n, wrap, rng);
  }
}

// Averages the channels over the length of the left one, so 'r' must be at least as long.
Mono MixDown(const Stereo& s) {
  Mono m(s.l.size());
  for (size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (s.l[i] + s.r[i]);
  return m;
}

namespace {

// Little-endian: the low byte comes first, as WAV requires.
void Put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// The low 16 bits are written first, so the four bytes go out least significant first.
void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Clamps to ±32767 so full scale is symmetric: 1.0 maps to 32767 and -1.0 to -32767; -32768 is
// never produced.
int16_t ToPcm(float x) {
  const long v = std::lround(static_cast<double>(x) * 32767.0);
  return static_cast<int16_t>(std::clamp(v, -32767L, 32767L));
}

// Builds the 44-byte canonical header plus the data in memory, then writes everything in one call.
// The RIFF size field is the file length minus 8 bytes, hence 36 + dataBytes.
bool WriteInterleaved(const std::string& path, const std::vector<int16_t>& pcm, int channels) {
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::string b;
  b.reserve(44 + dataBytes);
  b += "RIFF";
  Put32(b, 36 + dataBytes);
  b += "WAVE";
  b += "fmt ";
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, static_cast<uint32_t>(channels));
  Put32(b, kRate);
  // Byte rate and block align: stereo gives 88200 bytes per second and 4 bytes per frame, mono
  // half of each.
  Put32(b, static_cast<uint32_t>(kRate * channels * 2));
  Put16(b, static_cast<uint32_t>(channels * 2));
  Put16(b, 16);
  b += "data";
  Put32(b, dataBytes);
  for (int16_t s : pcm) Put16(b, static_cast<uint16_t>(s));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "vzcontent: cannot write %s\n", path.c_str());
    return false;
  }
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
  // A failed write is caught here. A partial file may remain on disk, but the caller gets false.
  if (!out) {
    std::fprintf(stderr, "vzcontent: write failed for %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool WriteWav(const std::string& path, const Mono& m) {
  std::vector<int16_t> pcm(m.size());
  for (size_t i = 0; i < m.size(); ++i) pcm[i] = ToPcm(m[i]);
  return WriteInterleaved(path, pcm, 1);
}

bool WriteWav(const std::string& path, const Stereo& s) {
  // Frames are interleaved left then right. The count follows the left channel, so 'r' must be at
  // least as long.
  std::vector<int16_t> pcm(s.l.size() * 2);
  for (size_t i = 0; i < s.l.size(); ++i) {
    pcm[2 * i] = ToPcm(s.l[i]);
    pcm[2 * i + 1] = ToPcm(s.r[i]);
  }
  return WriteInterleaved(path, pcm, 2);
}

}  // namespace content::snd
