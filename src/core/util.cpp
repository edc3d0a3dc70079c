/*
 * Geometry, text and small game helpers. Segment and rectangle tests build on Ccw, which gives the
 * turn of three integer points. Quad tests turn four D3DVECTOR corners into GDI polygon regions
 * through CreateQuadRegion, using only x and y truncated to integers; RectToQuad gives corners in
 * the order those regions expect. RandomChance reseeds the C generator on every call, and
 * GetScreenSide keeps its last answer in a static between calls.
 */
#include "core/util.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/debug.h"

// --- Intersection tests ------------------------------------------------------------------------

int Ccw(const POINT* p0, const POINT* p1, const POINT* p2) {
  // 64-bit products: coordinates of any size give the true turn instead of an overflowed one.
  const int64_t dx1 = static_cast<int64_t>(p1->x) - p0->x;
  const int64_t dy1 = static_cast<int64_t>(p1->y) - p0->y;
  const int64_t dx2 = static_cast<int64_t>(p2->x) - p0->x;
  const int64_t dy2 = static_cast<int64_t>(p2->y) - p0->y;
  // The sign of the 64-bit cross product decides the turn: p0=(0,0), p1=(1,0), p2=(0,1) gives 1*1
  // > 0*0, so 1.
  if (dx1 * dy2 > dy1 * dx2) return 1;
  if (dx1 * dy2 < dy1 * dx2) return -1;
  // Collinear: behind p0, beyond p1, or between p0 and p1.
  if (dx1 * dx2 < 0 || dy1 * dy2 < 0) return -1;
  // p2 farther from p0 than p1 lies beyond p1 and gives 1. p2 between p0 and p1, on p1, or on p0
  // gives 0. For p0=(0,0), p1=(2,0): p2=(3,0) gives 4 < 9, so 1; p2=(1,0) gives 0.
  if (dx1 * dx1 + dy1 * dy1 < dx2 * dx2 + dy2 * dy2) return 1;
  return 0;
}

BOOL SegmentsIntersect(const POINT* p1, const POINT* p2, const POINT* p3, const POINT* p4) {
  // Each segment's ends must lie on opposite sides of, or on, the other's line. A product of 0
  // means an end touches, so segments that only touch count as intersecting.
  return Ccw(p1, p2, p3) * Ccw(p1, p2, p4) <= 0 && Ccw(p3, p4, p1) * Ccw(p3, p4, p2) <= 0;
}

BOOL SegmentIntersectsRect(const POINT* a, const POINT* b, const RECT* r) {
  // PtInRect leaves out the right and bottom edges, so an end lying on those edges is caught only
  // by the edge tests below.
  if (PtInRect(r, *a) || PtInRect(r, *b)) return TRUE;
  const POINT topLeft = {r->left, r->top};
  const POINT topRight = {r->right, r->top};
  const POINT bottomRight = {r->right, r->bottom};
  const POINT bottomLeft = {r->left, r->bottom};
  // A segment that crosses the boundary with both ends outside crosses one of these three edges,
  // so the left edge needs no test.
  if (SegmentsIntersect(a, b, &topLeft, &topRight)) return TRUE;
  if (SegmentsIntersect(a, b, &topRight, &bottomRight)) return TRUE;
  if (SegmentsIntersect(a, b, &bottomRight, &bottomLeft)) return TRUE;
  return FALSE;
}

BOOL RectsOverlap(const RECT* a, const RECT* b) {
  // Strict comparisons: rectangles that only share an edge do not overlap.
  return a->left < b->right && b->left < a->right && a->top < b->bottom && b->top < a->bottom;
}

float ShiftSpanInto(float low, float high, float min, float max, float step) {
  // A zero, negative or NaN step becomes 1.
  if (!(step > 0.0f)) step = 1.0f;
  // Returns the shift, a whole number of steps, that moves [low, high] into [min, max]. When low
  // is below min or the span is wider than the range, low is moved up to min or just past it. For
  // low=-3, min=0, step=2, ceil(1.5)*2 gives 4. For high=13, max=10, step=2, the shift is -4.
  if (low < min || high - low > max - min) return std::ceil((min - low) / step) * step;
  if (high > max) return -std::ceil((high - max) / step) * step;
  return 0.0f;
}

// --- Text ----------------------------------------------------------------------------------------

int HexDigitValue(char c) {
  static const char kDigits[] = "0123456789abcdef";
  unsigned char lower = static_cast<unsigned char>(c);
  // Only ASCII letters are lowered. A letter past 'f' or any other byte gives -1, so 'F' gives 15
  // and 'g' gives -1.
  if (lower >= 'A' && lower <= 'Z') lower = static_cast<unsigned char>(lower - 'A' + 'a');
  for (int i = 0; i < 16; ++i)
    if (kDigits[i] == static_cast<char>(lower)) return i;
  return -1;
}

std::string GetLastTwoChars(const std::string& s) {
  // Texts shorter than two characters give an empty string.
  if (s.size() < 2) return std::string();
  return s.substr(s.size() - 2);
}

WORD CountBits(DWORD value) {
  WORD count = 0;
  while (value) {
    // Clearing the lowest set bit on each pass makes the loop run once per set bit: 0b1011 takes
    // three passes.
    value &= value - 1;
    ++count;
  }
  return count;
}

HFONT CreateTextFont(HDC dc, const char* face, int height, int escapement) {
  // Width 0 lets GDI choose the width for the height.
  return CreateFontA(height, 0, escapement, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                     FIXED_PITCH | FF_MODERN, face);
}

FILE* OpenFileLogged(const char* name, const char* mode) {
  const char* shown = name ? name : "(null)";
  // The attempt is logged before opening and again on failure. A null name or mode gives null
  // without calling fopen.
  WriteLog("%s 読み込み : %d %s\n", shown, __LINE__, __FILE__);
  FILE* f = (name && mode) ? std::fopen(name, mode) : nullptr;
  if (!f) WriteLog("%s 失敗 : %d %s\n", shown, __LINE__, __FILE__);
  return f;
}

int DrawDebugText(HDC dc, int x, int y, const char* text, int length, int height) {
  HFONT font = CreateTextFont(dc, "ＭＳ ゴシック", height, 0);
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextColor(dc, 0xFF00FF);
  HGDIOBJ old = SelectObject(dc, font);
  if (text) {
    // Never hand out more characters than the text holds.
    const size_t available = std::strlen(text);
    // A negative length draws nothing, and a length past the text is cut to strlen.
    if (length < 0) length = 0;
    if (static_cast<size_t>(length) > available) length = static_cast<int>(available);
    TextOutA(dc, x, y, text, length);
  }
  // The previous font is selected back before the new one is deleted, so the DC never keeps a
  // deleted font.
  if (old) SelectObject(dc, old);
  DeleteObject(font);
  return 1;
}

BOOL RandomChance(int percent) {
  srand(static_cast<unsigned int>(std::time(nullptr)));
  // At 100 or more the answer is always TRUE. Otherwise rand() % 100 lies in 0..99, so percent 30
  // is TRUE for 30 of the 100 values, and 0 or less is never TRUE.
  if (percent >= 100) return TRUE;
  return rand() % 100 < percent;
}

BOOL RandomChanceF(float percent) {
  srand(static_cast<unsigned int>(std::time(nullptr)));
  if (percent >= 100.0f) return TRUE;
  // A fractional percent counts whole values below it: 12.5 is TRUE for 0..12, which is 13 values.
  return static_cast<float>(rand() % 100) < percent;
}

int GetScreenSide(int x) {
  static int s_nSide = 1;
  // Hysteresis around x=320. The side changes only past 100 on either side and starts at 1. For
  // example, x=200 gives 1, x=400 keeps the last side, and x=421 gives 0.
  const int offset = x - 320;
  if (offset < -100)
    s_nSide = 1;
  else if (offset > 100)
    s_nSide = 0;
  return s_nSide;
}

// --- Pairs ---------------------------------------------------------------------------------------

BOOL ContainsPair(const PairMap& pairs, int key, int value) {
  const PairMap::const_iterator it = pairs.find(key);
  return it != pairs.end() && it->second.count(value) != 0;
}

BOOL GetPairBounds(const PairMap& pairs, RECT* out, const RECT* initial) {
  if (!out) return FALSE;
  // An empty map gives the all-zero rectangle even when an initial rectangle is given.
  if (pairs.empty()) {
    SetRect(out, 0, 0, 0, 0);
    return TRUE;
  }
  // Without an initial rectangle the bounds start at the first key and the first value, so
  // they hold exactly the pairs.
  bool haveX = false;
  bool haveY = false;
  if (initial) {
    *out = *initial;
    haveX = haveY = true;
  } else {
    SetRect(out, 0, 0, 0, 0);
  }
  for (const PairMap::value_type& entry : pairs) {
    const int key = entry.first;
    if (!haveX) {
      out->left = out->right = key;
      haveX = true;
    }
    if (key < out->left) out->left = key;
    // With >=, right and bottom hold the largest key and value themselves, not one past them. Keys
    // 3 and 7 with values 1 and 5 give (3, 1, 7, 5). An initial rectangle can only grow.
    if (key >= out->right) out->right = key;
    for (int value : entry.second) {
      if (!haveY) {
        out->top = out->bottom = value;
        haveY = true;
      }
      if (value < out->top) out->top = value;
      if (value >= out->bottom) out->bottom = value;
    }
  }
  return TRUE;
}

std::pair<int, int> SplitDigitPair(std::string digits, int n) {
  // A count of zero or less gives (0, 0).
  if (n <= 0) return std::make_pair(0, 0);
  const size_t half = static_cast<size_t>(n);
  // The text is padded on the left with zeros to 2n digits. The first n and last n digits are then
  // read, so "123" with n=2 becomes "0123", giving (1, 23). A longer text drops its middle:
  // "12345" gives (12, 45).
  if (digits.size() < 2 * half) digits.insert(0, 2 * half - digits.size(), '0');
  const std::string upper = digits.substr(0, half);
  const std::string lower = digits.substr(digits.size() - half);
  return std::make_pair(std::atoi(upper.c_str()), std::atoi(lower.c_str()));
}

namespace {

bool IsCommentLine(const char* line) {
  // Short-circuiting reads line[1] only when line[0] matched, so an empty line is never read past
  // its 0.
  return (line[0] == '/' && line[1] == '/') || (line[0] == '#' && line[1] == '#');
}

bool IsTokenSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')';
}

}  // namespace

BOOL ReadTokenLine(FILE* f, char* buffer, int size, std::string* tokens, int expected) {
  if (!buffer || size <= 0) return FALSE;
  buffer[size - 1] = '\0';  // the line handed in always ends inside the buffer
  // The buffer already holds a line. Each comment line is replaced by the next line of f until a
  // non-comment line arrives.
  while (IsCommentLine(buffer)) {
    // A comment as the last line of the file leaves nothing to read.
    if (!f || size < 2 || !std::fgets(buffer, size, f)) return FALSE;
  }
  int count = 0;
  const char* p = buffer;
  const char* end = buffer + std::strlen(buffer);
  while (p < end) {
    while (p < end && IsTokenSeparator(*p)) ++p;
    if (p == end) break;
    const char* start = p;
    while (p < end && !IsTokenSeparator(*p)) ++p;
    // Tokens past the expected count are only counted: the array holds `expected` strings.
    if (tokens && count < expected) tokens[count].assign(start, p);
    ++count;
  }
  // Parentheses separate tokens like white space, so "SET (10 20)" with expected 3 gives "SET",
  // "10" and "20" and TRUE. A blank line is also TRUE.
  return count == 0 || count == expected;
}

char* CopyStringToBuffer(char* dest, size_t size, const std::string& src) {
  if (!dest) return nullptr;
  if (size == 0) return dest;
  // snprintf cuts the text to size - 1 bytes and always writes the terminating 0.
  std::snprintf(dest, size, "%s", src.c_str());
  return dest;
}

// --- 3D helpers ----------------------------------------------------------------------------------

namespace {

// Rounded values of pi/2, pi and pi/4. Angles built from them differ slightly from exact ones.
const float kHalfPi = 1.57f;
const float kPi = 3.14f;
const float kQuarterPi = 0.785f;

// Float to integer by truncation, kept inside a range every region can take.
LONG TruncateCoordinate(float v) {
  // Values are clamped to plus or minus 2^30, and NaN becomes 0.
  const float limit = 1073741824.0f;  // 2^30
  if (!(v == v)) return 0;           // NaN
  if (v >= limit) return static_cast<LONG>(limit);
  if (v <= -limit) return -static_cast<LONG>(limit);
  return static_cast<LONG>(v);
}

HRGN CreateQuadRegion(const D3DVECTOR q[4]) {
  POINT points[4];
  for (int i = 0; i < 4; ++i) {
    points[i].x = TruncateCoordinate(q[i].x);
    points[i].y = TruncateCoordinate(q[i].y);
  }
  return CreatePolygonRgn(points, 4, WINDING);
}

}  // namespace

D3DVECTOR SphericalToCartesian(float r, float theta, float phi) {
  // Theta is measured from the +y axis and phi turns from +x toward -z: r=1, theta=kHalfPi, phi=0
  // gives (1, 0, 0).
  const float elevation = kHalfPi - theta;
  D3DVECTOR v;
  v.x = r * std::cos(elevation) * std::cos(phi);
  v.y = r * std::sin(elevation);
  v.z = -r * std::cos(elevation) * std::sin(phi);
  return v;
}

double Distance3(const D3DVECTOR* a, const D3DVECTOR* b) {
  const double dx = static_cast<double>(a->x) - b->x;
  const double dy = static_cast<double>(a->y) - b->y;
  const double dz = static_cast<double>(a->z) - b->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void CartesianToSpherical(float x, float y, float z, double* r, double* theta, double* phi) {
  const double dx = x, dy = y, dz = z;
  const double horizontal = std::sqrt(dx * dx + dz * dz);
  // atan2(0, 0) is avoided, so the zero vector gives r 0, theta kHalfPi and phi 0.
  const double elevation = (dy == 0.0 && horizontal == 0.0) ? 0.0 : std::atan2(dy, horizontal);
  if (r) *r = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (theta) *theta = static_cast<double>(kHalfPi) - elevation;
  if (phi) *phi = (dx == 0.0 && dz == 0.0) ? 0.0 : std::atan2(-dz, dx);
}

double DirectionAngle(int index) {
  // Index 0 gives -3.14, 4 gives 0, and 8 gives 3.14, in steps of 0.785.
  return index * static_cast<double>(kQuarterPi) - static_cast<double>(kPi);
}

BOOL PointInRectF(const RECT* r, const float point[2]) {
  // All four edges count as inside, unlike PtInRect.
  return r->left <= point[0] && point[0] <= r->right && r->top <= point[1] &&
         point[1] <= r->bottom;
}

BOOL QuadsOverlap(const D3DVECTOR a[4], const D3DVECTOR b[4]) {
  HRGN regionA = CreateQuadRegion(a);
  HRGN regionB = CreateQuadRegion(b);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  int kind = ERROR;
  if (regionA && regionB && both) kind = CombineRgn(both, regionA, regionB, RGN_AND);
  if (both) DeleteObject(both);
  if (regionB) DeleteObject(regionB);
  if (regionA) DeleteObject(regionA);
  // A NULLREGION result (disjoint quads) or ERROR (a region that could not be made) gives FALSE.
  // Every region made is deleted first on each path.
  return kind == SIMPLEREGION || kind == COMPLEXREGION;
}

BOOL PointInQuad(const D3DVECTOR q[4], const float point[2]) {
  HRGN region = CreateQuadRegion(q);
  if (!region) return FALSE;
  // The point is truncated toward zero like the corners.
  const BOOL inside = PtInRegion(region, TruncateCoordinate(point[0]), TruncateCoordinate(point[1]));
  DeleteObject(region);
  return inside ? TRUE : FALSE;
}

void RectToQuad(const RECT* r, D3DVECTOR quad[4]) {
  const float left = static_cast<float>(r->left), top = static_cast<float>(r->top);
  const float right = static_cast<float>(r->right), bottom = static_cast<float>(r->bottom);
  // The corners run top-left, top-right, bottom-right, bottom-left, all with z 0.
  quad[0].x = left;  quad[0].y = top;    quad[0].z = 0.0f;
  quad[1].x = right; quad[1].y = top;    quad[1].z = 0.0f;
  quad[2].x = right; quad[2].y = bottom; quad[2].z = 0.0f;
  quad[3].x = left;  quad[3].y = bottom; quad[3].z = 0.0f;
}
