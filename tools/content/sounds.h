// Sound generation settings that callers other than the content build may change.
#pragma once

#include <string>

namespace content::sounds {

// The speech synthesizer used for the voices (default "/usr/bin/espeak-ng"). When it cannot be
// run, the voices fall back to a built-in formant voice, so content generation never fails.
void SetSpeechProgram(const std::string& path);

}  // namespace content::sounds
