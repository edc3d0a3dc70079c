// The game's sound folder: 26 mono effects, jingles and voices, and the two stereo music loops,
// all 16-bit PCM at 22050 Hz. Effects and jingles are synthesized here; the spoken lines come
// from the espeak-ng speech synthesizer (fixed voice, speed and pitch), resampled and processed
// into an arcade announcer and two player voices, with a built-in formant voice as fallback.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "generators.h"
#include "sounds.h"
#include "sounds_synth.h"

extern char** environ;

namespace content {
namespace sounds {
namespace {
std::string& SpeechProgram() {
  static std::string path = "/usr/bin/espeak-ng";
  return path;
}
}  // namespace

void SetSpeechProgram(const std::string& path) { SpeechProgram() = path; }

}  // namespace sounds

namespace {

using snd::AttackDecay;
using snd::Biquad;
using snd::kRate;
using snd::kTwoPi;
using snd::Mono;
using snd::NoteHz;
using snd::Rng;
using snd::Samples;

double Frac(double x) { return x - std::floor(x); }

// Finishes a one-shot sound: no DC, click-free edges, a fixed peak level.
Mono Finish(Mono m, float peak, double fadeOut = 0.004) {
  snd::RemoveDc(m);
  snd::FadeEdges(m, 0.0015, fadeOut);
  snd::Normalize(m, peak);
  return m;
}

// ---------------------------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------------------------

// A ball landing: a rubbery thump that drops in pitch, with a soft contact click.
Mono MakeBound() {
  const int n = Samples(0.16);
  Mono m(n);
  Rng rng(11);
  Biquad click;
  click.Lowpass(1800, 0.7);
  double ph = 0, ph2 = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 85.0 + 190.0 * std::exp(-t / 0.022);
    const double body = std::sin(kTwoPi * ph) * AttackDecay(t, 0.0015, 0.045);
    const double over = 0.3 * std::sin(kTwoPi * ph2) * AttackDecay(t, 0.001, 0.018);
    const double c = 0.5 * click.Run(rng.Bi()) * AttackDecay(t, 0.0003, 0.004);
    ph = Frac(ph + f / kRate);
    ph2 = Frac(ph2 + 2.5 * f / kRate);
    m[i] = static_cast<float>(body + over + c);
  }
  return Finish(std::move(m), 0.75f, 0.02);
}

// A ball splitting: a pop (noise burst and a falling square chirp) and two sparkling pings.
Mono MakeBroken() {
  const int n = Samples(0.34);
  Mono m(n);
  Rng rng(12);
  Biquad band;
  band.Bandpass(1300, 0.9);
  double ph = 0, p1 = 0, p2 = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 220.0 + 900.0 * std::exp(-t / 0.045);
    const double dt = f / kRate;
    double v = 0.9 * band.Run(rng.Bi()) * AttackDecay(t, 0.0008, 0.028);
    v += 0.45 * snd::Pulse(ph, dt, 0.5) * AttackDecay(t, 0.001, 0.06);
    ph = Frac(ph + dt);
    if (t > 0.025) v += 0.28 * std::sin(kTwoPi * p1) * AttackDecay(t - 0.025, 0.001, 0.05);
    if (t > 0.06) v += 0.22 * std::sin(kTwoPi * p2) * AttackDecay(t - 0.06, 0.001, 0.06);
    p1 = Frac(p1 + 2637.0 / kRate);
    p2 = Frac(p2 + 3520.0 / kRate);
    m[i] = static_cast<float>(v);
  }
  return Finish(std::move(m), 0.89f, 0.03);
}

// The wire shooting up: a rising whoosh of filtered noise over a rising pulse chirp.
Mono MakeWireLaunch() {
  const int n = Samples(0.26);
  Mono m(n);
  Rng rng(13);
  Biquad band;
  double ph = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (i % 16 == 0) band.Bandpass(500.0 * std::pow(9.0, std::min(1.0, t / 0.2)), 2.2);
    const double env = t < 0.025 ? t / 0.025 : std::exp(-(t - 0.025) / 0.07);
    const double f = 350.0 * std::pow(4.0, std::min(1.0, t / 0.12));
    double v = 1.4 * band.Run(rng.Bi()) * env;
    v += 0.22 * snd::Pulse(ph, f / kRate, 0.25) * env * std::exp(-t / 0.05);
    ph = Frac(ph + f / kRate);
    m[i] = static_cast<float>(v);
  }
  return Finish(std::move(m), 0.8f, 0.03);
}

// The wire stopping on a wall that does not break: a short metallic clink.
Mono MakeWallStuck() {
  const int n = Samples(0.18);
  Mono m(n);
  Rng rng(14);
  Biquad hp;
  hp.Highpass(3000, 0.7);
  static const double kHz[4] = {2093.0, 3170.0, 4430.0, 5960.0};
  static const double kAmp[4] = {1.0, 0.6, 0.4, 0.25};
  static const double kDec[4] = {0.05, 0.035, 0.025, 0.018};
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0.6 * hp.Run(rng.Bi()) * AttackDecay(t, 0.0002, 0.002);
    for (int k = 0; k < 4; ++k) v += kAmp[k] * std::sin(kTwoPi * kHz[k] * t) * AttackDecay(t, 0.0005, kDec[k]);
    m[i] = static_cast<float>(v);
  }
  return Finish(std::move(m), 0.7f, 0.02);
}

// A block breaking: a low thump, crumbling noise and scattered debris ticks.
Mono MakeWallBroken() {
  const int n = Samples(0.45);
  Mono m(n);
  Rng rng(15);
  Biquad lp;
  lp.Lowpass(2200, 0.7);
  double ph = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 50.0 + 80.0 * std::exp(-t / 0.04);
    double v = 0.8 * std::sin(kTwoPi * ph) * AttackDecay(t, 0.001, 0.07);
    ph = Frac(ph + f / kRate);
    v += 0.7 * lp.Run(rng.Bi()) * AttackDecay(t, 0.002, 0.11);
    m[i] = static_cast<float>(v);
  }
  // Debris: short resonant ticks at random times and pitches.
  for (int k = 0; k < 12; ++k) {
    const double at = 0.02 + 0.3 * rng.Uni() * rng.Uni() * 1.4;
    const double hz = 700.0 + 2600.0 * rng.Uni();
    const float amp = 0.25f + 0.25f * rng.Uni();
    Biquad b;
    b.Bandpass(hz, 6.0);
    const int s0 = Samples(at);
    for (int i = 0; i < Samples(0.03) && s0 + i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      m[s0 + i] += amp * 3.0f * b.Run(rng.Bi() * AttackDecay(t, 0.0003, 0.004));
    }
  }
  return Finish(std::move(m), 0.89f, 0.05);
}

// Melodic pickups and jingles are written as notes for the tracker renderer.
Mono Jingle(const std::vector<snd::Note>& notes, uint32_t seed, float peak) {
  snd::Stereo s;
  snd::RenderNotes(s, notes, false, seed);
  Mono m = snd::MixDown(s);
  // Trim the silent end left by the renderer's tail allowance.
  size_t end = m.size();
  while (end > 0 && std::abs(m[end - 1]) < 1e-4f) --end;
  m.resize(std::max<size_t>(end, 1));
  return Finish(std::move(m), peak, 0.03);
}

using snd::Inst;
using snd::Note;

// Double wire: a quick bright arpeggio up two octaves.
Mono MakeGetDoubleWire() {
  std::vector<Note> n;
  const int kSeq[5] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i) n.push_back({i * 0.045, i == 4 ? 0.14 : 0.04, double(kSeq[i]), Inst::Arp, 1.0f, 0});
  for (int i = 0; i < 5; ++i) n.push_back({i * 0.045, i == 4 ? 0.14 : 0.04, double(kSeq[i] + 7), Inst::Lead, 0.35f, 0});
  return Jingle(n, 21, 0.8f);
}

// Speed-up: a rising trilled sweep.
Mono MakeGetSpeedUp() {
  const int n = Samples(0.4);
  Mono m(n);
  double ph = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double rise = std::min(1.0, t / 0.28);
    const double trill = (std::fmod(t, 0.05) < 0.025) ? 1.0 : 1.26;
    const double f = 330.0 * std::pow(4.0, rise) * trill;
    const double env = t < 0.005 ? t / 0.005 : (t < 0.28 ? 1.0 : std::exp(-(t - 0.28) / 0.035));
    const double dt = f / kRate;
    m[i] = static_cast<float>(env * (0.5 * snd::Pulse(ph, dt, 0.25) + 0.35 * snd::Triangle(ph)));
    ph = Frac(ph + dt);
  }
  return Finish(std::move(m), 0.75f, 0.02);
}

// Burger: a munch followed by a two-note bell ding.
Mono MakeGetBurger() {
  const int n = Samples(0.32);
  Mono m(n);
  Rng rng(22);
  Biquad lp;
  lp.Lowpass(1400, 1.2);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0.8 * lp.Run(rng.Bi()) * AttackDecay(t, 0.001, 0.018);
    v += 0.3 * std::sin(kTwoPi * 160.0 * t) * AttackDecay(t, 0.001, 0.02);
    m[i] = static_cast<float>(v);
  }
  std::vector<Note> d = {{0.04, 0.05, 88, Inst::Bell, 1.0f, 0}, {0.1, 0.15, 93, Inst::Bell, 1.0f, 0}};
  snd::Stereo s;
  snd::RenderNotes(s, d, false, 23);
  Mono bell = snd::MixDown(s);
  bell.resize(n);
  for (int i = 0; i < n; ++i) m[i] += 0.9f * bell[i];
  return Finish(std::move(m), 0.8f, 0.04);
}

// Extra life: a bouncy rising fanfare with a held top note.
Mono MakeExtend() {
  std::vector<Note> n;
  const double s = 0.07;
  const int kSeq[6] = {72, 76, 79, 84, 79, 84};
  for (int i = 0; i < 6; ++i) {
    const double len = i == 5 ? 0.32 : s * 0.9;
    n.push_back({i * s, len, double(kSeq[i] + 12), Inst::Lead, 1.0f, 0});
    n.push_back({i * s, len, double(kSeq[i] + 12 - (i % 2 ? 5 : 8)), Inst::Arp, 0.5f, 0});
  }
  n.push_back({5 * s, 0.3, 60, Inst::Bass, 0.7f, 0});
  return Jingle(n, 24, 0.85f);
}

// Menu cursor: a short beep.
Mono MakePi() {
  const int n = Samples(0.07);
  Mono m(n);
  double ph = 0;
  const double dt = 1568.0 / kRate;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    m[i] = static_cast<float>(snd::Pulse(ph, dt, 0.5) * AttackDecay(t, 0.001, 0.03));
    ph = Frac(ph + dt);
  }
  return Finish(std::move(m), 0.55f, 0.01);
}

// Menu decision: "pi-ro-ri", three rising blips.
Mono MakePirori() {
  std::vector<Note> n = {{0.0, 0.06, 83, Inst::Lead, 1.0f, 0},
                         {0.07, 0.06, 88, Inst::Lead, 1.0f, 0},
                         {0.14, 0.12, 95, Inst::Lead, 1.0f, 0}};
  return Jingle(n, 25, 0.75f);
}

// Clear-bonus count tick: shorter than one frame, since it restarts every frame while counting.
Mono MakeClearBonus1() {
  const int n = Samples(0.012);
  Mono m(n);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double win = std::sin(3.14159265358979 * i / (n - 1));  // rises and falls to zero
    m[i] = static_cast<float>(win * (0.7 * std::sin(kTwoPi * 2637.0 * t) + 0.3 * std::sin(kTwoPi * 5274.0 * t)));
  }
  snd::Normalize(m, 0.5f);
  return m;
}

// Life counted into points at the end of the last stage: a bright "cha-ching".
Mono MakeClearBonus2() {
  std::vector<Note> n = {{0.0, 0.05, 95, Inst::Lead, 0.9f, 0},
                         {0.06, 0.25, 100, Inst::Lead, 0.9f, 0},
                         {0.06, 0.25, 100, Inst::Bell, 0.8f, 0}};
  Mono m = Jingle(n, 26, 1.0f);
  if (m.size() > static_cast<size_t>(Samples(0.45))) m.resize(Samples(0.45));
  Rng rng(27);
  Biquad hp;
  hp.Highpass(6000, 0.7);
  for (size_t i = 0; i < m.size(); ++i) {
    const double t = static_cast<double>(i) / kRate - 0.06;
    if (t > 0) m[i] += 0.25f * hp.Run(rng.Bi()) * AttackDecay(t, 0.001, 0.08);
  }
  return Finish(std::move(m), 0.8f, 0.05);
}

// Stage clear: a short victory fanfare over the fading stage music.
Mono MakeClearFanfare() {
  std::vector<Note> n;
  const double b = 0.105;
  auto lead = [&](double at, double len, int midi) {
    n.push_back({at, len, double(midi), Inst::Lead, 1.0f, 0});
    n.push_back({at, len, double(midi - 4), Inst::Arp, 0.45f, 0});
  };
  lead(0 * b, b * 0.8, 67);
  lead(1 * b, b * 0.8, 72);
  lead(2 * b, b * 0.8, 76);
  lead(3 * b, b * 2.2, 79);
  lead(6 * b, b * 0.8, 76);
  lead(7 * b, b * 4.5, 79);
  lead(12 * b, b * 0.8, 77);
  lead(13 * b, b * 0.8, 79);
  lead(14 * b, b * 0.8, 81);
  lead(15 * b, b * 7.0, 84);
  for (int k : {60, 64, 67}) n.push_back({15 * b, b * 7.5, double(k), Inst::Pad, 0.4f, 0});
  n.push_back({0, b * 2.5, 48, Inst::Bass, 0.8f, 0});
  n.push_back({3 * b, b * 3, 43, Inst::Bass, 0.8f, 0});
  n.push_back({7 * b, b * 4.5, 41, Inst::Bass, 0.8f, 0});
  n.push_back({12 * b, b * 3, 43, Inst::Bass, 0.8f, 0});
  n.push_back({15 * b, b * 7, 36, Inst::Bass, 0.9f, 0});
  for (int i = 0; i < 4; ++i) n.push_back({(12 + i * 0.75) * b, 0, 0, Inst::Snare, 0.4f + 0.1f * i, 0});
  n.push_back({15 * b, 0, 0, Inst::Crash, 0.6f, 0});
  n.push_back({15 * b, 0, 0, Inst::Kick, 0.9f, 0});
  return Jingle(n, 31, 0.89f);
}

// Game over: a slow descending minor phrase ending on a low, dark chord.
Mono MakeGameOverJingle() {
  std::vector<Note> n;
  const double b = 0.3;
  const int kMel[4] = {76, 75, 74, 73};
  for (int i = 0; i < 3; ++i) {
    n.push_back({i * b, b * 0.85, double(kMel[i]), Inst::Lead, 0.9f, 0});
    n.push_back({i * b, b * 0.85, double(kMel[i] - 7), Inst::Arp, 0.5f, 0});
  }
  n.push_back({3 * b, 1.2, 69, Inst::Lead, 0.9f, 0});
  for (int k : {57, 60, 64}) n.push_back({3 * b, 1.3, double(k), Inst::Pad, 0.5f, 0});
  n.push_back({0, 0.8, 45, Inst::Bass, 0.8f, 0});
  n.push_back({3 * b, 1.3, 33, Inst::Bass, 0.9f, 0});
  n.push_back({3 * b, 0, 0, Inst::Kick, 0.7f, 0});
  n.push_back({3 * b, 0, 45, Inst::Tom, 0.6f, 0});
  return Jingle(n, 32, 0.7f);  // under the "Game over" voice that starts with it
}

// ---------------------------------------------------------------------------------------------
// Voices
// ---------------------------------------------------------------------------------------------

struct VoiceStyle {
  const char* espeakVoice;
  int speed;       // words per minute
  int pitch;       // 0..99
  double shift;    // resampling step: above 1 raises and shortens, below 1 deepens
  double f0;       // fallback voice's pitch in Hz
  bool announcer;  // deep, compressed and with a slap echo; otherwise a bright player voice
};

const VoiceStyle kAnnouncer = {"en-us+m3", 165, 32, 0.9, 105, true};
const VoiceStyle kGirl1 = {"en-us+f3", 170, 62, 1.1, 250, false};
const VoiceStyle kGirl2 = {"en-us+f4", 175, 75, 1.16, 290, false};

// Parses a RIFF/WAVE image of 16-bit PCM into float mono. espeak-ng writing to a pipe does not
// know its length, so a data chunk size past the end of the image means "the rest".
bool ParseWave(const std::string& img, Mono& out, int& rate) {
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(img[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(img[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(img[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(img[at + 3])) << 24;
  };
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(img[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(img[at + 1])) << 8;
  };
  if (img.size() < 12 || img.compare(0, 4, "RIFF") != 0 || img.compare(8, 4, "WAVE") != 0) return false;
  int channels = 0, bits = 0;
  rate = 0;
  size_t pos = 12;
  while (pos + 8 <= img.size()) {
    const std::string id = img.substr(pos, 4);
    uint64_t size = u32(pos + 4);
    const size_t body = pos + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= img.size()) {
      if (u16(body) != 1) return false;
      channels = static_cast<int>(u16(body + 2));
      rate = static_cast<int>(u32(body + 4));
      bits = static_cast<int>(u16(body + 14));
    } else if (id == "data") {
      if (channels <= 0 || bits != 16 || rate <= 0) return false;
      if (body + size > img.size()) size = img.size() - body;
      const size_t frames = static_cast<size_t>(size) / (2 * channels);
      out.assign(frames, 0.0f);
      for (size_t f = 0; f < frames; ++f) {
        float acc = 0;
        for (int c = 0; c < channels; ++c) {
          const int16_t s = static_cast<int16_t>(u16(body + (f * channels + c) * 2));
          acc += s / 32768.0f;
        }
        out[f] = acc / channels;
      }
      return !out.empty();
    }
    pos = body + static_cast<size_t>(size) + (size & 1);
  }
  return false;
}

// Runs the speech synthesizer and reads the WAV it writes to its standard output.
bool Speak(const std::string& text, const VoiceStyle& style, int speed, Mono& out, int& rate) {
  const std::string& program = sounds::SpeechProgram();
  if (access(program.c_str(), X_OK) != 0) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string speedArg = std::to_string(speed), pitchArg = std::to_string(style.pitch);
  std::vector<std::string> args = {program, "-v", style.espeakVoice, "-s", speedArg, "-p", pitchArg, "-z", "--stdout", text};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  std::string img;
  char buf[65536];
  for (;;) {
    const ssize_t got = read(fds[0], buf, sizeof buf);
    if (got > 0) img.append(buf, static_cast<size_t>(got));
    else if (got == 0 || errno != EINTR) break;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return ParseWave(img, out, rate);
}

// Cuts the silence before and after the words.
Mono TrimSilence(const Mono& m) {
  float peak = 0;
  for (float x : m) peak = std::max(peak, std::abs(x));
  if (peak <= 0) return m;
  const float thr = 0.02f * peak;
  size_t a = 0, b = m.size();
  while (a < b && std::abs(m[a]) < thr) ++a;
  while (b > a && std::abs(m[b - 1]) < thr) --b;
  const size_t lead = static_cast<size_t>(Samples(0.006)), tail = static_cast<size_t>(Samples(0.03));
  a = a > lead ? a - lead : 0;
  b = std::min(m.size(), b + tail);
  return Mono(m.begin() + static_cast<std::ptrdiff_t>(a), m.begin() + static_cast<std::ptrdiff_t>(b));
}

// The fallback voice: one vowel-like syllable per vowel group of the text, a glottal saw through
// three formant filters, with a noise burst for consonant onsets.
Mono FormantVoice(const std::string& text, const VoiceStyle& style) {
  struct Syl {
    char vowel;
    bool onset;
  };
  std::vector<Syl> syls;
  bool inVowel = false, consonant = false;
  for (char ch : text) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool v = std::strchr("aeiouy", c) != nullptr && c != '\0';
    if (v && !inVowel) syls.push_back({c, consonant});
    if (std::isalpha(static_cast<unsigned char>(c)) && !v) consonant = true;
    if (v) consonant = false;
    inVowel = v;
  }
  if (syls.empty()) syls.push_back({'a', false});
  if (syls.size() > 5) syls.resize(5);
  const double sylLen = std::min(0.15, 0.62 / syls.size());
  Mono m;
  Rng rng(41);
  double ph = 0;
  for (size_t s = 0; s < syls.size(); ++s) {
    double f1 = 730, f2 = 1090, f3 = 2440;
    switch (syls[s].vowel) {
      case 'e': f1 = 530; f2 = 1840; f3 = 2480; break;
      case 'i': case 'y': f1 = 390; f2 = 1990; f3 = 2550; break;
      case 'o': f1 = 570; f2 = 840; f3 = 2410; break;
      case 'u': f1 = 440; f2 = 1020; f3 = 2240; break;
      default: break;
    }
    const double scale = style.announcer ? 1.0 : 1.17;  // shorter vocal tract for the girls
    Biquad b1, b2, b3, nb;
    b1.Bandpass(f1 * scale, 6);
    b2.Bandpass(f2 * scale, 8);
    b3.Bandpass(f3 * scale, 10);
    nb.Bandpass(3500, 1.5);
    const int n = Samples(sylLen);
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double u = (s * sylLen + t) / (syls.size() * sylLen);
      const double f0 = style.f0 * (1.15 - 0.3 * u) * (1.0 + 0.02 * std::sin(kTwoPi * 5.0 * t));
      const double dt = f0 / kRate;
      const float src = snd::Saw(ph, dt);
      ph = Frac(ph + dt);
      const double onset = syls[s].onset ? std::min(1.0, t / 0.03) : 1.0;
      const double env = std::min(1.0, t / 0.01) * std::min(1.0, (sylLen - t) / 0.025) * onset;
      double v = (b1.Run(src) + 0.6 * b2.Run(src) + 0.3 * b3.Run(src)) * env;
      if (syls[s].onset && t < 0.035) v += 0.5 * nb.Run(rng.Bi()) * (1.0 - t / 0.035);
      m.push_back(static_cast<float>(v));
    }
  }
  return m;
}

// Arcade processing: band-limit, chest and presence boosts, a fast compressor, light drive.
Mono ProcessVoice(Mono m, const VoiceStyle& style) {
  Biquad hp, low, pres, air;
  hp.Highpass(style.announcer ? 95 : 160, 0.7);
  low.Peak(style.announcer ? 220 : 400, 0.9, style.announcer ? 4.0 : 1.0);
  pres.Peak(style.announcer ? 2800 : 3400, 1.0, 5.0);
  air.Lowpass(style.announcer ? 7000 : 8500, 0.7);
  snd::Normalize(m, 1.0f);
  double envl = 0;
  const double att = std::exp(-1.0 / (0.002 * kRate)), rel = std::exp(-1.0 / (0.07 * kRate));
  for (float& x : m) {
    float v = air.Run(pres.Run(low.Run(hp.Run(x))));
    const double a = std::abs(v);
    envl = a > envl ? att * envl + (1 - att) * a : rel * envl + (1 - rel) * a;
    // 4:1 above -16 dB.
    const double thr = 0.16;
    double gain = 1.0;
    if (envl > thr) gain = std::pow(envl / thr, 1.0 / 4.0 - 1.0);
    v = static_cast<float>(std::tanh(1.6 * v * gain * 2.5) / std::tanh(1.6));
    x = v;
  }
  if (style.announcer) {
    // A short slap echo, as from a big hall's speakers.
    const int d = Samples(0.055);
    Mono e(m.size() + static_cast<size_t>(d), 0.0f);
    for (size_t i = 0; i < m.size(); ++i) {
      e[i] += m[i];
      e[i + static_cast<size_t>(d)] += 0.28f * m[i];
    }
    m.swap(e);
  }
  return m;
}

// Makes a voice line no longer than 'maxSeconds': the synthesizer speaks faster until it fits.
Mono MakeVoice(const std::string& text, const VoiceStyle& style, double maxSeconds) {
  const double echo = style.announcer ? 0.055 : 0.0;
  Mono dry;
  bool spoken = false;
  for (int speed = style.speed; speed <= style.speed + 120; speed += 15) {
    Mono raw;
    int rate = 0;
    if (!Speak(text, style, speed, raw, rate)) break;
    raw = TrimSilence(raw);
    dry = snd::Resample(raw, static_cast<double>(rate) / kRate * style.shift);
    spoken = true;
    if (static_cast<double>(dry.size()) / kRate + echo <= maxSeconds) break;
  }
  if (!spoken) dry = FormantVoice(text, style);
  Mono m = ProcessVoice(std::move(dry), style);
  const size_t limit = static_cast<size_t>(Samples(maxSeconds));
  if (m.size() > limit) m.resize(limit);
  return Finish(std::move(m), 0.89f, 0.02);
}

// Splash logo: a three-note chime and the company name.
Mono MakeLumens() {
  std::vector<Note> n = {{0.0, 0.1, 88, Inst::Bell, 0.8f, 0},
                         {0.11, 0.1, 95, Inst::Bell, 0.8f, 0},
                         {0.22, 0.8, 100, Inst::Bell, 0.7f, 0},
                         {0.22, 0.8, 92, Inst::Bell, 0.6f, 0},
                         {0.22, 0.9, 76, Inst::Pad, 0.6f, 0},
                         {0.22, 0.9, 83, Inst::Pad, 0.5f, 0}};
  snd::Stereo s;
  snd::RenderNotes(s, n, false, 51);
  Mono m = snd::MixDown(s);
  snd::Normalize(m, 0.45f);
  Mono voice = MakeVoice("Eighty-eight lumens", kGirl1, 1.0);
  snd::MixInto(m, voice, Samples(0.3), 0.8f);
  m.resize(std::min(m.size(), static_cast<size_t>(Samples(1.6))));
  return Finish(std::move(m), 0.89f, 0.12);
}

// The title logo landing: a boom and a crash under the announcer calling the game's name.
Mono MakeTitleCall() {
  const int n = Samples(1.2);
  Mono m(n);
  Rng rng(52);
  Biquad hp;
  hp.Highpass(3000, 0.6);
  double ph = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 40.0 + 70.0 * std::exp(-t / 0.06);
    double v = 0.9 * std::sin(kTwoPi * ph) * AttackDecay(t, 0.002, 0.22);
    ph = Frac(ph + f / kRate);
    v += 0.18 * hp.Run(rng.Bi()) * AttackDecay(t, 0.002, 0.22);
    m[i] = static_cast<float>(v);
  }
  snd::Normalize(m, 0.5f);
  Mono voice = MakeVoice("Veroraz!", kAnnouncer, 0.9);
  snd::MixInto(m, voice, Samples(0.08), 0.9f);
  m.resize(static_cast<size_t>(n));
  return Finish(std::move(m), 0.89f, 0.15);
}

bool Save(const std::string& dir, const char* name, const Mono& m) { return snd::WriteWav(dir + name, m); }

}  // namespace

bool GenerateSounds(const std::string& gameDir) {
  const std::filesystem::path folder = std::filesystem::path(gameDir) / "sound";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "vzcontent: cannot create %s: %s\n", folder.string().c_str(), ec.message().c_str());
    return false;
  }
  const std::string dir = folder.string() + "/";
  constexpr double kVoice = 0.78;  // every spoken line stays under 800 ms
  bool ok = true;
  ok &= Save(dir, "88lumens.wav", MakeLumens());
  ok &= Save(dir, "AreYouReady.wav", MakeVoice("Are you ready?", kAnnouncer, kVoice));
  ok &= Save(dir, "ClearBonus1.wav", MakeClearBonus1());
  ok &= Save(dir, "ClearBonus2.wav", MakeClearBonus2());
  ok &= Save(dir, "Extend1up.wav", MakeExtend());
  ok &= Save(dir, "GetDoubleWire.wav", MakeGetDoubleWire());
  ok &= Save(dir, "GetSpeedUp.wav", MakeGetSpeedUp());
  ok &= Save(dir, "GetVobBurger.wav", MakeGetBurger());
  ok &= Save(dir, "VobBound.wav", MakeBound());
  ok &= Save(dir, "VobBroken.wav", MakeBroken());
  ok &= Save(dir, "LetsGo.wav", MakeVoice("Let's go!", kAnnouncer, kVoice));
  ok &= Save(dir, "Pi.wav", MakePi());
  ok &= Save(dir, "Pirori.wav", MakePirori());
  ok &= Save(dir, "WallBroken.wav", MakeWallBroken());
  ok &= Save(dir, "WallStuck.wav", MakeWallStuck());
  ok &= Save(dir, "WireLaunch.wav", MakeWireLaunch());
  ok &= Save(dir, "GameOver.wav", MakeVoice("Game over", kAnnouncer, kVoice));
  ok &= Save(dir, "Title.wav", MakeTitleCall());
  ok &= Save(dir, "VobClear.wav", MakeClearFanfare());
  ok &= Save(dir, "VobGameover.wav", MakeGameOverJingle());
  ok &= snd::WriteWav(dir + "VobTitleBGM.wav", snd::RenderTitleMusic());
  ok &= snd::WriteWav(dir + "VobStageBGM.wav", snd::RenderStageMusic());
  ok &= Save(dir, "1pGameStart.wav", MakeVoice("Here I go!", kGirl1, kVoice));
  ok &= Save(dir, "1pPlayerDown.wav", MakeVoice("Ouch!", kGirl1, kVoice));
  ok &= Save(dir, "1pStageClear.wav", MakeVoice("I did it!", kGirl1, kVoice));
  ok &= Save(dir, "2pGameStart.wav", MakeVoice("Let's do it!", kGirl2, kVoice));
  ok &= Save(dir, "2pPlayerDown.wav", MakeVoice("Oh no!", kGirl2, kVoice));
  ok &= Save(dir, "2pStageClear.wav", MakeVoice("Yay, clear!", kGirl2, kVoice));
  return ok;
}

}  // namespace content
