// The X-file model loader and renderer: a hierarchy of frames and textured meshes read from an
// X file and drawn through Direct3D 7. Each node is a CXFileObject: a frame (name, transform,
// children) or a mesh (vertices, a triangle list grouped by material, up to 16 materials).
#pragma once

#include "direct3d.h"
#include "directdraw.h"
#include "win32.h"

struct IDirectXFileData;

// Materials one mesh keeps; further materials of a mesh are ignored, and so are its faces that use
// them.
#define XFILE_MAX_MATERIALS 16
#define XFILE_NAME_LENGTH 80

// One material group of a mesh.
struct XFileMaterial {
  D3DMATERIAL7 m_mtrl;
  char m_strTexture[XFILE_NAME_LENGTH];
  DWORD m_dwNumIndices;
  LPDIRECTDRAWSURFACE7 m_pTexture;  // the texture last bound for it (the cache's, not AddRef'd)
};

class CXFileObject {
 public:
  explicit CXFileObject(const char* name);
  ~CXFileObject();
  CXFileObject(const CXFileObject&) = delete;
  CXFileObject& operator=(const CXFileObject&) = delete;

  // Loads a frame (with its transform, meshes and nested frames) or a mesh as the last child.
  HRESULT LoadFrame(IDirectXFileData* fileData, int depth = 0);
  HRESULT LoadMesh(IDirectXFileData* fileData);

  void AddChild(CXFileObject* child);
  void AddNext(CXFileObject* next);
  CXFileObject* GetChild() const { return m_pChild; }
  CXFileObject* GetNext() const { return m_pNext; }
  const char* GetName() const { return m_strName; }
  D3DMATRIX* GetMatrix() { return &m_mat; }
  void SetMatrix(const D3DMATRIX& mat) { m_mat = mat; }

  // Depth first (children before the next sibling), names compared without regard to case.
  CXFileObject* FindObject(const char* name);
  // See CXFile::EnumObjects; answers TRUE when the callback stopped the walk.
  BOOL EnumObjects(BOOL (*fn)(CXFileObject*, D3DMATRIX*, void*), D3DMATRIX* mat, void* context);
  // Draws this object, its children and its following siblings: those whose alpha flag equals
  // alphaPass.
  void Render(LPDIRECT3DDEVICE7 device, BOOL alphaPass, D3DMATERIAL7* overrideMaterial);

  // Vertex normals from the triangles (for meshes whose file gives none).
  void ComputeNormals();

  char m_strName[XFILE_NAME_LENGTH];
  CXFileObject* m_pNext;
  CXFileObject* m_pChild;
  D3DMATRIX m_mat;
  BOOL m_bHasMeshData;
  DWORD m_dwNumVertices;
  D3DVERTEX* m_pVertices;
  DWORD m_dwNumIndices;
  WORD* m_pIndices;
  DWORD m_dwNumMaterials;
  XFileMaterial m_Material[XFILE_MAX_MATERIALS];
  BOOL m_bHasAlpha;

 private:
  HRESULT LoadMaterial(IDirectXFileData* fileData, DWORD group);
};

class CXFile {
 public:
  CXFile();
  ~CXFile();
  CXFile(const CXFile&) = delete;
  CXFile& operator=(const CXFile&) = delete;

  // Loads the file (a text X file); any earlier model is dropped first.
  HRESULT Load(const char* fileName);
  // Draws the model: opaque objects first, then the ones with alpha, blended. The device's
  // material, texture 0, world transform and blend states are left as they were. Returns 0.
  HRESULT Render(LPDIRECT3DDEVICE7 device, D3DMATERIAL7* overrideMaterial = nullptr);

  // The first object of that name (null: the root).
  CXFileObject* FindObject(const char* name);
  // The vertex or index array of the named object; E_FAIL when none has that name.
  HRESULT GetMeshVertices(const char* name, D3DVERTEX** vertices, DWORD* count);
  HRESULT GetMeshIndices(const char* name, WORD** indices, DWORD* count);
  // Calls fn for every object, depth first, with the matrix accumulated from start (identity when
  // null) through its parents; fn answering 1 stops the walk.
  void EnumObjects(BOOL (*fn)(CXFileObject*, D3DMATRIX*, void*), D3DMATRIX* start, void* context);
  // Multiplies every vertex position of every mesh by the factor.
  void ScaleMeshes(FLOAT factor);

  CXFileObject* m_pRoot;
};
