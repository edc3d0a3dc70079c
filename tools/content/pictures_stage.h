// The stage pictures: sheets, sprites, cockpit parts, banners and effects under "Stage".
//
// Conventions the data files rely on:
//  - ball.bmp: 3 x 3 cells of 160 x 160; NUMBER n (1..9) picks cell n-1 in reading order.
//    Colours by NUMBER: 1 red, 2 blue, 3 green, 4 yellow, 5 purple, 6 orange, 7 pink, 8 cyan,
//    9 silver.
//  - BgWall.bmp: 16 x 10 tiles of 16 px. The tile column is the block's open-sides value
//    (bit 0 right, bit 1 left, bit 2 below, bit 3 above: a set bit draws the bevelled edge on that
//    side, a clear bit lets the tile run on seamlessly into its neighbour), written as one hex
//    digit in INDEX. The tile row (SEGMENT) is the colour class of the layout code:
//    0 steel, 1 red brick, 2 green glass, 3 yellow crystal, 4 stone, 5..7 red, green and
//    yellow tiles; rows 8 and 9 the frame (steel, and steel with a rivet band), same column rule.
//  - item.bmp: 4 x 3 cells of 32 px as the icon sheet composer reads them:
//    row 0: double wire cockpit icon 1P, 2P, double wire item, its blink frame;
//    row 1: landed burger, its blink frame, burger, shield;
//    row 2: speed-up cockpit icon 1P, 2P, speed-up item, its blink frame.
#pragma once

#include <string>

#include "canvas.h"

namespace content {
namespace stage {

// Writes 'c' as "<gameDir>/Stage/<name>"; keyed canvases get their near-key colours cleared.
bool Save(const Canvas& c, const std::string& gameDir, const std::string& name);

// Arcade lettering: a gradient fill, a dark outline and a light rim, centred on (cx, cy), at the
// largest size up to 'maxSize' whose inked width fits 'maxWidth'.
struct Lettering {
  Rgb top = Hex(0xFFF6A0), mid = Hex(0xFFC020), bottom = Hex(0xE04010);
  Rgb outline = Hex(0x301040);
  Rgb rim = kWhite;
  int outlineWidth = 4;
  int rimWidth = 2;
  const char* font = nullptr;  // defaults to the bold sans
};
void Letter(Canvas& c, const std::string& text, float cx, float cy, int maxSize, int maxWidth,
            const Lettering& style);

// The player characters (player 0 and 1).
bool MakePlayerSheets(const std::string& gameDir);
bool MakeClearGirls(const std::string& gameDir);

// Cockpit strip, panels, digits, logos and banners.
bool MakeCockpit(const std::string& gameDir);
bool MakeDigits(const std::string& gameDir);
bool MakeLogos(const std::string& gameDir);
bool MakeBanners(const std::string& gameDir);

// Balls, items, wires, walls, gates and effects.
bool MakeBalls(const std::string& gameDir);
bool MakeItems(const std::string& gameDir);
bool MakeWires(const std::string& gameDir);
bool MakeWall(const std::string& gameDir);
bool MakeGates(const std::string& gameDir);
bool MakeEffects(const std::string& gameDir);

}  // namespace stage
}  // namespace content
