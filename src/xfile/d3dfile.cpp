// The X-file model loader and renderer (see d3dfile.h).
#include "xfile/d3dfile.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "core/debug.h"
#include "dxfile.h"
#include "xfile/d3dmath.h"
#include "xfile/d3dtextr.h"
#include "xfile/d3dutil.h"

namespace {

// Copies at most XFILE_NAME_LENGTH - 1 characters and always terminates, so a longer name is cut
// short and a null source gives an empty name.
void CopyName(char (&dest)[XFILE_NAME_LENGTH], const char* src) {
  std::strncpy(dest, src ? src : "", XFILE_NAME_LENGTH - 1);
  dest[XFILE_NAME_LENGTH - 1] = '\0';
}

void SetIdentity(D3DMATRIX& m) {
  std::memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.0f;
}

// A file object's name, cut to what an object keeps.
std::string ObjectName(IDirectXFileObject* object) {
  // Asks the file layer twice: first for the name's length, then for the name itself. A failure at
  // either step, or a zero length, gives an empty name.
  DWORD length = 0;
  if (FAILED(object->GetName(nullptr, &length)) || length == 0) return std::string();
  // One byte more than reported, all zeroed, so the string ends even if the reported length leaves
  // out the terminator.
  std::vector<char> buffer(length + 1, '\0');
  if (FAILED(object->GetName(buffer.data(), &length))) return std::string();
  return std::string(buffer.data());
}

// Reads the packed data of a file object without ever going past its end.
class DataReader {
 public:
  // A null data pointer gives a reader with nothing left, so every read on it fails instead of
  // touching memory.
  DataReader(const void* data, DWORD size) : m_p(static_cast<const BYTE*>(data)), m_left(data ? size : 0) {}
  bool Dword(DWORD* out) { return Take(out, 4); }
  bool Floats(FLOAT* out, DWORD count) { return Take(out, static_cast<size_t>(count) * 4); }
  // Reads a pointer-sized value, which is how a string field such as a texture file name sits in
  // the packed data.
  bool Pointer(const char** out) { return Take(out, sizeof *out); }
  // Whether count items of size bytes are still there (so arrays can be sized safely first).
  bool Has(DWORD count, size_t size) const { return static_cast<uint64_t>(count) * size <= m_left; }
  // Where the next read would start. LoadMesh keeps this to find face indices again after skipping
  // over them.
  const BYTE* Here() const { return m_p; }

 private:
  bool Take(void* out, size_t size) {
    // Every read is all-or-nothing: a short buffer leaves both the output and the position
    // untouched. The copy goes through memcpy, so unaligned packed fields are fine.
    if (size > m_left) return false;
    std::memcpy(out, m_p, size);
    m_p += size;
    m_left -= static_cast<DWORD>(size);
    return true;
  }
  const BYTE* m_p;
  DWORD m_left;
};

// The packed data of an object; E_FAIL when there is none.
HRESULT ObjectData(IDirectXFileData* data, DataReader* reader) {
  DWORD size = 0;
  void* ptr = nullptr;
  // Only the size and the address are wanted. The data stays owned by the file object and is valid
  // while that object is held.
  HRESULT hr = data->GetData(nullptr, &size, &ptr);
  if (FAILED(hr)) return hr;
  *reader = DataReader(ptr, size);
  return S_OK;
}

bool IsType(IDirectXFileData* data, const GUID& type) {
  const GUID* guid = nullptr;
  // False also when the type query succeeds but hands back no GUID.
  return SUCCEEDED(data->GetType(&guid)) && guid && *guid == type;
}

// Child objects of a data object as data objects: nested ones directly, references resolved
// (when wanted). Each one handed to fn is released afterwards; fn's failure stops the walk.
template <class Fn>
HRESULT ForEachChild(IDirectXFileData* parent, bool resolveReferences, Fn fn) {
  // The walk ends normally only at DXFILEERR_NOMOREOBJECTS. Any other failure from the enumeration
  // is passed up.
  for (;;) {
    IDirectXFileObject* child = nullptr;
    HRESULT hr = parent->GetNextObject(&child);
    if (hr == DXFILEERR_NOMOREOBJECTS) return S_OK;
    if (FAILED(hr)) return hr;
    IDirectXFileData* data = nullptr;
    IDirectXFileDataReference* ref = nullptr;
    // A nested data object is handed over directly. A reference is resolved only when
    // resolveReferences is set; otherwise it is skipped like any other object.
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&data)))) {
      hr = fn(data);
      data->Release();
    } else if (resolveReferences &&
               SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)))) {
      // A reference that cannot be resolved stops the whole walk with that error.
      hr = ref->Resolve(&data);
      ref->Release();
      if (SUCCEEDED(hr)) {
        hr = fn(data);
        data->Release();
      }
    } else {
      // Children that are neither data nor a followed reference, such as binary objects, are
      // skipped without error.
      hr = S_OK;
    }
    child->Release();
    if (FAILED(hr)) return hr;
  }
}

// One face of a mesh as read: where its indices are and which group it goes to.
struct Face {
  DWORD count;
  // Points into the mesh's packed file data, so a Face is only usable while that data object is
  // held, which is during LoadMesh.
  const BYTE* indices;  // count packed DWORDs
  DWORD group;
};

DWORD FaceIndex(const Face& f, DWORD i) {
  DWORD v;
  // memcpy rather than a DWORD load, because the packed indices need not be 4-byte aligned.
  std::memcpy(&v, f.indices + static_cast<size_t>(i) * 4, 4);
  return v;
}

// Rejects control characters and any ':' except the drive form. For example, "C:\\t.bmp" passes,
// while "a:b" and "ab:c" fail. An empty name is also refused.
bool IsPlausibleFileName(const char* name) {
  for (size_t i = 0; name[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20) return false;
    if (c == ':') {
      // When i is 1, name[1] is the ':', so reading name[2] stays inside the string, at worst on
      // its terminator.
      const bool drive = i == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
                         (name[2] == '\\' || name[2] == '/');
      if (!drive) return false;
    }
  }
  return name[0] != '\0';
}

void InitWhiteMaterial(D3DMATERIAL7& m) {
  std::memset(&m, 0, sizeof m);
  // Opaque white diffuse and ambient, with specular, emissive and power at zero. The alpha of 1
  // keeps a default group out of the alpha pass.
  m.diffuse.r = m.diffuse.g = m.diffuse.b = m.diffuse.a = 1.0f;
  m.ambient = m.diffuse;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CXFileObject
// ---------------------------------------------------------------------------------------------
CXFileObject::CXFileObject(const char* name)
    : m_pNext(nullptr),
      m_pChild(nullptr),
      m_bHasMeshData(FALSE),
      m_dwNumVertices(0),
      m_pVertices(nullptr),
      m_dwNumIndices(0),
      m_pIndices(nullptr),
      m_dwNumMaterials(0),
      m_bHasAlpha(FALSE) {
  // Objects start as an identity transform with no mesh. Only frames later get a matrix from the
  // file, so meshes inherit their parent's transform unchanged.
  CopyName(m_strName, name);
  SetIdentity(m_mat);
  // Every material group starts white and untextured. A mesh without a material list draws with
  // group 0 in this state.
  for (XFileMaterial& g : m_Material) {
    InitWhiteMaterial(g.m_mtrl);
    g.m_strTexture[0] = '\0';
    g.m_dwNumIndices = 0;
    g.m_pTexture = nullptr;
  }
}

CXFileObject::~CXFileObject() {
  delete[] m_pVertices;
  delete[] m_pIndices;
  // The child owns its own sibling chain, so deleting it frees the whole subtree below. Recursion
  // therefore goes only as deep as the nesting.
  delete m_pChild;
  // The sibling chain may be long: free it in a loop rather than by recursion.
  CXFileObject* next = m_pNext;
  m_pNext = nullptr;
  while (next) {
    CXFileObject* after = next->m_pNext;
    // Cut off before delete, so the deleted sibling's own destructor does not walk the rest of the
    // chain a second time.
    next->m_pNext = nullptr;
    delete next;
    next = after;
  }
}

void CXFileObject::AddNext(CXFileObject* next) {
  CXFileObject* last = this;
  while (last->m_pNext) last = last->m_pNext;
  last->m_pNext = next;
}

void CXFileObject::AddChild(CXFileObject* child) {
  // Children are kept as one sibling chain hanging from m_pChild. The first child starts it and
  // later ones join its end.
  if (m_pChild)
    m_pChild->AddNext(child);
  else
    m_pChild = child;
}

HRESULT CXFileObject::LoadFrame(IDirectXFileData* fileData, int depth) {
  // Bounds the nesting depth. Frame recursion uses the call stack here, and again later in
  // FindObject, EnumObjects and Render.
  if (depth > XFILE_MAX_DEPTH) return DXFILEERR_BADVALUE;
  CXFileObject* frame = new (std::nothrow) CXFileObject(ObjectName(fileData).c_str());
  if (!frame) return E_OUTOFMEMORY;
  // The frame joins the tree before its contents are read. A failure part-way leaves a partial
  // frame, which CXFile::Load then discards together with the whole root.
  AddChild(frame);
  return ForEachChild(fileData, false, [frame, depth](IDirectXFileData* child) -> HRESULT {
    if (IsType(child, TID_D3DRMFrameTransformMatrix)) {
      DataReader r(nullptr, 0);
      HRESULT hr = ObjectData(child, &r);
      if (FAILED(hr)) return hr;
      FLOAT m[16];
      if (!r.Floats(m, 16)) return DXFILEERR_BADVALUE;
      // The 16 floats are taken in file order as the D3DMATRIX fields _11 to _44.
      std::memcpy(&frame->m_mat, m, sizeof m);
      return S_OK;
    }
    if (IsType(child, TID_D3DRMMesh)) return frame->LoadMesh(child);
    // A nested frame becomes a child of this frame. A nested mesh becomes a child object that
    // inherits the frame's transform.
    if (IsType(child, TID_D3DRMFrame)) return frame->LoadFrame(child, depth + 1);
    return S_OK;
  });
}

HRESULT CXFileObject::LoadMaterial(IDirectXFileData* fileData, DWORD group) {
  // Materials past the 16th have no group to go to.
  if (group >= XFILE_MAX_MATERIALS) return S_OK;
  XFileMaterial& g = m_Material[group];
  DataReader r(nullptr, 0);
  HRESULT hr = ObjectData(fileData, &r);
  if (FAILED(hr)) return hr;
  FLOAT v[11];  // face colour RGBA, power, specular RGB, emissive RGB
  if (!r.Floats(v, 11)) return DXFILEERR_BADVALUE;
  std::memset(&g.m_mtrl, 0, sizeof g.m_mtrl);
  g.m_mtrl.diffuse.r = v[0];
  g.m_mtrl.diffuse.g = v[1];
  g.m_mtrl.diffuse.b = v[2];
  g.m_mtrl.diffuse.a = v[3];
  g.m_mtrl.ambient = g.m_mtrl.diffuse;
  g.m_mtrl.power = v[4];
  g.m_mtrl.specular.r = v[5];
  g.m_mtrl.specular.g = v[6];
  g.m_mtrl.specular.b = v[7];
  g.m_mtrl.emissive.r = v[8];
  g.m_mtrl.emissive.g = v[9];
  g.m_mtrl.emissive.b = v[10];
  // One translucent material marks the whole object as alpha. Render then draws all of its groups
  // only in the blended pass.
  if (v[3] < 1.0f) m_bHasAlpha = TRUE;
  return ForEachChild(fileData, false, [&g](IDirectXFileData* child) -> HRESULT {
    if (!IsType(child, TID_D3DRMTextureFilename)) return S_OK;
    DataReader tr(nullptr, 0);
    HRESULT thr = ObjectData(child, &tr);
    if (FAILED(thr)) return thr;
    const char* name = nullptr;
    if (!tr.Pointer(&name) || !name) return DXFILEERR_BADVALUE;
    // The name is kept even when no texture is created, because Render looks the surface up by
    // this name on each draw.
    CopyName(g.m_strTexture, name);
    // A texture that cannot be read leaves the group untextured; the model still loads. Names
    // that cannot be file names (control characters, a ':' other than a drive's) are not even
    // tried: the file layer is not made for them.
    if (IsPlausibleFileName(g.m_strTexture)) TextrCreateFromFile(g.m_strTexture, 0, 0);
    return S_OK;
  });
}

HRESULT CXFileObject::LoadMesh(IDirectXFileData* fileData) {
  DataReader r(nullptr, 0);
  HRESULT hr = ObjectData(fileData, &r);
  if (FAILED(hr)) return hr;

  // Vertex positions, then the faces (each a count and that many vertex indices).
  DWORD numVertices = 0;
  // The size check comes before any allocation, so a huge count in short data is rejected instead
  // of allocating. The unchecked reads below cannot fail after it.
  if (!r.Dword(&numVertices) || !r.Has(numVertices, 12)) return DXFILEERR_BADVALUE;
  std::vector<D3DVERTEX> vertices(numVertices);
  for (D3DVERTEX& v : vertices) {
    FLOAT p[3];
    // Starts each vertex with zero normal and texture coordinates. These stay zero unless a
    // matching normals or texture coordinate block fills them in.
    r.Floats(p, 3);
    v.x = p[0];
    v.y = p[1];
    v.z = p[2];
    v.nx = v.ny = v.nz = 0.0f;
    v.tu = v.tv = 0.0f;
  }
  DWORD numFaces = 0;
  if (!r.Dword(&numFaces) || !r.Has(numFaces, 4)) return DXFILEERR_BADVALUE;
  std::vector<Face> faces(numFaces);
  for (Face& f : faces) {
    // Only the face's position is recorded here. The indices are skipped and read again later
    // through FaceIndex.
    if (!r.Dword(&f.count) || !r.Has(f.count, 4)) return DXFILEERR_BADVALUE;
    f.indices = r.Here();
    f.group = 0;
    for (DWORD i = 0; i < f.count; ++i) {
      DWORD skip;
      r.Dword(&skip);
    }
  }

  // The mesh becomes a child of this object. For a top-level mesh, that is CXFile's root.
  CXFileObject* mesh = new (std::nothrow) CXFileObject(ObjectName(fileData).c_str());
  if (!mesh) return E_OUTOFMEMORY;
  AddChild(mesh);
  // Default of one group, so that without a material list every face lands in group 0.
  mesh->m_dwNumMaterials = 1;

  bool hasNormals = false;
  hr = ForEachChild(fileData, false, [&](IDirectXFileData* child) -> HRESULT {
    DataReader cr(nullptr, 0);
    if (IsType(child, TID_D3DRMMeshMaterialList)) {
      HRESULT chr = ObjectData(child, &cr);
      if (FAILED(chr)) return chr;
      DWORD numMaterials = 0, numFaceIndexes = 0;
      if (!cr.Dword(&numMaterials) || !cr.Dword(&numFaceIndexes) || !cr.Has(numFaceIndexes, 4))
        return DXFILEERR_BADVALUE;
      // The kept group count is clamped to between 1 and XFILE_MAX_MATERIALS. Faces naming a group
      // outside this range are dropped later by drawable.
      mesh->m_dwNumMaterials = numMaterials < 1 ? 1 : (numMaterials > XFILE_MAX_MATERIALS ? XFILE_MAX_MATERIALS : numMaterials);
      // Per-face groups are read only when there is more than one material and an index for every
      // face. For example, 3 materials with 10 indices for 12 faces puts all faces in group 0.
      const bool perFace = numMaterials > 1 && numFaceIndexes >= numFaces;
      for (DWORD f = 0; f < numFaces; ++f) {
        DWORD index = 0;
        if (perFace) cr.Dword(&index);
        faces[f].group = index;
      }
      DWORD group = 0;
      // Materials are numbered in the order they appear, with references followed, so the nth
      // material fills group n.
      return ForEachChild(child, true, [&](IDirectXFileData* material) -> HRESULT {
        if (!IsType(material, TID_D3DRMMaterial)) return S_OK;
        return mesh->LoadMaterial(material, group++);
      });
    }
    if (IsType(child, TID_D3DRMMeshNormals)) {
      HRESULT chr = ObjectData(child, &cr);
      if (FAILED(chr)) return chr;
      DWORD numNormals = 0;
      if (!cr.Dword(&numNormals) || !cr.Has(numNormals, 12)) return DXFILEERR_BADVALUE;
      // A normals block whose count differs from the vertex count is ignored. hasNormals then
      // stays false, and normals are computed instead.
      if (numNormals != numVertices) return S_OK;
      for (D3DVERTEX& v : vertices) {
        FLOAT n[3] = {0.0f, 0.0f, 0.0f};
        cr.Floats(n, 3);
        v.nx = n[0];
        v.ny = n[1];
        v.nz = n[2];
      }
      hasNormals = true;
      return S_OK;
    }
    if (IsType(child, TID_D3DRMMeshTextureCoords)) {
      HRESULT chr = ObjectData(child, &cr);
      if (FAILED(chr)) return chr;
      DWORD numCoords = 0;
      if (!cr.Dword(&numCoords) || !cr.Has(numCoords, 8)) return DXFILEERR_BADVALUE;
      // A mismatched count is ignored and leaves all texture coordinates at 0.
      if (numCoords != numVertices) return S_OK;
      for (D3DVERTEX& v : vertices) {
        FLOAT t[2];
        cr.Floats(t, 2);
        v.tu = t[0];
        v.tv = t[1];
      }
      return S_OK;
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;

  // A face is drawn when it has at least three corners, every corner names a vertex that exists
  // (and fits a 16-bit index) and its material is one of the groups kept; others are skipped.
  const DWORD usable = numVertices < 0x10000u ? numVertices : 0x10000u;
  auto drawable = [&](const Face& f) {
    if (f.count < 3 || f.group >= mesh->m_dwNumMaterials) return false;
    for (DWORD i = 0; i < f.count; ++i)
      if (FaceIndex(f, i) >= usable) return false;
    return true;
  };
  uint64_t numIndices = 0;
  for (const Face& f : faces)
    if (drawable(f)) numIndices += 3ull * (f.count - 2);
  // Keeps the total within the DWORD counter used while filling the buffer.
  if (numIndices > 0xFFFFFFFFull) return DXFILEERR_BADVALUE;

  // At least one element is allocated, so a null pointer only ever means the allocation failed.
  mesh->m_pVertices = new (std::nothrow) D3DVERTEX[numVertices ? numVertices : 1];
  mesh->m_pIndices = new (std::nothrow) WORD[numIndices ? numIndices : 1];
  if (!mesh->m_pVertices || !mesh->m_pIndices) return E_OUTOFMEMORY;
  if (numVertices) std::memcpy(mesh->m_pVertices, vertices.data(), sizeof(D3DVERTEX) * numVertices);
  mesh->m_dwNumVertices = numVertices;

  // The triangle list, group after group; each face becomes a fan around its first corner.
  DWORD at = 0;
  // The index buffer is laid out group by group, with each group's count stored. Render relies on
  // this order when it walks the buffer with a running offset.
  for (DWORD g = 0; g < mesh->m_dwNumMaterials; ++g) {
    const DWORD start = at;
    for (const Face& f : faces) {
      if (f.group != g || !drawable(f)) continue;
      const WORD first = static_cast<WORD>(FaceIndex(f, 0));
      // Fan triangulation around the first corner. A quad 0,1,2,3 gives the triangles (0,1,2) and
      // (0,2,3).
      for (DWORD i = 2; i < f.count; ++i) {
        mesh->m_pIndices[at++] = first;
        mesh->m_pIndices[at++] = static_cast<WORD>(FaceIndex(f, i - 1));
        mesh->m_pIndices[at++] = static_cast<WORD>(FaceIndex(f, i));
      }
    }
    mesh->m_Material[g].m_dwNumIndices = at - start;
  }
  mesh->m_dwNumIndices = at;
  mesh->m_bHasMeshData = TRUE;
  // Normals come from the faces only when the file gave none that fit.
  if (!hasNormals) mesh->ComputeNormals();
  return S_OK;
}

void CXFileObject::ComputeNormals() {
  for (DWORD i = 0; i < m_dwNumVertices; ++i) m_pVertices[i].nx = m_pVertices[i].ny = m_pVertices[i].nz = 0.0f;
  for (DWORD i = 0; i + 2 < m_dwNumIndices; i += 3) {
    D3DVERTEX& a = m_pVertices[m_pIndices[i]];
    D3DVERTEX& b = m_pVertices[m_pIndices[i + 1]];
    D3DVERTEX& c = m_pVertices[m_pIndices[i + 2]];
    const FLOAT e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
    // The cross product (b − a) × (c − b) equals (b − a) × (c − a). The winding of the triangle
    // therefore decides which way the normal faces.
    const FLOAT e2x = c.x - b.x, e2y = c.y - b.y, e2z = c.z - b.z;
    FLOAT nx = e1y * e2z - e1z * e2y;
    FLOAT ny = e1z * e2x - e1x * e2z;
    FLOAT nz = e1x * e2y - e1y * e2x;
    const FLOAT len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A degenerate triangle has no direction to give.
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    // Each face normal is made unit length before it is added. Every triangle touching a vertex
    // weighs the same, whatever its size.
    nx /= len;
    ny /= len;
    nz /= len;
    for (D3DVERTEX* v : {&a, &b, &c}) {
      v->nx += nx;
      v->ny += ny;
      v->nz += nz;
    }
  }
  for (DWORD i = 0; i < m_dwNumVertices; ++i) {
    D3DVERTEX& v = m_pVertices[i];
    const FLOAT len = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
    if (!(len > 0.0f) || !std::isfinite(len)) continue;  // a vertex of no triangle keeps (0, 0, 0)
    v.nx /= len;
    v.ny /= len;
    v.nz /= len;
  }
}

// Searches depth-first in pre-order, comparing names without regard to case. The first match found
// is returned.
CXFileObject* CXFileObject::FindObject(const char* name) {
  for (CXFileObject* obj = this; obj; obj = obj->m_pNext) {
    if (lstrcmpiA(obj->m_strName, name) == 0) return obj;
    if (obj->m_pChild) {
      CXFileObject* found = obj->m_pChild->FindObject(name);
      if (found) return found;
    }
  }
  return nullptr;
}

// fn sees each object together with the transform accumulated from its parents, not including the
// object's own matrix. A TRUE from fn stops the whole walk.
BOOL CXFileObject::EnumObjects(BOOL (*fn)(CXFileObject*, D3DMATRIX*, void*), D3DMATRIX* mat, void* context) {
  for (CXFileObject* obj = this; obj; obj = obj->m_pNext) {
    if (fn(obj, mat, context)) return TRUE;
    if (obj->m_pChild) {
      const D3DMATRIX saved = *mat;
      // Combines this object's matrix with the one passed down, for use by its children only.
      D3DMath_MatrixMultiply(*mat, obj->m_mat, saved);
      const BOOL stop = obj->m_pChild->EnumObjects(fn, mat, context);
      *mat = saved;
      if (stop) return TRUE;
    }
  }
  return FALSE;
}

void CXFileObject::Render(LPDIRECT3DDEVICE7 device, BOOL alphaPass, D3DMATERIAL7* overrideMaterial) {
  for (CXFileObject* obj = this; obj; obj = obj->m_pNext) {
    D3DMATRIX saved, world;
    device->GetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
    // The object's matrix is combined with whatever world transform is current, so frames nest.
    // The earlier transform is put back before moving on to the next sibling.
    D3DMath_MatrixMultiply(world, obj->m_mat, saved);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    // Compares as booleans: opaque objects draw in the pass with alphaPass FALSE, and alpha
    // objects in the pass with TRUE. Children are visited in both passes either way.
    if (obj->m_bHasMeshData && !obj->m_bHasAlpha == !alphaPass) {
      DWORD offset = 0;
      for (DWORD g = 0; g < obj->m_dwNumMaterials; ++g) {
        XFileMaterial& group = obj->m_Material[g];
        if (group.m_dwNumIndices == 0) continue;
        // With an override material, each group's own material and texture are left unset, and
        // whatever texture is already bound stays in use.
        if (overrideMaterial) {
          device->SetMaterial(overrideMaterial);
        } else {
          device->SetMaterial(&group.m_mtrl);
          // Looks the texture up by name on every draw. Groups with no name draw untextured.
          group.m_pTexture = group.m_strTexture[0] ? TextrGetSurface(group.m_strTexture) : nullptr;
          device->SetTexture(0, group.m_pTexture);
        }
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, obj->m_pVertices, obj->m_dwNumVertices,
                                     obj->m_pIndices + offset, group.m_dwNumIndices, 0);
        offset += group.m_dwNumIndices;
      }
    }
    // Children draw with this object's world matrix still set.
    if (obj->m_pChild) obj->m_pChild->Render(device, alphaPass, overrideMaterial);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &saved);
  }
}

// ---------------------------------------------------------------------------------------------
// CXFile
// ---------------------------------------------------------------------------------------------
CXFile::CXFile() : m_pRoot(nullptr) {}

CXFile::~CXFile() { delete m_pRoot; }

HRESULT CXFile::Load(const char* fileName) {
  // The previous model is freed first, so a failed load leaves no model at all.
  delete m_pRoot;
  m_pRoot = nullptr;
  if (!fileName) return E_INVALIDARG;

  IDirectXFile* file = nullptr;
  if (FAILED(DirectXFileCreate(&file))) return E_FAIL;
  if (FAILED(file->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES))) {
    file->Release();
    return E_FAIL;
  }
  IDirectXFileEnumObject* enumObject = nullptr;
  HRESULT hr = file->CreateEnumObject(const_cast<char*>(fileName), DXFILELOAD_FROMFILE, &enumObject);
  // Only a missing file is retried with the media folder path. Other errors fail at once.
  if (hr == DXFILEERR_FILENOTFOUND) {
    // Not beside us: try the sample media folder.
    std::string path = std::string(GetSdkMediaPath()) + fileName;
    hr = file->CreateEnumObject(const_cast<char*>(path.c_str()), DXFILELOAD_FROMFILE, &enumObject);
  }
  if (FAILED(hr)) {
    DebugPrint("%s の読み込みに失敗しました (%s)\n", fileName, XFileGetLastErrorText());
    file->Release();
    return hr;
  }

  m_pRoot = new (std::nothrow) CXFileObject("D3DFile_Root");
  // With no root, the loop is skipped and the failure path below reports the error.
  if (!m_pRoot) hr = E_OUTOFMEMORY;
  while (m_pRoot) {
    IDirectXFileData* data = nullptr;
    hr = enumObject->GetNextDataObject(&data);
    // The end of the file also arrives here, as DXFILEERR_NOMOREOBJECTS.
    if (FAILED(hr)) break;
    // Only top-level frames and meshes are loaded, both as children of the root. Other top-level
    // objects are skipped.
    if (IsType(data, TID_D3DRMFrame))
      hr = m_pRoot->LoadFrame(data);
    else if (IsType(data, TID_D3DRMMesh))
      hr = m_pRoot->LoadMesh(data);
    data->Release();
    if (FAILED(hr)) break;
  }
  // Only reaching the end of the objects counts as success. Any other result discards the partly
  // built tree.
  if (hr == DXFILEERR_NOMOREOBJECTS) {
    hr = S_OK;
  } else {
    DebugPrint("%s の読み込みに失敗しました (hr=%08x %s)\n", fileName, static_cast<unsigned>(hr), XFileGetLastErrorText());
    delete m_pRoot;
    m_pRoot = nullptr;
  }
  enumObject->Release();
  file->Release();
  return hr;
}

HRESULT CXFile::Render(LPDIRECT3DDEVICE7 device, D3DMATERIAL7* overrideMaterial) {
  if (!m_pRoot || !device) return S_OK;
  D3DMATERIAL7 savedMaterial;
  std::memset(&savedMaterial, 0, sizeof savedMaterial);
  D3DMATRIX savedWorld;
  SetIdentity(savedWorld);
  LPDIRECTDRAWSURFACE7 savedTexture = nullptr;
  // Fallback values, in case the device refuses to report its state.
  DWORD alphaBlend = FALSE, srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
  device->GetMaterial(&savedMaterial);
  // GetTexture adds a reference to the surface it returns, which is released once the texture has
  // been set back.
  device->GetTexture(0, &savedTexture);  // handed out with a reference of ours
  device->GetTransform(D3DTRANSFORMSTATE_WORLD, &savedWorld);
  device->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &alphaBlend);
  device->GetRenderState(D3DRENDERSTATE_SRCBLEND, &srcBlend);
  device->GetRenderState(D3DRENDERSTATE_DESTBLEND, &destBlend);

  // Opaque objects draw first, with the blend state as the caller left it. Translucent ones follow
  // with source-alpha blending.
  m_pRoot->Render(device, FALSE, overrideMaterial);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  m_pRoot->Render(device, TRUE, overrideMaterial);

  // Restores material, texture, world transform and blend state, so the caller's device state is
  // unchanged.
  device->SetMaterial(&savedMaterial);
  device->SetTexture(0, savedTexture);
  if (savedTexture) savedTexture->Release();
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &savedWorld);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, alphaBlend);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destBlend);
  return S_OK;
}

CXFileObject* CXFile::FindObject(const char* name) {
  // A null name asks for the root itself.
  if (!name) return m_pRoot;
  return m_pRoot ? m_pRoot->FindObject(name) : nullptr;
}

HRESULT CXFile::GetMeshVertices(const char* name, D3DVERTEX** vertices, DWORD* count) {
  CXFileObject* obj = FindObject(name);
  if (!obj || !vertices || !count) return E_FAIL;
  *vertices = obj->m_pVertices;
  *count = obj->m_dwNumVertices;
  return S_OK;
}

HRESULT CXFile::GetMeshIndices(const char* name, WORD** indices, DWORD* count) {
  CXFileObject* obj = FindObject(name);
  if (!obj || !indices || !count) return E_FAIL;
  *indices = obj->m_pIndices;
  *count = obj->m_dwNumIndices;
  return S_OK;
}

void CXFile::EnumObjects(BOOL (*fn)(CXFileObject*, D3DMATRIX*, void*), D3DMATRIX* start, void* context) {
  if (!m_pRoot || !fn) return;
  D3DMATRIX mat;
  // The walk starts from the given matrix, or from identity when none is given.
  if (start)
    mat = *start;
  else
    SetIdentity(mat);
  m_pRoot->EnumObjects(fn, &mat, context);
}

namespace {
BOOL ScaleOne(CXFileObject* obj, D3DMATRIX*, void* context) {
  const FLOAT factor = *static_cast<FLOAT*>(context);
  // Only vertex positions are scaled. Frame matrices, including their translations, and normals
  // are left as they are.
  for (DWORD i = 0; i < obj->m_dwNumVertices; ++i) {
    obj->m_pVertices[i].x *= factor;
    obj->m_pVertices[i].y *= factor;
    obj->m_pVertices[i].z *= factor;
  }
  // FALSE keeps the walk going, so every object in the tree is visited.
  return FALSE;
}
}  // namespace

void CXFile::ScaleMeshes(FLOAT factor) { EnumObjects(ScaleOne, nullptr, &factor); }
