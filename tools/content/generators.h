// The content generator: draws every picture and synthesizes every sound the game reads, the
// same bytes on every run, into a game folder given by its path.
#pragma once

#include <string>

namespace content {

// Each writes its files below 'gameDir' (folders as the game names them: "Stage", "Title", ...)
// and answers false, after printing what failed to standard error, when a file cannot be made.
bool GenerateStagePictures(const std::string& gameDir);   // sheets, sprites, banners, effects
bool GenerateScreenPictures(const std::string& gameDir);  // caution, logo, title, ending, ...
bool GenerateSounds(const std::string& gameDir);          // the sound effects and the music

}  // namespace content
