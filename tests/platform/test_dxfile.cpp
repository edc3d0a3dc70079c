// The text X-file reader: objects, members, children, references, and refusals of bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dxfile.h"

namespace {

// Builds the path to a test data file under the source tree named by VZ_TEST_SOURCE_DIR, falling
// back to the working folder when that variable is unset; for example, "references.x" with no
// variable gives "./tests/xfile/data/references.x".
std::string DataPath(const char* name) {
  const char* root = std::getenv("VZ_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/xfile/data/" + name;
}

// Reads the whole file in binary mode, so the reader sees the bytes exactly as stored, with no
// newline translation.
std::string ReadText(const char* name) {
  std::ifstream in(DataPath(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// GetName takes the buffer size in and gives the length out; any failure, such as a name longer
// than 128 bytes, becomes "<error>" so that a comparison fails visibly instead of reading an
// unfilled buffer.
std::string NameOf(IDirectXFileObject* obj) {
  char buffer[128];
  DWORD length = sizeof buffer;
  if (FAILED(obj->GetName(buffer, &length))) return "<error>";
  return buffer;
}

class XFileReaderTest : public ::testing::Test {
 protected:
  // The live-object count is taken before anything is created, so TearDown can tell whether a test
  // left a reader object unreleased; the standard templates are registered once per test, and on
  // failure the reader's last error text is printed.
  void SetUp() override {
    baseline_ = XFileLiveObjectCount();
    ASSERT_EQ(DXFILE_OK, DirectXFileCreate(&file_));
    ASSERT_EQ(DXFILE_OK, file_->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES))
        << XFileGetLastErrorText();
  }
  // The file object is released before the count is compared, so a test passes only if every
  // enumeration, data object and reference it got has been released too.
  void TearDown() override {
    if (file_) file_->Release();
    EXPECT_EQ(baseline_, XFileLiveObjectCount()) << "an object of the reader was not released";
  }
  HRESULT Open(const std::string& text, IDirectXFileEnumObject** out) {
    // The load descriptor points into the caller's string without copying it, so that string must
    // stay alive while the reader parses it.
    mem_ = {const_cast<char*>(text.data()), static_cast<DWORD>(text.size())};
    return file_->CreateEnumObject(&mem_, DXFILELOAD_FROMMEMORY, out);
  }
  // Top-level objects of a text as their names.
  std::vector<std::string> TopNames(const std::string& text) {
    // Returns an empty list when the text cannot be opened; the loop stops at the first failing
    // GetNextDataObject, whether that means the end or an error, and releases each object after
    // taking its name.
    std::vector<std::string> names;
    IDirectXFileEnumObject* e = nullptr;
    if (FAILED(Open(text, &e))) return names;
    IDirectXFileData* d = nullptr;
    while (SUCCEEDED(e->GetNextDataObject(&d))) {
      names.push_back(NameOf(d));
      d->Release();
    }
    e->Release();
    return names;
  }

  // Null until SetUp creates it.
  IDirectXFile* file_ = nullptr;
  DXFILELOADMEMORY mem_{};
  // Live-object count before the test; TearDown expects the count to be back at this value.
  LONG baseline_ = 0;
};

// Mirrors the data of a Marker object as GetData returns it: a DWORD, a pointer to the string's
// characters, then two WORDs.
struct Marker {
  DWORD id;
  std::string label;
  WORD pair[2];
};

// The whole-object buffer is 4 bytes, one pointer and 4 bytes, which is 16 bytes on a 64-bit
// build; the pointer sits at offset 4, which is not pointer-aligned there, so each field is copied
// out with memcpy rather than read through a cast. A null label pointer becomes an empty string.
Marker ReadMarker(IDirectXFileData* d) {
  DWORD size = 0;
  void* p = nullptr;
  Marker m{};
  // A null member name asks for the whole object's data rather than a single member.
  EXPECT_EQ(DXFILE_OK, d->GetData(nullptr, &size, &p));
  EXPECT_EQ(4u + sizeof(char*) + 4u, size);
  const char* bytes = static_cast<const char*>(p);
  const char* label = nullptr;
  std::memcpy(&m.id, bytes, 4);
  std::memcpy(&label, bytes + 4, sizeof label);
  std::memcpy(m.pair, bytes + 4 + sizeof label, 4);
  m.label = label ? label : "";
  return m;
}

TEST_F(XFileReaderTest, ReadsMembersChildrenAndResolvesReferences) {
  const std::string text = ReadText("references.x");
  IDirectXFileEnumObject* e = nullptr;
  ASSERT_EQ(DXFILE_OK, Open(text, &e));
  std::vector<IDirectXFileData*> top;
  IDirectXFileData* d = nullptr;
  while (SUCCEEDED(e->GetNextDataObject(&d))) top.push_back(d);
  // Once the end is reached, further calls keep reporting no more objects rather than starting
  // over.
  EXPECT_EQ(DXFILEERR_NOMOREOBJECTS, e->GetNextDataObject(&d));
  e->Release();  // the objects handed out stay valid without the enumeration
  ASSERT_EQ(3u, top.size());
  EXPECT_EQ("First", NameOf(top[0]));
  const Marker first = ReadMarker(top[0]);
  EXPECT_EQ(7u, first.id);
  EXPECT_EQ("first marker", first.label);
  EXPECT_EQ(1, first.pair[0]);
  EXPECT_EQ(2, first.pair[1]);

  // A member by name.
  DWORD size = 0;
  void* p = nullptr;
  // Asking by member name returns only that member's bytes: two WORDs, 4 bytes.
  ASSERT_EQ(DXFILE_OK, top[1]->GetData("pair", &size, &p));
  ASSERT_EQ(4u, size);
  WORD pair[2];
  std::memcpy(pair, p, 4);
  EXPECT_EQ(3, pair[0]);
  EXPECT_EQ(4, pair[1]);
  // A member name that the object's template does not have is refused with NOTFOUND.
  EXPECT_EQ(DXFILEERR_NOTFOUND, top[1]->GetData("nothing", &size, &p));
  GUID id{};
  // The GUID written after the object's name in the file; only its first field and last byte are
  // checked.
  ASSERT_EQ(DXFILE_OK, top[1]->GetId(&id));
  EXPECT_EQ(0x6A1D7B20u, id.Data1);
  EXPECT_EQ(0x5D, id.Data4[7]);

  // Holder's children in file order: two references, a nested object, a reference by GUID.
  std::vector<std::string> seen;
  IDirectXFileObject* child = nullptr;
  // Children come back in file order; each one is probed first as a reference and then as a data
  // object, and every interface obtained is released separately from the child itself.
  while (SUCCEEDED(top[2]->GetNextObject(&child))) {
    IDirectXFileDataReference* ref = nullptr;
    IDirectXFileData* data = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)))) {
      IDirectXFileData* target = nullptr;
      // Resolve hands back the referenced object, which the caller must release like any other
      // data object.
      EXPECT_EQ(DXFILE_OK, ref->Resolve(&target));
      if (target) {
        seen.push_back("ref:" + NameOf(target) + ":" + std::to_string(ReadMarker(target).id));
        target->Release();
      }
      ref->Release();
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&data)))) {
      seen.push_back("data:" + NameOf(data) + ":" + ReadMarker(data).label);
      data->Release();
    }
    child->Release();
  }
  // Second is referenced twice, once by name and once by GUID, and both references resolve to the
  // same object with id 9.
  EXPECT_EQ((std::vector<std::string>{"ref:First:7", "ref:Second:9", "data:Inner:inner", "ref:Second:9"}), seen);
  for (IDirectXFileData* t : top) t->Release();
}

TEST_F(XFileReaderTest, NameBufferTooSmallIsRefusedWithTheSizeNeeded) {
  const std::string text = ReadText("references.x");
  IDirectXFileEnumObject* e = nullptr;
  ASSERT_EQ(DXFILE_OK, Open(text, &e));
  IDirectXFileData* d = nullptr;
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&d));
  char small[3];
  DWORD length = sizeof small;
  // "First" needs 6 bytes with its terminator, so a 3-byte buffer is refused, and the length is
  // set to the size needed so that the caller can retry.
  EXPECT_EQ(DXFILEERR_BADVALUE, d->GetName(small, &length));
  EXPECT_EQ(6u, length);  // "First" and its terminator
  length = 0;
  // A null buffer with length 0 is a size query: it succeeds and reports the size.
  EXPECT_EQ(DXFILE_OK, d->GetName(nullptr, &length));
  EXPECT_EQ(6u, length);
  d->Release();
  e->Release();
}

TEST_F(XFileReaderTest, SeparatorsAndCommentsMayVary) {
  // The same vector written three ways, with both kinds of comment in between.
  const std::string a = "xof 0302txt 0032\nVector A { 1.5; -2; 3e1; }\n";
  // Commas instead of semicolons, a doubled closing semicolon, a '#' comment and a trailing '//'
  // comment must all parse to the same values.
  const std::string b = "xof 0302txt 0032\n# note\nVector B {1.5,-2,3e1;;} // trailing\n";
  // Whitespace alone separates the values here; 3e1 in the other texts and 30.0 here are the same
  // float.
  const std::string c = "xof 0302txt 0032\nVector C\n{\n 1.5\n -2.0\n 30.0\n}\n";
  for (const std::string& text : {a, b, c}) {
    IDirectXFileEnumObject* e = nullptr;
    ASSERT_EQ(DXFILE_OK, Open(text, &e)) << text << XFileGetLastErrorText();
    IDirectXFileData* d = nullptr;
    ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&d));
    DWORD size = 0;
    void* p = nullptr;
    ASSERT_EQ(DXFILE_OK, d->GetData(nullptr, &size, &p));
    // A Vector is three floats, so the whole object is 12 bytes.
    ASSERT_EQ(12u, size);
    float v[3];
    std::memcpy(v, p, 12);
    EXPECT_FLOAT_EQ(1.5f, v[0]);
    EXPECT_FLOAT_EQ(-2.0f, v[1]);
    EXPECT_FLOAT_EQ(30.0f, v[2]);
    d->Release();
    e->Release();
  }
}

TEST_F(XFileReaderTest, TemplatesOfTheFileAreKnownToItsObjects) {
  EXPECT_EQ((std::vector<std::string>{"First", "Second", "Holder"}), TopNames(ReadText("references.x")));
  // ...but not to the next file.
  IDirectXFileEnumObject* e = nullptr;
  // Marker is not among the templates registered in SetUp, so a separate text that uses it without
  // declaring it is refused with NOTEMPLATE.
  EXPECT_EQ(DXFILEERR_NOTEMPLATE, Open("xof 0302txt 0032\nMarker X { 1; \"a\"; 1, 2;; }", &e));
}

TEST_F(XFileReaderTest, DanglingReferenceFailsToResolve) {
  IDirectXFileEnumObject* e = nullptr;
  // The inner braces hold a reference to the name Nowhere, which no object in the text has, yet
  // the text itself still opens.
  ASSERT_EQ(DXFILE_OK, Open("xof 0302txt 0032\nFrame F { { Nowhere } }", &e));
  IDirectXFileData* d = nullptr;
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&d));
  IDirectXFileObject* child = nullptr;
  ASSERT_EQ(DXFILE_OK, d->GetNextObject(&child));
  IDirectXFileDataReference* ref = nullptr;
  ASSERT_EQ(S_OK, child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)));
  // Preset to a non-null value to prove that a failing Resolve clears the output rather than
  // leaving it untouched.
  IDirectXFileData* target = reinterpret_cast<IDirectXFileData*>(1);
  EXPECT_EQ(DXFILEERR_BADDATAREFERENCE, ref->Resolve(&target));
  EXPECT_EQ(nullptr, target);
  // The error text names the reference that could not be found.
  EXPECT_NE(nullptr, std::strstr(XFileGetLastErrorText(), "Nowhere"));
  IDirectXFileData* wrong = nullptr;
  // A reference child answers only as a reference, not as a data object.
  EXPECT_EQ(E_NOINTERFACE, child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&wrong)));
  ref->Release();
  child->Release();
  d->Release();
  e->Release();
}

struct BadInput {
  const char* what;
  std::string text;
  HRESULT expected;
  const char* message;  // a part of the error text
};

// Opens depth unnamed Frames and then closes them all; depth 2 gives "Frame {\nFrame {\n}\n}\n"
// after the header.
std::string Nested(int depth) {
  std::string s = "xof 0302txt 0032\n";
  for (int i = 0; i < depth; ++i) s += "Frame {\n";
  for (int i = 0; i < depth; ++i) s += "}\n";
  return s;
}

// Each template Ti has one member of type T(i-1), so the type nesting grows with count; count 3
// gives T0 holding a DWORD, T1 holding a T0 and T2 holding a T1.
std::string ChainedTemplates(int count) {
  std::string s = "xof 0302txt 0032\ntemplate T0 { DWORD a; }\n";
  for (int i = 1; i < count; ++i)
    s += "template T" + std::to_string(i) + " { T" + std::to_string(i - 1) + " inner; }\n";
  return s;
}

TEST_F(XFileReaderTest, MalformedInputIsRefusedWithAClearError) {
  const std::string h = "xof 0302txt 0032\n";
  // Each case must fail with its own code and error text. 4294967295 is the largest DWORD, so the
  // check of a count against the remaining data must not overflow. Object nesting and template
  // nesting past XFILE_MAX_DEPTH fail with different codes, and 1e39 and 1e999 do not fit a float.
  const BadInput cases[] = {
      {"empty", "", DXFILEERR_BADFILETYPE, "header"},
      {"binary", "xof 0302bin 0032", DXFILEERR_BADFILETYPE, "only text"},
      {"version", "xof 0402txt 0032", DXFILEERR_BADFILEVERSION, "version"},
      {"float size", "xof 0302txt 0016", DXFILEERR_BADFILEFLOATSIZE, "float size"},
      {"unknown type", h + "Foo { 1; }", DXFILEERR_NOTEMPLATE, "line 2: no template 'Foo'"},
      {"count past the data", h + "Mesh { 1000000; 0;0;0;; 0;; }", DXFILEERR_BADARRAYSIZE, "longer than the data"},
      {"huge count", h + "Mesh { 4294967295; }", DXFILEERR_BADARRAYSIZE, "longer than the data"},
      {"not closed", h + "Mesh {\n 1; 0;0;0;; 0;;", DXFILEERR_PARSEERROR, "not closed"},
      {"string not closed", h + "TextureFilename { \"abc }", DXFILEERR_PARSEERROR, "string not closed"},
      {"bad guid", h + "template T { <zz> DWORD a; }", DXFILEERR_PARSEERROR, "GUID"},
      {"nested too deeply", Nested(XFILE_MAX_DEPTH + 8), DXFILEERR_PARSEERROR, "nested too deeply"},
      {"templates too deep", ChainedTemplates(XFILE_MAX_DEPTH + 8), DXFILEERR_BADTYPE, "nested too deeply"},
      {"word out of range", h + "Header { 70000; 0; 0; }", DXFILEERR_BADVALUE, "out of range"},
      {"negative dword", h + "Header { 1; 0; -1; }", DXFILEERR_BADVALUE, "out of range"},
      {"float for integer", h + "Header { 1.5; 0; 0; }", DXFILEERR_BADVALUE, "expected an integer"},
      {"text for number", h + "Vector { 1; \"x\"; 3; }", DXFILEERR_BADVALUE, "expected a number"},
      {"size of no member", h + "template T { array DWORD a[n]; }", DXFILEERR_BADARRAYSIZE, "no earlier count"},
      {"unknown member type", h + "template T { Thing t; }", DXFILEERR_NOTEMPLATE, "unknown member type"},
      {"empty member type", h + "template E { [...] }\ntemplate T { E e; }", DXFILEERR_BADTYPE, "holds no data"},
      {"stray character", h + "Header { 1; 0; 0; }\n\x01", DXFILEERR_PARSEERROR, "unexpected character"},
      {"stray value", h + "Frame F { 1; }", DXFILEERR_PARSEERROR, "unexpected value"},
      {"empty reference", h + "Frame F { { } }", DXFILEERR_BADDATAREFERENCE, "empty reference"},
      {"bad number", h + "Vector { 1.0x; 2; 3; }", DXFILEERR_PARSEERROR, "malformed number"},
      {"infinite number", h + "Vector { 1e999; 2; 3; }", DXFILEERR_BADVALUE, "out of range"},
      {"float overflow", h + "Vector { 1; 1e39; 3; }", DXFILEERR_BADVALUE, "out of range"},
  };
  for (const BadInput& c : cases) {
    // The output is preset to a non-null value so that every refusal is checked to reset it to
    // null.
    IDirectXFileEnumObject* e = reinterpret_cast<IDirectXFileEnumObject*>(1);
    EXPECT_EQ(c.expected, Open(c.text, &e)) << c.what;
    EXPECT_EQ(nullptr, e) << c.what;
    // Only part of the error text is matched, so the wording around it may change without breaking
    // the test.
    EXPECT_NE(nullptr, std::strstr(XFileGetLastErrorText(), c.message)) << c.what << ": " << XFileGetLastErrorText();
  }
}

TEST_F(XFileReaderTest, FilesAreReadByWindowsPathAndMissingOnesReported) {
  const std::string path = DataPath("polygons.x");
  IDirectXFileEnumObject* e = nullptr;
  // A file on disk is opened by its path, here the POSIX path built by DataPath.
  ASSERT_EQ(DXFILE_OK, file_->CreateEnumObject(const_cast<char*>(path.c_str()), DXFILELOAD_FROMFILE, &e));
  IDirectXFileData* d = nullptr;
  ASSERT_EQ(DXFILE_OK, e->GetNextDataObject(&d));
  const GUID* type = nullptr;
  ASSERT_EQ(DXFILE_OK, d->GetType(&type));
  // The first object in polygons.x has the Mesh template's type GUID.
  EXPECT_TRUE(*type == TID_D3DRMMesh);
  d->Release();
  e->Release();
  // A backslash path to a file that does not exist fails with FILENOTFOUND rather than a parse
  // error.
  EXPECT_EQ(DXFILEERR_FILENOTFOUND,
            file_->CreateEnumObject(const_cast<char*>(".\\no\\such.x"), DXFILELOAD_FROMFILE, &e));
}

}  // namespace
