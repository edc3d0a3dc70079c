// vzcontent <gameDir>: writes every generated picture and sound of the game into a game folder.
#include <cstdio>
#include <string>

#include "generators.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vzcontent GAMEDIR\n");
    return 2;
  }
  const std::string gameDir = argv[1];
  // Run every generator even after one fails, so a single run reports every failure.
  bool ok = true;
  ok = content::GenerateStagePictures(gameDir) && ok;
  ok = content::GenerateScreenPictures(gameDir) && ok;
  ok = content::GenerateSounds(gameDir) && ok;
  if (!ok) {
    std::fprintf(stderr, "vzcontent: some content could not be made in %s\n", gameDir.c_str());
    return 1;
  }
  return 0;
}
