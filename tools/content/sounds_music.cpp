// The two looping music pieces, written as a little tracker song each: a chord progression per
// bar (from which the bass, arpeggios and pads are derived), a lead melody, and drum patterns.
// Both are rendered as loops: every tail that runs past the end continues at the start, so the
// streamed music flows from its last bar into its first without a seam.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "sounds_synth.h"

namespace content::snd {
namespace {

constexpr int kStepsPerBar = 16;

// Note names: letter, optional '#' or 'b', octave ("c5" = 72). Returns -1 for a rest ("r").
int ParsePitch(const std::string& s) {
  if (s.empty() || s[0] == 'r') return -1;
  static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  int semis = kBase[std::tolower(static_cast<unsigned char>(s[0])) - 'a'];
  size_t i = 1;
  if (i < s.size() && s[i] == '#') semis++, i++;
  else if (i < s.size() && s[i] == 'b') semis--, i++;
  const int octave = std::stoi(s.substr(i));
  return 12 * (octave + 1) + semis;
}

struct MelodyNote {
  int step;  // sixteenth from the start of the phrase
  int steps;
  int midi;  // -1 rest
};

// "e5:2 g5:2 r:1 ..." -> notes with their 16th positions.
std::vector<MelodyNote> ParseMelody(const std::string& text) {
  std::vector<MelodyNote> out;
  int step = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    const std::string tok = text.substr(i, j - i);
    const size_t colon = tok.find(':');
    const int len = std::stoi(tok.substr(colon + 1));
    out.push_back({step, len, ParsePitch(tok.substr(0, colon))});
    step += len;
    i = j;
  }
  return out;
}

struct Chord {
  int root;                // midi of the root in octave 3
  std::vector<int> tones;  // semitones above the root
};

// "C", "Am", "G7", "E" ...
Chord ParseChord(const std::string& s) {
  std::string name(1, s[0]);
  size_t i = 1;
  if (i < s.size() && (s[i] == '#' || s[i] == 'b')) name += s[i++];
  const std::string quality = s.substr(i);
  std::string lower = name;
  lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  Chord c{ParsePitch(lower + "3"), {}};
  if (quality == "m") c.tones = {0, 3, 7};
  else if (quality == "7") c.tones = {0, 4, 7, 10};
  else if (quality == "m7") c.tones = {0, 3, 7, 10};
  else c.tones = {0, 4, 7};
  return c;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// One section of a song: 8 bars of chords and a melody.
struct Section {
  std::string chords;
  std::string melody;
  int leadOctaveShift;  // -12, 0 or +12
  bool harmony;         // a second lead a third/sixth under the melody
  bool pad;
  bool arp;
};

struct Song {
  double bpm;
  bool titleStyle;  // bouncy triangle bass and pulse lead, or driving saws
  std::vector<Section> sections;
};

// Picks the chord tone just below the melody note, for a simple harmony line.
int HarmonyBelow(int melody, const Chord& c) {
  for (int d = 3; d <= 9; ++d) {
    const int m = melody - d;
    for (int t : c.tones)
      if (((m - c.root - t) % 12 + 12) % 12 == 0) return m;
  }
  return melody - 5;
}

Stereo Render(const Song& song, uint32_t seed) {
  const double step = 60.0 / song.bpm / 4.0;
  int bars = 0;
  for (const Section& s : song.sections) bars += static_cast<int>(Split(s.chords).size());
  const double lengthSec = bars * kStepsPerBar * step;
  Stereo mix;
  mix.l.assign(Samples(lengthSec), 0.0f);
  mix.r.assign(mix.l.size(), 0.0f);
  std::vector<Note> notes;
  const bool title = song.titleStyle;

  int barBase = 0;
  for (size_t si = 0; si < song.sections.size(); ++si) {
    const Section& sec = song.sections[si];
    const std::vector<std::string> chordNames = Split(sec.chords);
    std::vector<Chord> chords;
    for (const std::string& n : chordNames) chords.push_back(ParseChord(n));
    const int nBars = static_cast<int>(chords.size());
    const double secStart = barBase * kStepsPerBar * step;

    // Lead melody (with an echo on the left, and an optional harmony line).
    for (const MelodyNote& m : ParseMelody(sec.melody)) {
      if (m.midi < 0) continue;
      const int midi = m.midi + sec.leadOctaveShift;
      const double t0 = secStart + m.step * step;
      const double len = m.steps * step * 0.88;
      const Inst lead = title ? Inst::Lead : Inst::LeadSaw;
      notes.push_back({t0, len, static_cast<double>(midi), lead, title ? 0.55f : 0.68f, 0.1f});
      notes.push_back({t0 + 3 * step, len, static_cast<double>(midi), lead, 0.16f, -0.7f});
      if (sec.harmony) {
        const Chord& c = chords[std::min(nBars - 1, m.step / kStepsPerBar)];
        notes.push_back({t0, len, static_cast<double>(HarmonyBelow(midi, c)), Inst::Arp, 0.32f, 0.45f});
      }
    }

    for (int b = 0; b < nBars; ++b) {
      const Chord& c = chords[b];
      const double barStart = secStart + b * kStepsPerBar * step;
      const bool lastBar = b == nBars - 1;
      // Bass.
      if (title) {
        // Bouncing octaves in eighths, a walk-up on every fourth bar.
        static const int kPat[8] = {0, 12, 0, 12, 0, 12, 7, 12};
        static const int kWalk[8] = {0, 12, 0, 12, 0, 4, 5, 7};
        for (int e = 0; e < 8; ++e) {
          const int off = (b % 4 == 3) ? kWalk[e] : kPat[e];
          notes.push_back({barStart + e * 2 * step, 1.6 * step, static_cast<double>(c.root - 12 + off), Inst::Bass, 0.75f, 0.0f});
        }
      } else {
        // Driving eighths on the root with a syncopated fifth and octave.
        static const int kPat[8] = {0, 0, 12, 0, 0, 7, 12, 0};
        for (int e = 0; e < 8; ++e) {
          notes.push_back({barStart + e * 2 * step, 1.5 * step, static_cast<double>(c.root - 12 + kPat[e]), Inst::BassSaw, 0.7f, 0.0f});
        }
      }
      // Arpeggio in sixteenths, up and down the chord.
      if (sec.arp) {
        const int n = static_cast<int>(c.tones.size());
        for (int s16 = 0; s16 < kStepsPerBar; ++s16) {
          const int k = s16 % (2 * n);
          const int idx = k < n ? k : 2 * n - 1 - k;
          const int oct = (s16 / (2 * n)) % 2 == 1 ? 12 : 0;
          notes.push_back({barStart + s16 * step, 0.8 * step, static_cast<double>(c.root + 12 + c.tones[idx] + oct),
                           Inst::Arp, title ? 0.2f : 0.18f, -0.5f});
        }
      }
      // Pads: held chords (title) or off-beat stabs (stage).
      if (sec.pad) {
        for (size_t k = 0; k < c.tones.size() && k < 3; ++k) {
          const double midi = c.root + 12 + c.tones[k];
          if (title) {
            notes.push_back({barStart, kStepsPerBar * step * 0.95, midi, Inst::Pad, 0.16f, 0.55f});
          } else {
            for (int q = 0; q < 4; ++q)
              notes.push_back({barStart + (q * 4 + 2) * step, 1.2 * step, midi, Inst::Pad, 0.2f, 0.5f});
          }
        }
      }
      // Drums.
      const char* kick = title ? "x.....x.x......." : "x...x...x...x...";
      const char* snare = "....x.......x...";
      const char* hat = title ? "x.x.x.x.x.x.x.x." : "xxoxxxoxxxoxxxox";
      if (lastBar) {
        kick = title ? "x.....x.x......." : "x...x...x...x.x.";
        snare = title ? "....x.......x.xx" : "....x...x.xxxxxx";
      } else if (!title && b % 2 == 1) {
        kick = "x...x...x...x.x.";
      }
      for (int s16 = 0; s16 < kStepsPerBar; ++s16) {
        const double t = barStart + s16 * step;
        if (kick[s16] == 'x') notes.push_back({t, 0, 0, Inst::Kick, 0.9f, 0.0f});
        if (snare[s16] == 'x') {
          const bool fill = lastBar && s16 > 8;
          notes.push_back({t, 0, 0, Inst::Snare, fill ? 0.5f + 0.04f * (s16 - 8) : 0.7f, 0.05f});
        }
        if (hat[s16] == 'x') notes.push_back({t, 0, 0, Inst::HatClosed, (s16 % 4 == 2) ? 0.5f : 0.32f, 0.35f});
        if (hat[s16] == 'o') notes.push_back({t, 0, 0, Inst::HatOpen, 0.35f, 0.35f});
      }
      if (b == 0) notes.push_back({barStart, 0, 0, Inst::Crash, 0.45f, -0.2f});
    }
    barBase += nBars;
  }

  RenderNotes(mix, notes, true, seed);
  // Block any DC with a high-pass run twice around the loop: the first lap only settles the
  // filter, so the filtered loop still joins its end to its start.
  for (std::vector<float>* ch : {&mix.l, &mix.r}) {
    const double r = 1.0 - kTwoPi * 20.0 / kRate;
    double x1 = 0, y1 = 0;
    for (int lap = 0; lap < 2; ++lap) {
      for (float& x : *ch) {
        const double y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        if (lap == 1) x = static_cast<float>(y);
      }
    }
  }
  // A soft limiter on the bus, then a peak of -4 dBFS: the music sits under the effects and
  // voices that play over it.
  for (size_t i = 0; i < mix.l.size(); ++i) {
    mix.l[i] = std::tanh(mix.l[i] * 0.9f);
    mix.r[i] = std::tanh(mix.r[i] * 0.9f);
  }
  Normalize(mix, 0.63f);
  return mix;
}

}  // namespace

// Title: bright and bouncy in C major at 132 BPM (24 bars, about 44 seconds).
Stereo RenderTitleMusic() {
  Song song;
  song.bpm = 132;
  song.titleStyle = true;
  const std::string melodyA =
      "e5:2 g5:2 c6:3 g5:1 e5:2 g5:2 a5:2 g5:2 "
      "d5:2 g5:2 b5:3 a5:1 g5:4 r:2 d5:2 "
      "c5:2 e5:2 a5:3 g5:1 e5:2 a5:2 c6:2 b5:2 "
      "a5:6 g5:2 f5:4 r:4 "
      "e5:2 g5:2 c6:3 g5:1 e6:4 d6:2 c6:2 "
      "b5:2 a5:2 g5:2 d5:2 g5:4 a5:2 b5:2 "
      "c6:3 a5:1 f5:2 a5:2 c6:2 d6:2 c6:2 a5:2 "
      "b5:4 d6:4 g5:6 r:2";
  const std::string melodyB =
      "a5:4 c6:4 f6:4 e6:2 d6:2 "
      "d6:4 b5:2 g5:2 b5:2 d6:4 e6:2 "
      "e6:6 d6:2 b5:4 g5:4 "
      "a5:8 r:2 c6:2 b5:2 a5:2 "
      "f5:2 a5:2 d6:4 c6:2 a5:2 f5:2 a5:2 "
      "g5:2 b5:2 d6:4 f6:4 e6:2 d6:2 "
      "e6:4 c6:2 g5:2 e5:2 g5:2 c6:2 e6:2 "
      "d6:6 b5:2 g5:2 f5:2 d5:2 b4:2";
  const std::string chordsA = "C G Am F C G F G";
  const std::string chordsB = "F G Em Am Dm G C G7";
  song.sections = {
      {chordsA, melodyA, 0, false, false, true},
      {chordsB, melodyB, 0, true, true, true},
      {chordsA, melodyA, 0, true, true, false},
  };
  return Render(song, 0x7171E5u);
}

// Stage: driving A minor at 150 BPM (24 bars, about 38 seconds).
Stereo RenderStageMusic() {
  Song song;
  song.bpm = 150;
  song.titleStyle = false;
  const std::string melodyA =
      "a5:2 r:1 a5:1 c6:2 a5:2 e6:3 d6:1 c6:2 b5:2 "
      "c6:2 r:1 c6:1 a5:2 f5:2 a5:4 c6:2 a5:2 "
      "b5:2 r:1 b5:1 d6:2 b5:2 g6:3 f6:1 e6:2 d6:2 "
      "e6:6 d6:2 b5:4 g5:2 b5:2 "
      "a5:2 r:1 a5:1 c6:2 a5:2 e6:3 d6:1 c6:2 e6:2 "
      "f6:3 e6:1 d6:2 c6:2 d6:2 c6:2 a5:4 "
      "g5:2 b5:2 d6:2 g6:2 f6:2 e6:2 d6:2 b5:2 "
      "g#5:4 b5:4 e6:6 r:2";
  const std::string melodyB =
      "c6:4 a5:2 c6:2 f6:4 e6:2 c6:2 "
      "d6:4 b5:2 d6:2 g6:4 f6:2 d6:2 "
      "e6:3 d6:3 b5:2 g5:3 b5:3 e6:2 "
      "a6:8 g6:2 e6:2 c6:2 e6:2 "
      "f6:3 e6:3 c6:2 a5:3 c6:3 f6:2 "
      "g6:3 f6:3 d6:2 b5:3 d6:3 g6:2 "
      "g#6:4 e6:4 b5:4 g#5:4 "
      "e6:2 r:2 e6:2 r:2 e6:2 d6:2 c6:2 b5:2";
  const std::string melodyC =
      "d6:2 f6:2 a6:4 g6:2 f6:2 e6:2 d6:2 "
      "e6:2 g6:2 b6:4 a6:2 g6:2 e6:4 "
      "f6:4 c6:2 a5:2 c6:4 f6:4 "
      "g6:4 d6:2 b5:2 d6:2 g6:2 a6:2 b6:2 "
      "a6:6 f6:2 d6:4 a5:4 "
      "b6:6 g6:2 e6:4 b5:4 "
      "c7:4 a6:4 f6:4 c6:4 "
      "b6:4 g#6:4 e6:2 d6:2 c6:2 b5:2";
  song.sections = {
      {"Am F G Em Am F G E", melodyA, -12, false, true, false},
      {"F G Em Am F G E E", melodyB, -12, true, true, false},
      {"Dm Em F G Dm Em F E", melodyC, -12, false, false, true},
  };
  return Render(song, 0x5A6E01u);
}

}  // namespace content::snd
