// The screen pictures (caution, logo, title, clear, ending, map, wallpapers, stage backgrounds):
// the pieces shared by the files that draw them.
#pragma once

#include <string>

#include "canvas.h"

namespace content {
namespace screens {

// Colours of one of the two heroines, used on the title and the clear pictures.
struct GirlLook {
  Rgb hair, hairDark, hairLight;
  Rgb outfit, outfitDark, trim;
  Rgb eyes;
  Rgb ribbon;
  bool ponytail;  // ponytail (player 1) or long straight hair (player 2)
};
GirlLook GirlOne();
GirlLook GirlTwo();

// A stylised upper-body figure: 'cx' the centre of the face, 'top' the top of the hair, 'unit'
// the head radius in pixels. 'wave' raises the right arm (as seen), 'facing' -1 turns the face
// a little to the left of the picture, +1 to the right.
void DrawGirlBust(Canvas& c, float cx, float top, float unit, const GirlLook& look, bool wave,
                  int facing);

// Writes 'c' as "<gameDir>/<relPath>" ('\' in relPath become folder separators).
bool WritePicture(const Canvas& c, const std::string& gameDir, const std::string& relPath);
// Writes 'c' as a baseline JPEG of the given quality.
bool WriteJpeg(const Canvas& c, const std::string& path, int quality);

// The ten stage backgrounds ("Stage\Back01.bmp" .. "Stage\Back10.bmp", 640x384).
bool MakeStageBacks(const std::string& gameDir);
// The background of one stage (1..10), also used behind the clear pictures.
Canvas DrawStageBack(int stage, int width, int height);
// The three ending wallpapers (JPEG) in "<gameDir>/Ending".
bool MakeWallpapers(const std::string& gameDir);

}  // namespace screens
}  // namespace content
