// Reader of text X files behind the DirectX file interfaces of dxfile.h.
//
// The file is cut into tokens first; templates are parsed into member lists, and each data object
// is read member by member as its template says, packing the values into the object's data
// block. Separators (',' and ';') between values are optional: the template alone decides which
// value comes next, so exporters that write ";;" or ";," where others write ";" all read the same.
#include "dxfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Interface and template GUIDs
// ---------------------------------------------------------------------------------------------
const IID IID_IDirectXFile = {0x7a5c1e01, 0x3b42, 0x4d6e, {0x9a, 0x10, 0x56, 0x5a, 0x32, 0x00, 0x60, 0x01}};
const IID IID_IDirectXFileEnumObject = {0x7a5c1e02, 0x3b42, 0x4d6e, {0x9a, 0x10, 0x56, 0x5a, 0x32, 0x00, 0x60, 0x01}};
const IID IID_IDirectXFileObject = {0x7a5c1e03, 0x3b42, 0x4d6e, {0x9a, 0x10, 0x56, 0x5a, 0x32, 0x00, 0x60, 0x01}};
const IID IID_IDirectXFileData = {0x7a5c1e04, 0x3b42, 0x4d6e, {0x9a, 0x10, 0x56, 0x5a, 0x32, 0x00, 0x60, 0x01}};
const IID IID_IDirectXFileDataReference = {0x7a5c1e05, 0x3b42, 0x4d6e, {0x9a, 0x10, 0x56, 0x5a, 0x32, 0x00, 0x60, 0x01}};

// Builds a GUID constant from its three numeric fields and eight Data4 bytes. VZ_RM_GUID_A and
// VZ_RM_GUID_B below fix every part but the leading field or two, so each TID_ line supplies only
// what differs within its group.
#define VZ_RM_GUID(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  const GUID name = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}
#define VZ_RM_GUID_A(name, d1) VZ_RM_GUID(name, d1, 0x62DA, 0x11CF, 0xAB, 0x39, 0x00, 0x20, 0xAF, 0x71, 0xE4, 0x33)
#define VZ_RM_GUID_B(name, d1, d2) VZ_RM_GUID(name, d1, d2, 0x11CF, 0x8F, 0x52, 0x00, 0x40, 0x33, 0x35, 0x94, 0xA3)
// Each TID_ value equals the GUID written in the like-named template of D3DRM_XTEMPLATES. The
// pointer GetType returns for an object of such a template therefore compares equal to the
// matching constant.
VZ_RM_GUID_A(TID_D3DRMHeader, 0x3D82AB43);
VZ_RM_GUID_A(TID_D3DRMMesh, 0x3D82AB44);
VZ_RM_GUID_A(TID_D3DRMFrame, 0x3D82AB46);
VZ_RM_GUID_A(TID_D3DRMMaterial, 0x3D82AB4D);
VZ_RM_GUID_A(TID_D3DRMAnimation, 0x3D82AB4F);
VZ_RM_GUID_A(TID_D3DRMAnimationSet, 0x3D82AB50);
VZ_RM_GUID_A(TID_D3DRMVector, 0x3D82AB5E);
VZ_RM_GUID_A(TID_D3DRMMeshFace, 0x3D82AB5F);
VZ_RM_GUID_B(TID_D3DRMMeshTextureCoords, 0xF6F23F40, 0x7686);
VZ_RM_GUID_B(TID_D3DRMFrameTransformMatrix, 0xF6F23F41, 0x7686);
VZ_RM_GUID_B(TID_D3DRMMeshMaterialList, 0xF6F23F42, 0x7686);
VZ_RM_GUID_B(TID_D3DRMMeshNormals, 0xF6F23F43, 0x7686);
VZ_RM_GUID_B(TID_D3DRMCoords2d, 0xF6F23F44, 0x7686);
VZ_RM_GUID_B(TID_D3DRMMatrix4x4, 0xF6F23F45, 0x7686);
VZ_RM_GUID_B(TID_D3DRMColorRGBA, 0x35FF44E0, 0x6C7C);
VZ_RM_GUID_B(TID_D3DRMColorRGB, 0xD3E16E81, 0x7835);
VZ_RM_GUID_B(TID_D3DRMIndexedColor, 0x1630B820, 0x7842);
VZ_RM_GUID_B(TID_D3DRMMeshVertexColors, 0x1630B821, 0x7842);
VZ_RM_GUID_B(TID_D3DRMTextureFilename, 0xA42790E1, 0x7810);
VZ_RM_GUID_B(TID_D3DRMMaterialWrap, 0x4885AE60, 0x78E8);
VZ_RM_GUID_B(TID_D3DRMBoolean, 0x4885AE61, 0x78E8);
VZ_RM_GUID_B(TID_D3DRMMeshFaceWraps, 0x4885AE62, 0x78E8);
VZ_RM_GUID_B(TID_D3DRMBoolean2d, 0x4885AE63, 0x78E8);
VZ_RM_GUID_B(TID_D3DRMFloatKeys, 0x10DD46A9, 0x775B);
VZ_RM_GUID_B(TID_D3DRMAnimationKey, 0x10DD46A8, 0x775B);
VZ_RM_GUID_B(TID_D3DRMTimedFloatKeys, 0xF406B180, 0x7B3B);
VZ_RM_GUID_B(TID_D3DRMAnimationOptions, 0xE2BF56C0, 0x840F);

// Template text in the format the parser reads, header included, so it passes the 16-byte header
// check and holds only templates, as RegisterTemplates requires. Frame and Animation have a
// restriction and no members, so their minTokens is zero. They can serve as object types but never
// as member types.
const char D3DRM_XTEMPLATES[] =
    "xof 0302txt 0032\n"
    "template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }\n"
    "template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }\n"
    "template Coords2d { <F6F23F44-7686-11cf-8F52-0040333594A3> FLOAT u; FLOAT v; }\n"
    "template Matrix4x4 { <F6F23F45-7686-11cf-8F52-0040333594A3> array FLOAT matrix[16]; }\n"
    "template ColorRGBA { <35FF44E0-6C7C-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }\n"
    "template ColorRGB { <D3E16E81-7835-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }\n"
    "template IndexedColor { <1630B820-7842-11cf-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }\n"
    "template Boolean { <4885AE61-78E8-11cf-8F52-0040333594A3> WORD truefalse; }\n"
    "template Boolean2d { <4885AE63-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }\n"
    "template MaterialWrap { <4885AE60-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }\n"
    "template TextureFilename { <A42790E1-7810-11cf-8F52-0040333594A3> STRING filename; }\n"
    "template Material { <3D82AB4D-62DA-11cf-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT power;\n"
    "  ColorRGB specularColor; ColorRGB emissiveColor; [...] }\n"
    "template MeshFace { <3D82AB5F-62DA-11cf-AB39-0020AF71E433> DWORD nFaceVertexIndices;\n"
    "  array DWORD faceVertexIndices[nFaceVertexIndices]; }\n"
    "template MeshFaceWraps { <4885AE62-78E8-11cf-8F52-0040333594A3> DWORD nFaceWrapValues;\n"
    "  array Boolean2d faceWrapValues[nFaceWrapValues]; }\n"
    "template MeshTextureCoords { <F6F23F40-7686-11cf-8F52-0040333594A3> DWORD nTextureCoords;\n"
    "  array Coords2d textureCoords[nTextureCoords]; }\n"
    "template MeshMaterialList { <F6F23F42-7686-11cf-8F52-0040333594A3> DWORD nMaterials; DWORD nFaceIndexes;\n"
    "  array DWORD faceIndexes[nFaceIndexes]; [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>] }\n"
    "template MeshNormals { <F6F23F43-7686-11cf-8F52-0040333594A3> DWORD nNormals; array Vector normals[nNormals];\n"
    "  DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }\n"
    "template MeshVertexColors { <1630B821-7842-11cf-8F52-0040333594A3> DWORD nVertexColors;\n"
    "  array IndexedColor vertexColors[nVertexColors]; }\n"
    "template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices];\n"
    "  DWORD nFaces; array MeshFace faces[nFaces]; [...] }\n"
    "template FrameTransformMatrix { <F6F23F41-7686-11cf-8F52-0040333594A3> Matrix4x4 frameMatrix; }\n"
    "template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }\n"
    "template FloatKeys { <10DD46A9-775B-11cf-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }\n"
    "template TimedFloatKeys { <F406B180-7B3B-11cf-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }\n"
    "template AnimationKey { <10DD46A8-775B-11cf-8F52-0040333594A3> DWORD keyType; DWORD nKeys;\n"
    "  array TimedFloatKeys keys[nKeys]; }\n"
    "template AnimationOptions { <E2BF56C0-840F-11cf-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }\n"
    "template Animation { <3D82AB4F-62DA-11cf-AB39-0020AF71E433> [...] }\n"
    "template AnimationSet { <3D82AB50-62DA-11cf-AB39-0020AF71E433> [Animation <3D82AB4F-62DA-11cf-AB39-0020AF71E433>] }\n";
// Length of the text without the terminating NUL that sizeof counts.
const DWORD D3DRM_XTEMPLATE_BYTES = sizeof(D3DRM_XTEMPLATES) - 1;

namespace {

// ---------------------------------------------------------------------------------------------
// Errors and object counting
// ---------------------------------------------------------------------------------------------
thread_local char g_lastError[256] = "";
// Counts live ComObject instances across all threads: each constructor adds one and each
// destructor takes one away. The value returns to its earlier level only once every handed-out
// object has been released.
std::atomic<LONG> g_liveObjects{0};

void SetLastErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into the calling thread's g_lastError. vsnprintf cuts messages at 255 characters and
// always terminates, so a long file name passed to the format cannot run past the buffer.
void SetLastErrorText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_lastError, sizeof g_lastError, format, args);
  va_end(args);
}

// Base of every object: the reference count and the live-object count.
template <class Interface>
class ComObject : public Interface {
 public:
  ComObject() { ++g_liveObjects; }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  ULONG AddRef() override { return ++m_refs; }
  // Deletes the object when the count reaches zero and returns the decremented value from the
  // local, since the object may already be gone by then.
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Protected, so only Release ends an object's life; code outside the class cannot delete one or
  // create one on the stack.
  ~ComObject() override { --g_liveObjects; }

 private:
  // Starts at one, so a new object already belongs to whoever created it. The factories below
  // return fresh objects without calling AddRef, and the caller's single Release destroys them.
  std::atomic<ULONG> m_refs{1};
};

// ---------------------------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------------------------
enum class Prim { None, Word, Dword, Float, Double, Char, Uchar, Byte, Sword, Sdword, String };

struct Template;

// One bracketed size of an array member: either a fixed number, as with 16 in matrix[16], or an
// index into the same template's members. The index names the scalar count member read earlier in
// the same instance.
struct Dim {
  bool isConst = true;
  uint32_t value = 0;       // constant size
  size_t memberIndex = 0;   // else: the earlier member that holds the size
};

// ParseMember sets exactly one of prim and tmpl: a template-typed member keeps prim None, and a
// primitive member keeps tmpl null. ReadInstance branches on tmpl.
struct Member {
  std::string name;
  Prim prim = Prim::None;             // a primitive...
  const Template* tmpl = nullptr;     // ...or a template
  std::vector<Dim> dims;              // empty: not an array
};

// depth is 0 for a template of primitives only and one more than its deepest member template:
// IndexedColor, holding ColorRGBA, gets 1. minTokens sums the fewest tokens each member needs;
// ReadInstance uses it to refuse impossible array lengths before reading.
struct Template {
  std::string name;
  GUID guid{};
  std::vector<Member> members;
  int depth = 0;        // nesting of templates inside it
  size_t minTokens = 0; // the fewest value tokens one instance takes
};

// Keyed by template name. Through shared_ptr, a DirectXFile's list and every Document copied from
// it share the same Template objects. The raw Member::tmpl and Node::tmpl pointers into them stay
// valid while a list holding them lives.
typedef std::map<std::string, std::shared_ptr<const Template>> TemplateList;

// Exact, case-sensitive lookup. Returns null when the name is absent, otherwise a pointer owned by
// the list.
const Template* FindTemplate(const TemplateList& list, const std::string& name) {
  auto it = list.find(name);
  return it == list.end() ? nullptr : it->second.get();
}

// Bytes a primitive takes in a data block. A STRING stores a pointer to text kept in
// Document::strings, so its size follows the platform's pointer width; None gives 0.
size_t PrimSize(Prim p) {
  switch (p) {
    case Prim::Word:
    case Prim::Sword:
      return 2;
    case Prim::Dword:
    case Prim::Sdword:
    case Prim::Float:
      return 4;
    case Prim::Double:
      return 8;
    case Prim::Char:
    case Prim::Uchar:
    case Prim::Byte:
      return 1;
    case Prim::String:
      return sizeof(char*);
    case Prim::None:
      break;
  }
  return 0;
}

// Case-sensitive match; three spellings map to String. Anything else returns None, and the caller
// then tries the name as a template.
Prim PrimFromName(const std::string& s) {
  static const struct {
    const char* name;
    Prim prim;
  } kPrims[] = {{"WORD", Prim::Word},   {"DWORD", Prim::Dword},   {"FLOAT", Prim::Float}, {"DOUBLE", Prim::Double},
                {"CHAR", Prim::Char},   {"UCHAR", Prim::Uchar},   {"BYTE", Prim::Byte},   {"SWORD", Prim::Sword},
                {"SDWORD", Prim::Sdword}, {"STRING", Prim::String}, {"LPSTR", Prim::String}, {"CSTRING", Prim::String}};
  for (const auto& p : kPrims)
    if (s == p.name) return p.prim;
  return Prim::None;
}

// ---------------------------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------------------------
enum class Tok { Name, Integer, Float, String, Guid, LBrace, RBrace, LBracket, RBracket, Semicolon, Comma, Ellipsis, End };

// guid is filled only for Guid tokens and text only for names, numbers and strings. line is the
// source line quoted in error messages.
struct Token {
  Tok kind;
  int line;
  std::string text;  // names, numbers, strings (without quotes)
  GUID guid;
};

// True for a value-initialized GUID, which is what Node::id stays when an object's braces hold
// none. The GUID lookups below use this test so such objects are never found by id.
bool IsNullGuid(const GUID& g) { return g == GUID{}; }

// Names may hold any printable byte except the listed punctuation, so '-', '.', '_' and digits can
// appear inside a name; "Box-01.left" is one token. '#' ends a name because it starts a comment.
bool IsNameChar(unsigned char c) {
  return c > ' ' && c != '{' && c != '}' && c != '[' && c != ']' && c != ';' && c != ',' && c != '"' && c != '<' &&
         c != '>' && c != '#' && c != 0x7F;
}

// Returns -1 for a non-hex character; ParseGuidText and the version check in ParseBuffer test for
// that.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "3D82AB44-62DA-11cf-AB39-0020AF71E433" (without the angle brackets).
bool ParseGuidText(const std::string& s, GUID* out) {
  // The five dash-separated groups hold 8, 4, 4, 4 and 12 hex digits, 32 in all. They are
  // collected into hex without the dashes. A wrong group length, a missing dash or any trailing
  // character fails.
  static const int kGroups[5] = {8, 4, 4, 4, 12};
  std::string hex;
  size_t pos = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0) {
      if (pos >= s.size() || s[pos] != '-') return false;
      ++pos;
    }
    for (int i = 0; i < kGroups[g]; ++i, ++pos) {
      if (pos >= s.size() || HexValue(s[pos]) < 0) return false;
      hex += s[pos];
    }
  }
  if (pos != s.size()) return false;
  // Folds n hex digits starting at hex[at] into one number, most significant digit first.
  auto take = [&hex](size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 4) | static_cast<uint32_t>(HexValue(hex[at + i]));
    return v;
  };
  out->Data1 = take(0, 8);
  out->Data2 = static_cast<WORD>(take(8, 4));
  out->Data3 = static_cast<WORD>(take(12, 4));
  // Data4 takes the last 16 digits two at a time, so the fourth group fills Data4[0] and Data4[1]
  // and the fifth group fills Data4[2] through Data4[7].
  for (int i = 0; i < 8; ++i) out->Data4[i] = static_cast<BYTE>(take(16 + 2 * static_cast<size_t>(i), 2));
  return true;
}

// A sign or '.' starts a number only when a digit follows, or, for a sign, when a '.' and then a
// digit follow. "-5", "+.5" and ".5" qualify; "-x" stays a name; "..." is left for the ellipsis
// check, which runs after this one.
bool IsNumberStart(const char* p, const char* end) {
  unsigned char c = static_cast<unsigned char>(*p);
  if (c >= '0' && c <= '9') return true;
  if ((c == '-' || c == '+' || c == '.') && p + 1 < end) {
    unsigned char d = static_cast<unsigned char>(p[1]);
    if (d >= '0' && d <= '9') return true;
    if (c != '.' && d == '.' && p + 2 < end && p[2] >= '0' && p[2] <= '9') return true;
  }
  return false;
}

// Cuts the text after the header into tokens. Comments run from "//" or '#' to the end of the line.
HRESULT Tokenize(const char* p, const char* end, int line, std::vector<Token>* out) {
  // The line count starts from the value passed in and rises at each newline, so every token and
  // error message carries its source line.
  while (p < end) {
    const char c = *p;
    if (c == '\n') {
      ++line;
      ++p;
      continue;
    }
    // NUL bytes are skipped like blanks, so a buffer padded with NULs still tokenizes.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\0') {
      ++p;
      continue;
    }
    // A comment stops at the newline without consuming it, so the branch above still counts that
    // line.
    if (c == '#' || (c == '/' && p + 1 < end && p[1] == '/')) {
      while (p < end && *p != '\n') ++p;
      continue;
    }
    // Kind End here only means "not a punctuation token" for the switch below. The real End token
    // is appended once, after the loop.
    Token t{Tok::End, line, std::string(), GUID{}};
    switch (c) {
      case '{': t.kind = Tok::LBrace; ++p; break;
      case '}': t.kind = Tok::RBrace; ++p; break;
      case '[': t.kind = Tok::LBracket; ++p; break;
      case ']': t.kind = Tok::RBracket; ++p; break;
      case ';': t.kind = Tok::Semicolon; ++p; break;
      case ',': t.kind = Tok::Comma; ++p; break;
      default: break;
    }
    if (t.kind != Tok::End) {
      out->push_back(std::move(t));
      continue;
    }
    // Quoted strings have no escapes and must close on the same line. The token text excludes the
    // quotes.
    if (c == '"') {
      const char* start = ++p;
      while (p < end && *p != '"') {
        if (*p == '\n') {
          SetLastErrorText("line %d: string not closed before the end of the line", line);
          return DXFILEERR_PARSEERROR;
        }
        ++p;
      }
      if (p >= end) {
        SetLastErrorText("line %d: string not closed before the end of the file", line);
        return DXFILEERR_PARSEERROR;
      }
      t.kind = Tok::String;
      t.text.assign(start, static_cast<size_t>(p - start));
      ++p;
      out->push_back(std::move(t));
      continue;
    }
    // Looks at most 64 characters ahead for '>' and trims blanks at both ends, so "<  guid  >"
    // with spaces inside is accepted. The closing '>' and a well-formed GUID are both required.
    if (c == '<') {
      const char* start = ++p;
      while (p < end && *p != '>' && p - start < 64) ++p;
      std::string text(start, static_cast<size_t>(p - start));
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
      size_t lead = 0;
      while (lead < text.size() && (text[lead] == ' ' || text[lead] == '\t')) ++lead;
      if (p >= end || *p != '>' || !ParseGuidText(text.substr(lead), &t.guid)) {
        SetLastErrorText("line %d: malformed GUID", line);
        return DXFILEERR_PARSEERROR;
      }
      ++p;
      t.kind = Tok::Guid;
      out->push_back(std::move(t));
      continue;
    }
    // Checked after IsNumberStart, which turns "..." away. The three dots become one token, as
    // used in open restrictions like [...].
    if (c == '.' && p + 2 < end && p[1] == '.' && p[2] == '.') {
      t.kind = Tok::Ellipsis;
      p += 3;
      out->push_back(std::move(t));
      continue;
    }
    if (IsNumberStart(p, end)) {
      const char* start = p;
      bool isFloat = false;
      ++p;
      // Digits, '.', 'e', 'E', and a sign right after an exponent letter all extend the number;
      // any '.', 'e' or 'E' marks it Float. "1e-5" is one Float token, but in "12-3" the '-' stops
      // the number.
      while (p < end) {
        const char d = *p;
        if ((d >= '0' && d <= '9')) {
          ++p;
        } else if (d == '.' || d == 'e' || d == 'E' || ((d == '-' || d == '+') && (p[-1] == 'e' || p[-1] == 'E'))) {
          isFloat = true;
          ++p;
        } else {
          break;
        }
      }
      if (*start == '.') isFloat = true;
      t.kind = isFloat ? Tok::Float : Tok::Integer;
      t.text.assign(start, static_cast<size_t>(p - start));
      // A number running straight into a name character is refused. "12-3" fails here because '-'
      // is a name character, and so does "4x".
      if (p < end && IsNameChar(static_cast<unsigned char>(*p))) {
        SetLastErrorText("line %d: malformed number", line);
        return DXFILEERR_PARSEERROR;
      }
      out->push_back(std::move(t));
      continue;
    }
    // Keywords such as template and array come out as ordinary Name tokens; the parser tells them
    // apart by their text.
    if (IsNameChar(static_cast<unsigned char>(c))) {
      const char* start = p;
      while (p < end && IsNameChar(static_cast<unsigned char>(*p))) ++p;
      t.kind = Tok::Name;
      t.text.assign(start, static_cast<size_t>(p - start));
      out->push_back(std::move(t));
      continue;
    }
    // Reached by bytes no branch accepts, such as a lone '>' or a control character.
    SetLastErrorText("line %d: unexpected character 0x%02x", line, static_cast<unsigned>(static_cast<unsigned char>(c)));
    return DXFILEERR_PARSEERROR;
  }
  // The closing End token keeps Peek inside the vector. Every parse loop stops on it, and
  // Remaining leaves it out of its count.
  out->push_back(Token{Tok::End, line, std::string(), GUID{}});
  return DXFILE_OK;
}

// ---------------------------------------------------------------------------------------------
// Data objects
// ---------------------------------------------------------------------------------------------
struct Node;

// A Child is either a nested object (data set) or a reference (data null, with refName and/or
// refGuid). GetNextObject tells the two apart by data.
struct Child {
  std::unique_ptr<Node> data;  // a nested data object...
  std::string refName;         // ...or a reference by name
  GUID refGuid{};              // and/or by GUID
  bool refHasGuid = false;
};

// Each Node lives in its own unique_ptr, so moving that pointer into a parent's children or into
// Document::top never moves the Node. Raw pointers held in byName, all and FileData stay valid.
struct Node {
  const Template* tmpl = nullptr;
  std::string name;
  GUID id{};
  // Members are packed back to back without padding: integers byte by byte, low byte first, and
  // floats in host byte order. For Header (WORD, WORD, DWORD) the block is 8 bytes and memberSpans
  // is (0,2), (2,2), (4,4).
  std::vector<unsigned char> data;
  std::vector<std::pair<size_t, size_t>> memberSpans;  // offset and size of each top-level member
  std::vector<Child> children;
};

// One parsed file: its templates (the registered ones plus its own), its objects and the strings
// that STRING members point to. Every object handed out keeps it alive.
struct Document {
  // Starts as a copy of the registered templates, and the file's own templates are added to it.
  // Objects look up their types here.
  TemplateList templates;
  std::vector<std::unique_ptr<Node>> top;
  // A deque keeps existing elements in place on push_back, so pointers already stored for earlier
  // STRING members stay valid as later strings are added.
  std::deque<std::string> strings;
  // Filled as each object finishes, so a nested object is entered before its parent. When two
  // objects share a name, the one whose closing brace comes first wins.
  std::map<std::string, Node*> byName;  // first object of each name
  // Same completion order, children before their parent; the GUID lookups scan it front to back.
  std::vector<Node*> all;
};

// ---------------------------------------------------------------------------------------------
// The parser
// ---------------------------------------------------------------------------------------------
class Parser {
 public:
  // Holds references to the token vector, which must end in an End token, and to the document it
  // fills. A Parser serves one ParseBuffer call.
  Parser(std::vector<Token>& tokens, Document& doc) : m_t(tokens), m_doc(doc) {}

  // Templates and data objects may come in any order, with stray ';' and ',' skipped. An object
  // can use only templates defined before it. On failure, the objects parsed so far remain in the
  // document.
  HRESULT ParseFile(bool templatesOnly) {
    while (Peek().kind != Tok::End) {
      const Token& t = Peek();
      if (t.kind == Tok::Name && t.text == "template") {
        HRESULT hr = ParseTemplate();
        if (FAILED(hr)) return hr;
      } else if (t.kind == Tok::Name) {
        if (templatesOnly) return Fail(DXFILEERR_PARSEERROR, "a template file holds data object '%s'", t.text.c_str());
        std::unique_ptr<Node> node;
        HRESULT hr = ParseObject(1, &node);
        if (FAILED(hr)) return hr;
        m_doc.top.push_back(std::move(node));
      } else if (t.kind == Tok::Semicolon || t.kind == Tok::Comma) {
        ++m_pos;
      } else {
        return Fail(DXFILEERR_PARSEERROR, "expected a template or a data object");
      }
    }
    return DXFILE_OK;
  }

 private:
  // Peek never goes past the End token, because nothing advances over it.
  const Token& Peek() const { return m_t[m_pos]; }
  // Value-bearing tokens left; every array element takes at least one.
  size_t Remaining() const { return m_t.size() - 1 - m_pos; }

  // The message is prefixed with the line of the token being looked at when the error is found;
  // this can be the line after the offending value.
  HRESULT Fail(HRESULT hr, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SetLastErrorText("line %d: %s", Peek().line, text);
    return hr;
  }

  // Consumes the token only when it has the wanted kind, so a failed Accept leaves the position
  // for the error message.
  bool Accept(Tok kind) {
    if (Peek().kind != kind) return false;
    ++m_pos;
    return true;
  }

  // Skips any run of ';' and ',' before each value and child. This is what makes ";;" and ";,"
  // read like ";".
  void SkipSeparators() {
    while (Peek().kind == Tok::Semicolon || Peek().kind == Tok::Comma) ++m_pos;
  }

  // template Name { <guid> members [restriction] }
  HRESULT ParseTemplate() {
    // The caller has already checked that this token is the name template.
    ++m_pos;  // "template"
    if (Peek().kind != Tok::Name) return Fail(DXFILEERR_PARSEERROR, "expected a template name");
    auto tmpl = std::make_shared<Template>();
    tmpl->name = Peek().text;
    ++m_pos;
    if (!Accept(Tok::LBrace)) return Fail(DXFILEERR_PARSEERROR, "expected '{' after template %s", tmpl->name.c_str());
    // The GUID is optional; a template without one keeps GUID{}.
    if (Peek().kind == Tok::Guid) {
      tmpl->guid = Peek().guid;
      ++m_pos;
    }
    for (;;) {
      const Token& t = Peek();
      if (t.kind == Tok::RBrace) {
        ++m_pos;
        break;
      }
      if (t.kind == Tok::LBracket) {
        // Restriction: [...] (open) or [Name <guid>, ...]. Children are not checked against it.
        ++m_pos;
        // Skips tokens up to ']' without recording them. A brace, or the end of input, inside the
        // brackets means the restriction was never closed.
        while (Peek().kind != Tok::RBracket) {
          if (Peek().kind == Tok::End) return Fail(DXFILEERR_PARSEERROR, "restriction not closed");
          if (Peek().kind == Tok::LBrace || Peek().kind == Tok::RBrace)
            return Fail(DXFILEERR_PARSEERROR, "unexpected brace in a restriction");
          ++m_pos;
        }
        ++m_pos;
        continue;
      }
      // Stray semicolons between members are allowed.
      if (t.kind == Tok::Semicolon) {
        ++m_pos;
        continue;
      }
      if (t.kind != Tok::Name) return Fail(DXFILEERR_PARSEERROR, "expected a member of template %s", tmpl->name.c_str());
      HRESULT hr = ParseMember(tmpl.get());
      if (FAILED(hr)) return hr;
    }
    // A second template with a known name, registered or from this file, is still parsed and
    // checked but then dropped; objects keep using the first definition.
    m_doc.templates.emplace(tmpl->name, std::move(tmpl));  // the first definition stays
    return DXFILE_OK;
  }

  // [array] Type name [dim]...;
  HRESULT ParseMember(Template* tmpl) {
    // Caller guarantees the current token is a Name, either "array" or the member type.
    bool isArray = false;
    if (Peek().text == "array") {
      isArray = true;
      ++m_pos;
      if (Peek().kind != Tok::Name) return Fail(DXFILEERR_PARSEERROR, "expected a type after 'array'");
    }
    Member m;
    const std::string typeName = Peek().text;
    m.prim = PrimFromName(typeName);
    if (m.prim == Prim::None) {
      // A non-primitive type must already be in the list. So a template can refer only to earlier
      // ones and can never contain itself.
      m.tmpl = FindTemplate(m_doc.templates, typeName);
      if (!m.tmpl) return Fail(DXFILEERR_NOTEMPLATE, "unknown member type '%s'", typeName.c_str());
      // With minTokens zero, an array of such elements would consume no tokens, and the length
      // checks in ReadInstance could not bound it. Such templates are refused as member types.
      if (m.tmpl->minTokens == 0)
        return Fail(DXFILEERR_BADTYPE, "template '%s' holds no data and cannot be a member", typeName.c_str());
    }
    ++m_pos;
    if (Peek().kind != Tok::Name) return Fail(DXFILEERR_PARSEERROR, "expected a member name");
    m.name = Peek().text;
    ++m_pos;
    while (Accept(Tok::LBracket)) {
      Dim d;
      // Integer tokens may carry a sign, so a leading '-' is refused here. A size beyond 32 bits
      // fails too, such as [4294967296].
      if (Peek().kind == Tok::Integer) {
        char* endp = nullptr;
        const unsigned long long v = std::strtoull(Peek().text.c_str(), &endp, 10);
        if (Peek().text[0] == '-' || v > 0xFFFFFFFFull) return Fail(DXFILEERR_BADARRAYSIZE, "bad array size");
        d.value = static_cast<uint32_t>(v);
      } else if (Peek().kind == Tok::Name) {
        d.isConst = false;
        bool found = false;
        for (size_t i = 0; i < tmpl->members.size(); ++i) {
          const Member& prior = tmpl->members[i];
          if (prior.name == Peek().text && prior.dims.empty() &&
              (prior.prim == Prim::Dword || prior.prim == Prim::Word || prior.prim == Prim::Byte ||
               prior.prim == Prim::Uchar)) {
            d.memberIndex = i;
            found = true;
          }
        }
        if (!found) return Fail(DXFILEERR_BADARRAYSIZE, "array size '%s' is no earlier count member", Peek().text.c_str());
      } else {
        return Fail(DXFILEERR_BADARRAYSIZE, "expected an array size");
      }
      ++m_pos;
      if (!Accept(Tok::RBracket)) return Fail(DXFILEERR_PARSEERROR, "expected ']'");
      m.dims.push_back(d);
    }
    // 'array' and bracketed sizes must go together: "DWORD x[3];" and "array DWORD x;" both fail.
    if (!isArray && !m.dims.empty()) return Fail(DXFILEERR_PARSEERROR, "size given to a member that is no array");
    if (isArray && m.dims.empty()) return Fail(DXFILEERR_PARSEERROR, "array member without a size");
    if (!Accept(Tok::Semicolon)) return Fail(DXFILEERR_PARSEERROR, "expected ';' after member %s", m.name.c_str());
    // Depth is one more than the member template's depth, and the deepest member sets it; past
    // XFILE_MAX_DEPTH the template is refused.
    if (m.tmpl) {
      tmpl->depth = std::max(tmpl->depth, m.tmpl->depth + 1);
      if (tmpl->depth > XFILE_MAX_DEPTH) return Fail(DXFILEERR_BADTYPE, "templates nested too deeply");
    }
    // The fewest tokens an instance takes, saturated well below any overflow.
    const uint64_t kCap = 1ull << 30;
    // count is the product of the constant sizes, capped at 2^30, and drops to 0 once any size
    // comes from a member, since that count may be zero. Matrix4x4 gets 16; MeshFace gets 1 from
    // its count plus 0 from its variable array; Mesh gets 2.
    uint64_t count = 1;
    for (const Dim& d : m.dims) count = d.isConst ? std::min<uint64_t>(count * d.value, kCap) : 0;
    const uint64_t each = m.tmpl ? m.tmpl->minTokens : 1;
    tmpl->minTokens = static_cast<size_t>(std::min<uint64_t>(tmpl->minTokens + std::min(count * each, kCap), kCap));
    tmpl->members.push_back(std::move(m));
    return DXFILE_OK;
  }

  // Reads one primitive value and appends it to the data block.
  HRESULT ReadPrim(Prim prim, std::vector<unsigned char>* out, uint64_t* countValue) {
    // Separators before a value are optional, so "1;2", "1,2" and "1 2" all read the same.
    SkipSeparators();
    const Token& t = Peek();
    unsigned char bytes[8];
    size_t size = PrimSize(prim);
    // Unquoted names are accepted as strings too. The text is copied into Document::strings, and
    // the block stores a pointer to that copy.
    if (prim == Prim::String) {
      if (t.kind != Tok::String && t.kind != Tok::Name) return Fail(DXFILEERR_BADVALUE, "expected a string");
      m_doc.strings.push_back(t.text);
      const char* ptr = m_doc.strings.back().c_str();
      std::memcpy(bytes, &ptr, sizeof ptr);
    } else if (prim == Prim::Float || prim == Prim::Double) {
      // Integer tokens are accepted for FLOAT and DOUBLE members; both go through strtod.
      if (t.kind != Tok::Float && t.kind != Tok::Integer) return Fail(DXFILEERR_BADVALUE, "expected a number");
      const double v = std::strtod(t.text.c_str(), nullptr);
      // Infinities (and overflowing floats) would only poison the geometry that uses them.
      if (!std::isfinite(v) || (prim == Prim::Float && std::fabs(v) > 3.4e38))
        return Fail(DXFILEERR_BADVALUE, "number %s out of range", t.text.c_str());
      // FLOAT values are parsed as double and then narrowed; the 3.4e38 check above keeps the
      // narrowed value finite.
      if (prim == Prim::Float) {
        const float f = static_cast<float>(v);
        std::memcpy(bytes, &f, 4);
      } else {
        std::memcpy(bytes, &v, 8);
      }
    } else {
      if (t.kind != Tok::Integer) return Fail(DXFILEERR_BADVALUE, "expected an integer");
      // The sign is read from the text. Negative values are parsed as signed and all others as
      // unsigned, and errno catches values beyond 64 bits.
      const bool negative = t.text[0] == '-';
      errno = 0;
      const long long sv = negative ? std::strtoll(t.text.c_str(), nullptr, 10) : 0;
      const unsigned long long uv = negative ? 0 : std::strtoull(t.text.c_str(), nullptr, 10);
      const bool isSigned = prim == Prim::Sword || prim == Prim::Sdword || prim == Prim::Char;
      if (errno == ERANGE) return Fail(DXFILEERR_BADVALUE, "integer out of range");
      // The upper limit follows the size: 0xFF, 0xFFFF or 0xFFFFFFFF. Signed types also go down to
      // -(max/2+1), so SWORD reaches -32768, while unsigned types refuse any negative. "-1" for a
      // DWORD fails, and "70000" for a WORD fails.
      const uint64_t maxValue = size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
      const int64_t minValue = isSigned ? -static_cast<int64_t>((maxValue >> 1) + 1) : 0;
      if (negative ? sv < minValue : uv > maxValue) return Fail(DXFILEERR_BADVALUE, "integer out of range");
      // Negative values become two's complement, and the loop below keeps the low size bytes:
      // SWORD -1 is stored as FF FF.
      const uint64_t raw = negative ? static_cast<uint64_t>(sv) : uv;
      // Only scalar members pass countValue, so counts holds each scalar integer member's value;
      // array sizes that name a member read it from there.
      if (countValue) *countValue = raw;
      for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(raw >> (8 * i));
    }
    // The token is consumed only after the value is accepted, so the Fail calls above report the
    // line of the bad value.
    ++m_pos;
    out->insert(out->end(), bytes, bytes + size);
    return DXFILE_OK;
  }

  // Reads the members of one instance of a template.
  HRESULT ReadInstance(const Template& tmpl, std::vector<unsigned char>* out,
                       std::vector<std::pair<size_t, size_t>>* spans) {
    // One slot per member of this instance. The vector is local, so a nested instance's counts
    // never mix with its parent's.
    std::vector<uint64_t> counts(tmpl.members.size(), 0);
    for (size_t i = 0; i < tmpl.members.size(); ++i) {
      const Member& m = tmpl.members[i];
      const size_t start = out->size();
      uint64_t elements = 1;
      for (const Dim& d : m.dims) {
        // The product is checked against Remaining after each factor. Every element needs at least
        // one token, so a count larger than the tokens left cannot be valid. An nVertices of
        // 4000000000 with 50 tokens left fails before anything is read.
        const uint64_t n = d.isConst ? d.value : counts[d.memberIndex];
        elements *= n;
        if (elements > Remaining())
          return Fail(DXFILEERR_BADARRAYSIZE, "array %s of %llu elements is longer than the data left", m.name.c_str(),
                      static_cast<unsigned long long>(elements));
      }
      // For template elements the bound uses minTokens per element: 10 Vector elements need at
      // least 30 tokens.
      if (m.tmpl && elements * m.tmpl->minTokens > Remaining())
        return Fail(DXFILEERR_BADARRAYSIZE, "array %s is longer than the data left", m.name.c_str());
      for (uint64_t e = 0; e < elements; ++e) {
        // Nested instances pass no spans, so only top-level members get one.
        HRESULT hr = m.tmpl ? ReadInstance(*m.tmpl, out, nullptr)
                            : ReadPrim(m.prim, out, m.dims.empty() ? &counts[i] : nullptr);
        if (FAILED(hr)) return hr;
      }
      // The span covers the whole member, all elements of an array included.
      if (spans) spans->emplace_back(start, out->size() - start);
    }
    return DXFILE_OK;
  }

  // Type [name] { [<guid>] members children }
  HRESULT ParseObject(int depth, std::unique_ptr<Node>* result) {
    // Nesting starts at 1 for a top-level object; references add no depth.
    if (depth > XFILE_MAX_DEPTH) return Fail(DXFILEERR_PARSEERROR, "data objects nested too deeply");
    const std::string typeName = Peek().text;
    // Only templates known so far in this document are found: registered ones and those defined
    // earlier in the file.
    const Template* tmpl = FindTemplate(m_doc.templates, typeName);
    if (!tmpl) return Fail(DXFILEERR_NOTEMPLATE, "no template '%s'", typeName.c_str());
    ++m_pos;
    auto node = std::make_unique<Node>();
    node->tmpl = tmpl;
    // An optional object name follows the type; a token of any other kind means the object is
    // unnamed.
    if (Peek().kind == Tok::Name) {
      node->name = Peek().text;
      ++m_pos;
    }
    if (!Accept(Tok::LBrace)) return Fail(DXFILEERR_PARSEERROR, "expected '{' to open a %s object", typeName.c_str());
    if (Peek().kind == Tok::Guid) {
      node->id = Peek().guid;
      ++m_pos;
    }
    // Members come first, then children, until the closing brace.
    HRESULT hr = ReadInstance(*tmpl, &node->data, &node->memberSpans);
    if (FAILED(hr)) return hr;
    for (;;) {
      SkipSeparators();
      const Token& t = Peek();
      if (t.kind == Tok::RBrace) {
        ++m_pos;
        break;
      }
      // A Name after the members starts a nested object of that template.
      if (t.kind == Tok::Name) {
        Child c;
        hr = ParseObject(depth + 1, &c.data);
        if (FAILED(hr)) return hr;
        node->children.push_back(std::move(c));
      } else if (t.kind == Tok::LBrace) {
        ++m_pos;
        Child c;
        if (Peek().kind == Tok::Name) {
          c.refName = Peek().text;
          ++m_pos;
        }
        if (Peek().kind == Tok::Guid) {
          c.refGuid = Peek().guid;
          c.refHasGuid = true;
          ++m_pos;
        }
        if (c.refName.empty() && !c.refHasGuid) return Fail(DXFILEERR_BADDATAREFERENCE, "empty reference");
        if (!Accept(Tok::RBrace)) return Fail(DXFILEERR_PARSEERROR, "expected '}' to close a reference");
        node->children.push_back(std::move(c));
      } else if (t.kind == Tok::End) {
        return Fail(DXFILEERR_PARSEERROR, "%s object not closed before the end of the file", typeName.c_str());
      } else {
        return Fail(DXFILEERR_PARSEERROR, "unexpected value after the members of a %s object", typeName.c_str());
      }
    }
    // Entered only after the children, which gives byName its completion order; emplace keeps an
    // earlier entry with the same name.
    if (!node->name.empty()) m_doc.byName.emplace(node->name, node.get());
    m_doc.all.push_back(node.get());
    *result = std::move(node);
    return DXFILE_OK;
  }

  std::vector<Token>& m_t;
  Document& m_doc;
  size_t m_pos = 0;
};

// Checks the 16-byte header and parses the rest.
HRESULT ParseBuffer(const char* data, size_t size, Document& doc, bool templatesOnly) {
  // Cleared first, so a parse that succeeds leaves no stale text from an earlier failure in this
  // thread.
  g_lastError[0] = '\0';
  // Fewer than 16 bytes, an empty file included, is reported as no X file.
  if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) {
    SetLastErrorText("not an X file (no \"xof \" header)");
    return DXFILEERR_BADFILETYPE;
  }
  // The version must be "03" followed by two characters that are hex digits no greater than '9',
  // that is, two decimal digits. "0302" and "0303" both pass.
  if (std::memcmp(data + 4, "03", 2) != 0 || HexValue(data[6]) < 0 || HexValue(data[7]) < 0 || data[6] > '9' ||
      data[7] > '9') {
    SetLastErrorText("unsupported X file version %.4s", data + 4);
    return DXFILEERR_BADFILEVERSION;
  }
  if (std::memcmp(data + 8, "txt ", 4) != 0) {
    SetLastErrorText("unsupported X file format \"%.4s\" (only text files are read)", data + 8);
    return DXFILEERR_BADFILETYPE;
  }
  // The float size is checked, but nothing else depends on it: FLOAT members take 4 bytes either
  // way.
  if (std::memcmp(data + 12, "0032", 4) != 0 && std::memcmp(data + 12, "0064", 4) != 0) {
    SetLastErrorText("unsupported float size \"%.4s\"", data + 12);
    return DXFILEERR_BADFILEFLOATSIZE;
  }
  std::vector<Token> tokens;
  HRESULT hr = Tokenize(data + 16, data + size, 1, &tokens);
  if (FAILED(hr)) return hr;
  Parser parser(tokens, doc);
  return parser.ParseFile(templatesOnly);
}

// ---------------------------------------------------------------------------------------------
// The objects
// ---------------------------------------------------------------------------------------------
HRESULT CopyName(const std::string& name, LPSTR buffer, LPDWORD length) {
  // Size query first: with a null buffer, only the needed length is stored, the name plus its NUL,
  // 4 for "Box". A buffer that is too small gets the needed length back and an error, with nothing
  // copied. An unnamed object yields an empty string of length 1.
  if (!length) return DXFILEERR_BADVALUE;
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer) {
    *length = needed;
    return DXFILE_OK;
  }
  if (*length < needed) {
    *length = needed;
    return DXFILEERR_BADVALUE;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *length = needed;
  return DXFILE_OK;
}

class FileData;

// Holds the document, so the Child pointer into a parent Node's children stays valid after the
// enumerator and the parent FileData are released.
class FileReference final : public ComObject<IDirectXFileDataReference> {
 public:
  FileReference(std::shared_ptr<Document> doc, const Child* child) : m_doc(std::move(doc)), m_child(child) {}
  HRESULT QueryInterface(REFIID riid, LPVOID* ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectXFileObject || riid == IID_IDirectXFileDataReference) {
      AddRef();
      *ppv = static_cast<IDirectXFileDataReference*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // A reference given only by GUID has an empty name.
  HRESULT GetName(LPSTR buffer, LPDWORD length) override { return CopyName(m_child->refName, buffer, length); }
  // A reference given only by name reports GUID{}.
  HRESULT GetId(LPGUID guid) override {
    if (!guid) return DXFILEERR_BADVALUE;
    *guid = m_child->refGuid;
    return DXFILE_OK;
  }
  HRESULT Resolve(LPDIRECTXFILEDATA* ppData) override;

 private:
  std::shared_ptr<Document> m_doc;
  const Child* m_child;
};

// Each FileData has its own child cursor, m_next. Two FileData for the same node, such as one from
// enumeration and one from Resolve, walk the children independently.
class FileData final : public ComObject<IDirectXFileData> {
 public:
  FileData(std::shared_ptr<Document> doc, const Node* node) : m_doc(std::move(doc)), m_node(node) {}
  HRESULT QueryInterface(REFIID riid, LPVOID* ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectXFileObject || riid == IID_IDirectXFileData) {
      AddRef();
      *ppv = static_cast<IDirectXFileData*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetName(LPSTR buffer, LPDWORD length) override { return CopyName(m_node->name, buffer, length); }
  HRESULT GetId(LPGUID guid) override {
    if (!guid) return DXFILEERR_BADVALUE;
    *guid = m_node->id;
    return DXFILE_OK;
  }
  // Returns pointers into the node's block without copying. They stay valid while any object of
  // the document is alive.
  HRESULT GetData(LPCSTR member, DWORD* size, void** data) override {
    if (!size || !data) return DXFILEERR_BADVALUE;
    const unsigned char* base = m_node->data.data();
    // A null member name yields the whole block.
    if (!member) {
      *size = static_cast<DWORD>(m_node->data.size());
      *data = const_cast<unsigned char*>(base);
      return DXFILE_OK;
    }
    const Template& t = *m_node->tmpl;
    // Only top-level members are found by name. Members of nested templates lie inside the parent
    // member's span.
    for (size_t i = 0; i < t.members.size() && i < m_node->memberSpans.size(); ++i) {
      if (t.members[i].name == member) {
        *size = static_cast<DWORD>(m_node->memberSpans[i].second);
        *data = const_cast<unsigned char*>(base) + m_node->memberSpans[i].first;
        return DXFILE_OK;
      }
    }
    return DXFILEERR_NOTFOUND;
  }
  // The pointer targets the Template's own GUID, which the document keeps alive.
  HRESULT GetType(const GUID** guid) override {
    if (!guid) return DXFILEERR_BADVALUE;
    *guid = &m_node->tmpl->guid;
    return DXFILE_OK;
  }
  // Returns children in file order, nested objects and references as written. After the last one,
  // it returns DXFILEERR_NOMOREOBJECTS.
  HRESULT GetNextObject(LPDIRECTXFILEOBJECT* ppChild) override {
    if (!ppChild) return DXFILEERR_BADVALUE;
    *ppChild = nullptr;
    // *ppChild is already null, so every failure leaves the caller nothing to release.
    if (m_next >= m_node->children.size()) return DXFILEERR_NOMOREOBJECTS;
    const Child& c = m_node->children[m_next++];
    // A child with data becomes a FileData; a child without data becomes a FileReference.
    if (c.data) {
      *ppChild = new (std::nothrow) FileData(m_doc, c.data.get());
    } else {
      *ppChild = new (std::nothrow) FileReference(m_doc, &c);
    }
    return *ppChild ? DXFILE_OK : DXFILEERR_BADALLOC;
  }

 private:
  std::shared_ptr<Document> m_doc;
  const Node* m_node;
  size_t m_next = 0;
};

// A name takes precedence: when the reference has one, only byName is searched, even if a GUID was
// given too. Otherwise, all is scanned in completion order for the first object with the same
// non-null id. Each call returns a new FileData with its own child cursor.
HRESULT FileReference::Resolve(LPDIRECTXFILEDATA* ppData) {
  if (!ppData) return DXFILEERR_BADVALUE;
  *ppData = nullptr;
  const Node* target = nullptr;
  if (!m_child->refName.empty()) {
    auto it = m_doc->byName.find(m_child->refName);
    if (it != m_doc->byName.end()) target = it->second;
  } else {
    for (const Node* n : m_doc->all)
      if (!IsNullGuid(n->id) && n->id == m_child->refGuid) {
        target = n;
        break;
      }
  }
  // For a reference given only by GUID, the name in this message is empty.
  if (!target) {
    SetLastErrorText("reference to '%s' names no object of the file", m_child->refName.c_str());
    return DXFILEERR_BADDATAREFERENCE;
  }
  *ppData = new (std::nothrow) FileData(m_doc, target);
  return *ppData ? DXFILE_OK : DXFILEERR_BADALLOC;
}

// Walks only top-level objects, in file order. The lookups by id and by name also find nested
// objects.
class FileEnum final : public ComObject<IDirectXFileEnumObject> {
 public:
  explicit FileEnum(std::shared_ptr<Document> doc) : m_doc(std::move(doc)) {}
  HRESULT QueryInterface(REFIID riid, LPVOID* ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectXFileEnumObject) {
      AddRef();
      *ppv = static_cast<IDirectXFileEnumObject*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetNextDataObject(LPDIRECTXFILEDATA* ppData) override {
    if (!ppData) return DXFILEERR_BADVALUE;
    *ppData = nullptr;
    // Each enumerator keeps its own cursor; a new FileEnum from another CreateEnumObject call
    // starts over on its own document.
    if (m_next >= m_doc->top.size()) return DXFILEERR_NOMOREOBJECTS;
    *ppData = new (std::nothrow) FileData(m_doc, m_doc->top[m_next++].get());
    return *ppData ? DXFILE_OK : DXFILEERR_BADALLOC;
  }
  HRESULT GetDataObjectById(REFGUID guid, LPDIRECTXFILEDATA* ppData) override {
    if (!ppData) return DXFILEERR_BADVALUE;
    *ppData = nullptr;
    // A null guid matches nothing, so it returns DXFILEERR_NOTFOUND.
    for (const Node* n : m_doc->all)
      if (!IsNullGuid(guid) && n->id == guid) {
        *ppData = new (std::nothrow) FileData(m_doc, n);
        return *ppData ? DXFILE_OK : DXFILEERR_BADALLOC;
      }
    return DXFILEERR_NOTFOUND;
  }
  HRESULT GetDataObjectByName(LPCSTR name, LPDIRECTXFILEDATA* ppData) override {
    if (!ppData || !name) return DXFILEERR_BADVALUE;
    *ppData = nullptr;
    // Finds the first object of that name to finish parsing, nested or not.
    auto it = m_doc->byName.find(name);
    if (it == m_doc->byName.end()) return DXFILEERR_NOTFOUND;
    *ppData = new (std::nothrow) FileData(m_doc, it->second);
    return *ppData ? DXFILE_OK : DXFILEERR_BADALLOC;
  }

 private:
  std::shared_ptr<Document> m_doc;
  size_t m_next = 0;
};

// Reads a whole file through the platform's file functions (Windows paths work).
HRESULT ReadWholeFile(const char* name, std::vector<char>* out) {
  // The file is opened for reading, shared with other readers, and must already exist.
  HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetLastErrorText("cannot open %s", name);
    return DXFILEERR_FILENOTFOUND;
  }
  DWORD high = 0;
  const DWORD size = GetFileSize(h, &high);
  // A size of 4 GiB or more shows up in high and is refused, as is anything above
  // XFILE_MAX_FILE_BYTES.
  if (high != 0 || size > XFILE_MAX_FILE_BYTES) {
    CloseHandle(h);
    SetLastErrorText("%s is too large", name);
    return DXFILEERR_BADFILE;
  }
  out->resize(size);
  DWORD read = 0;
  // ReadFile is skipped for an empty file. read stays 0, equal to size, and ParseBuffer then
  // reports the file as no X file.
  const BOOL ok = size == 0 || ReadFile(h, out->data(), size, &read, nullptr);
  CloseHandle(h);
  if (!ok || read != size) {
    SetLastErrorText("cannot read %s", name);
    return DXFILEERR_BADFILE;
  }
  return DXFILE_OK;
}

// Holds the registered templates. Each CreateEnumObject call starts from a copy of them, so
// parsing one file never changes what the next one sees.
class DirectXFile final : public ComObject<IDirectXFile> {
 public:
  HRESULT QueryInterface(REFIID riid, LPVOID* ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectXFile) {
      AddRef();
      *ppv = static_cast<IDirectXFile*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT CreateEnumObject(LPVOID source, DXFILELOADOPTIONS options, LPDIRECTXFILEENUMOBJECT* ppEnum) override {
    if (!ppEnum || !source) return DXFILEERR_BADVALUE;
    *ppEnum = nullptr;
    std::vector<char> fileBytes;
    const char* data = nullptr;
    size_t size = 0;
    // For DXFILELOAD_FROMFILE, source is a file name; for DXFILELOAD_FROMMEMORY, it points to a
    // DXFILELOADMEMORY. Any other option value is refused.
    if (options == DXFILELOAD_FROMFILE) {
      HRESULT hr = ReadWholeFile(static_cast<const char*>(source), &fileBytes);
      if (FAILED(hr)) return hr;
      data = fileBytes.data();
      size = fileBytes.size();
    } else if (options == DXFILELOAD_FROMMEMORY) {
      // The caller's buffer is read only during this call; tokens and Document::strings copy
      // everything the document keeps.
      const DXFILELOADMEMORY* mem = static_cast<const DXFILELOADMEMORY*>(source);
      data = static_cast<const char*>(mem->lpMemory);
      size = mem->dSize;
      if (size > XFILE_MAX_FILE_BYTES) return DXFILEERR_BADFILE;
    } else {
      return DXFILEERR_BADVALUE;
    }
    // Templates defined inside the file go into this copy only; they are not registered for later
    // files.
    auto doc = std::make_shared<Document>();
    doc->templates = m_templates;
    HRESULT hr = ParseBuffer(data, size, *doc, false);
    if (FAILED(hr)) return hr;
    *ppEnum = new (std::nothrow) FileEnum(std::move(doc));
    return *ppEnum ? DXFILE_OK : DXFILEERR_BADALLOC;
  }

  // Parses into a scratch document seeded with the current templates, and replaces m_templates
  // only on success. A failing buffer leaves the registered set as it was. Data objects in the
  // buffer make it fail.
  HRESULT RegisterTemplates(LPVOID data, DWORD size) override {
    if (!data) return DXFILEERR_BADVALUE;
    Document doc;
    doc.templates = m_templates;
    HRESULT hr = ParseBuffer(static_cast<const char*>(data), size, doc, true);
    if (FAILED(hr)) return hr;
    m_templates = std::move(doc.templates);
    return DXFILE_OK;
  }

 private:
  TemplateList m_templates;
};

}  // namespace

// The new object starts with one reference, which the caller releases.
HRESULT DirectXFileCreate(LPDIRECTXFILE* lplpDirectXFile) {
  if (!lplpDirectXFile) return DXFILEERR_BADVALUE;
  *lplpDirectXFile = new (std::nothrow) DirectXFile();
  return *lplpDirectXFile ? DXFILE_OK : DXFILEERR_BADALLOC;
}

// Returns the calling thread's text of its last failure, or an empty string after a parse that
// succeeded.
const char* XFileGetLastErrorText() { return g_lastError; }

// Returns the number of objects not yet destroyed; it is nonzero while any handed-out reference is
// still held.
LONG XFileLiveObjectCount() { return g_liveObjects.load(); }
