// Small stateless helpers: 2D intersection tests for the collisions, text helpers for the
// readers, a bit counter and a font factory for the surface helpers, and further text, random
// and geometry helpers of the utility set.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "direct3d.h"
#include "gdi.h"
#include "win32.h"

// --- Intersection tests ------------------------------------------------------------------------

// TRUE when a or b lies in r, or the segment a-b meets r's top, right or bottom edge.
BOOL SegmentIntersectsRect(const POINT* a, const POINT* b, const RECT* r);
// TRUE when the segments p1-p2 and p3-p4 meet (touching counts).
BOOL SegmentsIntersect(const POINT* p1, const POINT* p2, const POINT* p3, const POINT* p4);
// Turn direction of p0 -> p1 -> p2: 1 counter-clockwise (in x-right, y-up terms), -1 clockwise;
// for collinear points -1 when p0 lies between p1 and p2, 1 when p2 lies beyond p1, 0 otherwise.
int Ccw(const POINT* p0, const POINT* p1, const POINT* p2);
// TRUE when the rectangles share area (touching edges do not overlap).
BOOL RectsOverlap(const RECT* a, const RECT* b);
// How far a span [low, high] must move, in whole steps, to lie within [min, max]: 0 when it does
// already; a span longer than the range is moved so that its low end is on min.
float ShiftSpanInto(float low, float high, float min, float max, float step);

// --- Text ----------------------------------------------------------------------------------------

// 0 to 15 for a hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);
// The last two characters of s; empty when s is shorter.
std::string GetLastTwoChars(const std::string& s);
// Number of set bits.
WORD CountBits(DWORD value);
// A fixed-pitch Shift-JIS font of the height (the DC is not used).
HFONT CreateTextFont(HDC dc, const char* face, int height, int escapement);

// fopen with an entry in the open log ("OpenLog.txt") before and, on failure, after.
FILE* OpenFileLogged(const char* name, const char* mode);
// Writes the text in magenta on black at (x, y) with a gothic font of the height; returns 1.
int DrawDebugText(HDC dc, int x, int y, const char* text, int length, int height);
// TRUE with the given chance in percent; reseeds rand from the time in seconds on every call.
BOOL RandomChance(int percent);
BOOL RandomChanceF(float percent);
// Which half of the 640-pixel screen x is in, with a dead band of 100 pixels either side of the
// centre: 1 left, 0 right; inside the band the last answer stands (1 at the start).
int GetScreenSide(int x);

// --- Pairs of ints kept as a map from x to the set of its y values -------------------------------

typedef std::map<int, std::set<int> > PairMap;

BOOL ContainsPair(const PairMap& pairs, int key, int value);
// The bounds of all pairs (keys as x, values as y), grown from initial when it is given.
BOOL GetPairBounds(const PairMap& pairs, RECT* out, const RECT* initial);
// Pads digits with '0' on the left to 2n characters and reads the upper and lower n as numbers.
std::pair<int, int> SplitDigitPair(std::string digits, int n);

// The buffer holds the current line on entry. Comment lines ("//", "##") are skipped by reading
// the next line into the buffer; FALSE when the file ends before a line that is not a comment.
// The line is split at blanks, tabs, line ends and parentheses into tokens[0], tokens[1], ...;
// at most `expected` tokens are stored (the array holds that many). TRUE when the line holds no
// token or exactly `expected` tokens.
BOOL ReadTokenLine(FILE* f, char* buffer, int size, std::string* tokens, int expected);
// Copies src into dest (at most size - 1 characters, always terminated); null for a null dest.
char* CopyStringToBuffer(char* dest, size_t size, const std::string& src);

// --- 3D helpers ----------------------------------------------------------------------------------

D3DVECTOR SphericalToCartesian(float r, float theta, float phi);
double Distance3(const D3DVECTOR* a, const D3DVECTOR* b);
void CartesianToSpherical(float x, float y, float z, double* r, double* theta, double* phi);
// Eight directions a quarter of 3.14 apart, index 0 at -3.14.
double DirectionAngle(int index);
// Edges inclusive.
BOOL PointInRectF(const RECT* r, const float point[2]);
// TRUE when the quads (x and y of their corners, cut to integers) share pixels.
BOOL QuadsOverlap(const D3DVECTOR a[4], const D3DVECTOR b[4]);
BOOL PointInQuad(const D3DVECTOR q[4], const float point[2]);
void RectToQuad(const RECT* r, D3DVECTOR quad[4]);
