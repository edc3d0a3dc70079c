// The model loader: frame hierarchy, fans, normals, material groups, references and the faces
// and materials it must skip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dxfile.h"
#include "xfile/d3dfile.h"
#include "xfile/d3dtextr.h"

namespace {

// Data files live under the source tree named by VZ_TEST_SOURCE_DIR, or under the working
// directory when that variable is unset.
std::string DataPath(const char* name) {
  const char* root = std::getenv("VZ_TEST_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/xfile/data/" + name;
}

// Copies the mesh's whole index buffer, so it can be compared with a single vector literal.
std::vector<WORD> Indices(CXFileObject* obj) { return std::vector<WORD>(obj->m_pIndices, obj->m_pIndices + obj->m_dwNumIndices); }

void ExpectNormal(const D3DVERTEX& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(x, v.nx, 1e-5f) << what;
  EXPECT_NEAR(y, v.ny, 1e-5f) << what;
  EXPECT_NEAR(z, v.nz, 1e-5f) << what;
}

// Records XFileLiveObjectCount before each test and checks it again afterwards, so any reader
// object that a Load leaves alive fails the test.
class XFileLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { baseline_ = XFileLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(baseline_, XFileLiveObjectCount()) << "the loader kept a reader object"; }
  HRESULT Load(const char* name) { return model_.Load(DataPath(name).c_str()); }
  // Reports a missing object with a non-fatal expectation and still returns null, so callers
  // assert before they dereference the result.
  CXFileObject* Find(const char* name) {
    CXFileObject* obj = model_.FindObject(name);
    EXPECT_NE(nullptr, obj) << name;
    return obj;
  }
  CXFile model_;
  LONG baseline_ = 0;
};

// Lists children in sibling order: GetChild gives the first and GetNext each following one.
std::vector<std::string> ChildNames(CXFileObject* obj) {
  std::vector<std::string> names;
  for (CXFileObject* c = obj->GetChild(); c; c = c->GetNext()) names.push_back(c->GetName());
  return names;
}

TEST_F(XFileLoaderTest, BuildsTheFrameHierarchy) {
  ASSERT_EQ(S_OK, Load("hierarchy.x"));
  // A null name returns the root that the loader places above the file's top-level objects.
  CXFileObject* root = model_.FindObject(nullptr);
  ASSERT_NE(nullptr, root);
  EXPECT_STREQ("D3DFile_Root", root->GetName());
  EXPECT_EQ((std::vector<std::string>{"Scene_Root", "Loose"}), ChildNames(root));
  CXFileObject* scene = Find("scene_ROOT");  // names are matched without regard to case
  ASSERT_NE(nullptr, scene);
  EXPECT_EQ((std::vector<std::string>{"Arm", "Hand"}), ChildNames(scene));
  // The translation (10, 20, 30) sits in row four of the frame matrix. A frame that holds only
  // child frames has no mesh data.
  EXPECT_FLOAT_EQ(10.0f, scene->m_mat._41);
  EXPECT_FLOAT_EQ(20.0f, scene->m_mat._42);
  EXPECT_FLOAT_EQ(30.0f, scene->m_mat._43);
  EXPECT_FALSE(scene->m_bHasMeshData);
  CXFileObject* arm = Find("ARM");
  ASSERT_NE(nullptr, arm);
  EXPECT_FLOAT_EQ(2.0f, arm->m_mat._11);
  EXPECT_EQ((std::vector<std::string>{"ArmMesh"}), ChildNames(arm));
  CXFileObject* hand = Find("hand");
  ASSERT_NE(nullptr, hand);
  EXPECT_FLOAT_EQ(1.0f, hand->m_mat._11);  // identity without a transform
  EXPECT_FLOAT_EQ(0.0f, hand->m_mat._41);
  EXPECT_EQ(nullptr, model_.FindObject("Nobody"));

  D3DVERTEX* vertices = nullptr;
  DWORD count = 0;
  // Mesh lookups ignore case as well; unknown names give E_FAIL for both vertices and indices.
  ASSERT_EQ(S_OK, model_.GetMeshVertices("armmesh", &vertices, &count));
  EXPECT_EQ(3u, count);
  EXPECT_FLOAT_EQ(1.0f, vertices[2].y);
  WORD* indices = nullptr;
  ASSERT_EQ(S_OK, model_.GetMeshIndices("Loose", &indices, &count));
  EXPECT_EQ(3u, count);
  EXPECT_EQ(E_FAIL, model_.GetMeshVertices("Nobody", &vertices, &count));
  EXPECT_EQ(E_FAIL, model_.GetMeshIndices("Nobody", &indices, &count));
}

// Collects the names and accumulated matrices the enumerator passes, plus the name at which the
// callback asks to stop.
struct Visit {
  std::vector<std::string> names;
  std::vector<D3DMATRIX> matrices;
  std::string stopAt;
};

// Copies the matrix at once, because only a pointer is passed in. Returning TRUE for the stopAt
// name ends the walk.
BOOL Record(CXFileObject* obj, D3DMATRIX* mat, void* context) {
  Visit* v = static_cast<Visit*>(context);
  v->names.push_back(obj->GetName());
  v->matrices.push_back(*mat);
  return v->stopAt == obj->GetName() ? TRUE : FALSE;
}

TEST_F(XFileLoaderTest, EnumeratesDepthFirstWithAccumulatedMatrices) {
  ASSERT_EQ(S_OK, Load("hierarchy.x"));
  Visit all;
  model_.EnumObjects(Record, nullptr, &all);
  // The walk is depth first with each parent before its children, so ArmMesh under Arm comes
  // before Arm's sibling Hand.
  ASSERT_EQ((std::vector<std::string>{"D3DFile_Root", "Scene_Root", "Arm", "ArmMesh", "Hand", "Loose"}), all.names);
  // ArmMesh: scaled by its parent Arm, then moved by Scene_Root.
  EXPECT_FLOAT_EQ(2.0f, all.matrices[3]._11);
  // _11 = 2 together with an unscaled _41 = 10 shows that the child matrix is multiplied by its
  // parent's (scale, then Scene_Root's move). The reverse order would have scaled the move to 20.
  EXPECT_FLOAT_EQ(10.0f, all.matrices[3]._41);
  EXPECT_FLOAT_EQ(30.0f, all.matrices[3]._43);
  // Hand is under Scene_Root only; Loose under the root only.
  EXPECT_FLOAT_EQ(1.0f, all.matrices[4]._11);
  EXPECT_FLOAT_EQ(20.0f, all.matrices[4]._42);
  EXPECT_FLOAT_EQ(0.0f, all.matrices[5]._42);

  // A start matrix is put in front; a callback answering 1 stops the walk.
  D3DMATRIX start;
  std::memset(&start, 0, sizeof start);
  start._11 = start._22 = start._33 = start._44 = 1.0f;
  start._41 = 100.0f;
  Visit stopped;
  stopped.stopAt = "Arm";
  // The start matrix moves x by 100, so Arm receives 10 + 100 = 110 at _41. Returning TRUE at Arm
  // means neither ArmMesh nor anything later is visited.
  model_.EnumObjects(Record, &start, &stopped);
  EXPECT_EQ((std::vector<std::string>{"D3DFile_Root", "Scene_Root", "Arm"}), stopped.names);
  EXPECT_FLOAT_EQ(110.0f, stopped.matrices[2]._41);
}

TEST_F(XFileLoaderTest, ScaleMeshesMultipliesEveryVertexPosition) {
  ASSERT_EQ(S_OK, Load("hierarchy.x"));
  // Every position is multiplied by 3: ArmMesh's second vertex x goes to 3, and Loose's first z to
  // 15.
  model_.ScaleMeshes(3.0f);
  EXPECT_FLOAT_EQ(3.0f, Find("ArmMesh")->m_pVertices[1].x);
  EXPECT_FLOAT_EQ(15.0f, Find("Loose")->m_pVertices[0].z);
  EXPECT_FLOAT_EQ(3.0f, Find("Loose")->m_pVertices[1].y);
}

TEST_F(XFileLoaderTest, PolygonsBecomeFansAroundTheirFirstCorner) {
  ASSERT_EQ(S_OK, Load("polygons.x"));
  CXFileObject* mesh = Find("Polygons");
  ASSERT_NE(nullptr, mesh);
  // A quad gives 2 triangles, a pentagon 3, each (first, previous, current).
  EXPECT_EQ((std::vector<WORD>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 4, 7, 8}), Indices(mesh));
  // Without a material list every triangle goes into one group, which holds all 15 indices.
  EXPECT_EQ(1u, mesh->m_dwNumMaterials);
  EXPECT_EQ(15u, mesh->m_Material[0].m_dwNumIndices);
  EXPECT_FLOAT_EQ(1.0f, mesh->m_Material[0].m_mtrl.diffuse.r);  // white without a material list
  EXPECT_FLOAT_EQ(1.0f, mesh->m_Material[0].m_mtrl.diffuse.a);
}

TEST_F(XFileLoaderTest, NormalsAreComputedWhereTheFileHasNone) {
  ASSERT_EQ(S_OK, Load("normals.x"));
  // Folded: triangle (0,1,2) faces +z, triangle (0,3,1) faces +y; the shared edge averages them.
  CXFileObject* folded = Find("Folded");
  ASSERT_NE(nullptr, folded);
  // Each face adds its normal to its corners and the sums are normalised. (0, 0, 1) + (0, 1, 0)
  // gives (0, 1, 1) / sqrt(2), so both non-zero components equal h.
  const float h = std::sqrt(0.5f);
  ExpectNormal(folded->m_pVertices[0], 0.0f, h, h, "shared corner 0");
  ExpectNormal(folded->m_pVertices[1], 0.0f, h, h, "shared corner 1");
  ExpectNormal(folded->m_pVertices[2], 0.0f, 0.0f, 1.0f, "corner of the first only");
  ExpectNormal(folded->m_pVertices[3], 0.0f, 1.0f, 0.0f, "corner of the second only");

  // Given: the file's own normals and coordinates are kept.
  CXFileObject* given = Find("Given");
  ASSERT_NE(nullptr, given);
  ExpectNormal(given->m_pVertices[0], 1.0f, 0.0f, 0.0f, "given 0");
  ExpectNormal(given->m_pVertices[1], 0.0f, 1.0f, 0.0f, "given 1");
  EXPECT_FLOAT_EQ(1.0f, given->m_pVertices[2].tu);
  EXPECT_FLOAT_EQ(1.0f, given->m_pVertices[2].tv);

  // Mismatched counts: normals computed, coordinates left at 0.
  CXFileObject* mismatched = Find("Mismatched");
  ASSERT_NE(nullptr, mismatched);
  for (DWORD i = 0; i < 3; ++i) {
    ExpectNormal(mismatched->m_pVertices[i], 0.0f, 0.0f, 1.0f, "computed");
    EXPECT_FLOAT_EQ(0.0f, mismatched->m_pVertices[i].tu);
  }
}

// A 2 x 2 true-colour TGA, enough for the texture cache to take the file.
void WriteTga(const char* name) {
  unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  FILE* f = std::fopen(name, "wb");
  ASSERT_NE(nullptr, f);
  std::fwrite(header, 1, sizeof header, f);
  const unsigned char red[3] = {0, 0, 255};
  // Four pixels of bytes 0, 0, 255, which TGA's B, G, R order reads as red.
  for (int i = 0; i < 4; ++i) std::fwrite(red, 1, 3, f);
  std::fclose(f);
}

TEST_F(XFileLoaderTest, FacesAreGroupedPerMaterial) {
  WriteTga("red.tga");
  ASSERT_EQ(S_OK, Load("materials.x"));
  CXFileObject* mesh = Find("Painted");
  ASSERT_NE(nullptr, mesh);
  ASSERT_EQ(2u, mesh->m_dwNumMaterials);
  // Face 1 uses material 0; faces 0 and 2 use material 1.
  EXPECT_EQ((std::vector<WORD>{0, 2, 3, 0, 1, 2, 1, 4, 2}), Indices(mesh));
  // Indices are laid out group by group in material order, and by file order within a group. That
  // is why face 1 of material 0 leads, followed by faces 0 and 2.
  const XFileMaterial& red = mesh->m_Material[0];
  EXPECT_EQ(3u, red.m_dwNumIndices);
  EXPECT_FLOAT_EQ(1.0f, red.m_mtrl.diffuse.r);
  EXPECT_FLOAT_EQ(0.0f, red.m_mtrl.diffuse.g);
  EXPECT_FLOAT_EQ(1.0f, red.m_mtrl.diffuse.a);
  EXPECT_FLOAT_EQ(1.0f, red.m_mtrl.ambient.r);
  EXPECT_FLOAT_EQ(5.0f, red.m_mtrl.power);
  EXPECT_FLOAT_EQ(0.5f, red.m_mtrl.specular.g);
  EXPECT_FLOAT_EQ(0.1f, red.m_mtrl.emissive.r);
  EXPECT_FLOAT_EQ(0.2f, red.m_mtrl.emissive.g);
  EXPECT_FLOAT_EQ(0.3f, red.m_mtrl.emissive.b);
  // The texture name is copied into the group and the texture itself is loaded into the cache.
  EXPECT_STREQ("red.tga", red.m_strTexture);
  EXPECT_NE(nullptr, TextrFind("red.tga")) << "the texture goes through the cache";
  // The second material comes through the reference { Glass }.
  const XFileMaterial& glass = mesh->m_Material[1];
  EXPECT_EQ(6u, glass.m_dwNumIndices);
  EXPECT_FLOAT_EQ(1.0f, glass.m_mtrl.diffuse.b);
  EXPECT_FLOAT_EQ(0.5f, glass.m_mtrl.diffuse.a);
  EXPECT_FLOAT_EQ(10.0f, glass.m_mtrl.power);
  EXPECT_STREQ("", glass.m_strTexture);
  // The glass diffuse alpha of 0.5 marks the whole mesh as having alpha.
  EXPECT_TRUE(mesh->m_bHasAlpha);
  // Removes the cached texture, so later tests start without it.
  TextrDestroy("red.tga");
}

TEST_F(XFileLoaderTest, TextureNamesThatCannotBeFilesAreNotLookedUp) {
  // The name is kept for the group, but no file is looked for.
  FILE* f = std::fopen("odd.x", "wb");
  ASSERT_NE(nullptr, f);
  // One triangle with one material whose texture name contains a colon.
  std::fputs("xof 0302txt 0032\nMesh M { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3; 0, 1, 2;;\n"
             "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"tex:ture\"; } } } }",
             f);
  std::fclose(f);
  // Load is given a bare name here, so odd.x is read from the working directory, where it was just
  // written.
  ASSERT_EQ(S_OK, model_.Load("odd.x"));
  EXPECT_STREQ("tex:ture", Find("M")->m_Material[0].m_strTexture);
  EXPECT_EQ(nullptr, TextrFind("tex:ture"));
}

TEST_F(XFileLoaderTest, BadFacesAndExtraMaterialsAreSkipped) {
  ASSERT_EQ(S_OK, Load("faults.x"));
  CXFileObject* mesh = Find("Faulty");
  ASSERT_NE(nullptr, mesh);
  // Kept: (0,1,2) in group 0 and (0,2,3) in group 1. Skipped: 2 corners, 0 corners, corner 9 of
  // 4 vertices, and the quad that names material 17.
  EXPECT_EQ((std::vector<WORD>{0, 1, 2, 0, 2, 3}), Indices(mesh));
  // The material count is capped at XFILE_MAX_MATERIALS. Materials past the cap are dropped, and
  // the faces that name them are skipped instead of being put in a group.
  EXPECT_EQ(static_cast<DWORD>(XFILE_MAX_MATERIALS), mesh->m_dwNumMaterials);
  EXPECT_EQ(3u, mesh->m_Material[0].m_dwNumIndices);
  EXPECT_EQ(3u, mesh->m_Material[1].m_dwNumIndices);
  for (DWORD g = 2; g < XFILE_MAX_MATERIALS; ++g) EXPECT_EQ(0u, mesh->m_Material[g].m_dwNumIndices);
  EXPECT_FLOAT_EQ(1.0f, mesh->m_Material[1].m_mtrl.diffuse.g);
  EXPECT_FALSE(mesh->m_bHasAlpha) << "the 18th material (with alpha) is ignored";
}

TEST_F(XFileLoaderTest, FailuresLeaveNoModel) {
  ASSERT_EQ(S_OK, Load("hierarchy.x"));
  // A missing file: the earlier model is gone too.
  EXPECT_EQ(DXFILEERR_FILENOTFOUND, Load("missing.x"));
  EXPECT_EQ(nullptr, model_.FindObject(nullptr));

  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"syntax", "xof 0302txt 0032\nFrame F { Mesh M { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3; 0, 1, 2;;"},
      {"dangling material", "xof 0302txt 0032\nMesh M { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3; 0, 1, 2;;\n"
                            "MeshMaterialList { 1; 1; 0;; { Nowhere } } }"},
  };
  // Each case is written to bad.x and loaded. The first leaves its braces unclosed; the second
  // refers to a Nowhere object that the file never defines.
  for (const Case& c : cases) {
    FILE* f = std::fopen("bad.x", "wb");
    ASSERT_NE(nullptr, f);
    std::fputs(c.text, f);
    std::fclose(f);
    EXPECT_TRUE(FAILED(model_.Load("bad.x"))) << c.what;
    EXPECT_EQ(nullptr, model_.FindObject(nullptr)) << c.what;
  }
}

}  // namespace
