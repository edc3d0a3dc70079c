// Our own reader of DirectX X files in the text format ("xof 0302txt 0032"), shaped like the
// DirectX file interface the model loader calls: a file object that registers templates and opens
// enumerations, top-level data objects handed out one by one, their child objects (nested data
// objects and "{ name }" references) and the packed member data of each object.
//
// Data is laid out the way the binary interface hands it out: members packed in template order
// without padding, WORD 2 bytes, DWORD/FLOAT 4, DOUBLE 8, CHAR/UCHAR/BYTE 1, STRING a char pointer
// that stays valid while any object of the enumeration is alive. Arrays take their sizes from
// earlier members of the same template or from constants.
//
// Malformed input is refused with a DXFILEERR_* code and a text naming the line
// (XFileGetLastErrorText): nesting is bounded (XFILE_MAX_DEPTH), every array count is checked
// against the data left in the file before anything is allocated, and nothing is read past the
// end of the buffer. Objects keep real reference counts; getters hand out a reference the caller
// releases.
#pragma once

#include "directdraw.h"
#include "win32.h"

// ---------------------------------------------------------------------------------------------
// Result codes
// ---------------------------------------------------------------------------------------------
#define DXFILE_OK S_OK
#define DXFILEERR_BADOBJECT VZ_MAKE_DDHRESULT(850)
#define DXFILEERR_BADVALUE VZ_MAKE_DDHRESULT(851)
#define DXFILEERR_BADTYPE VZ_MAKE_DDHRESULT(852)
#define DXFILEERR_BADALLOC VZ_MAKE_DDHRESULT(854)
#define DXFILEERR_NOTFOUND VZ_MAKE_DDHRESULT(855)
#define DXFILEERR_FILENOTFOUND VZ_MAKE_DDHRESULT(857)
#define DXFILEERR_BADFILETYPE VZ_MAKE_DDHRESULT(861)
#define DXFILEERR_BADFILEVERSION VZ_MAKE_DDHRESULT(862)
#define DXFILEERR_BADFILEFLOATSIZE VZ_MAKE_DDHRESULT(863)
#define DXFILEERR_BADFILE VZ_MAKE_DDHRESULT(865)
#define DXFILEERR_PARSEERROR VZ_MAKE_DDHRESULT(866)
#define DXFILEERR_NOTEMPLATE VZ_MAKE_DDHRESULT(867)
#define DXFILEERR_BADARRAYSIZE VZ_MAKE_DDHRESULT(868)
#define DXFILEERR_BADDATAREFERENCE VZ_MAKE_DDHRESULT(869)
#define DXFILEERR_NOMOREOBJECTS VZ_MAKE_DDHRESULT(871)

// Load options of CreateEnumObject.
typedef DWORD DXFILELOADOPTIONS;
#define DXFILELOAD_FROMFILE 0x00u
#define DXFILELOAD_FROMMEMORY 0x02u

// The source of DXFILELOAD_FROMMEMORY.
typedef struct _DXFILELOADMEMORY {
  LPVOID lpMemory;
  DWORD dSize;
} DXFILELOADMEMORY, *LPDXFILELOADMEMORY;

// Limits of the reader.
#define XFILE_MAX_DEPTH 32                 // nesting of data objects and of templates in templates
#define XFILE_MAX_FILE_BYTES (64u << 20)   // larger files are refused

// ---------------------------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------------------------
struct IDirectXFile;
struct IDirectXFileEnumObject;
struct IDirectXFileObject;
struct IDirectXFileData;
struct IDirectXFileDataReference;
typedef IDirectXFile* LPDIRECTXFILE;
typedef IDirectXFileEnumObject* LPDIRECTXFILEENUMOBJECT;
typedef IDirectXFileObject* LPDIRECTXFILEOBJECT;
typedef IDirectXFileData* LPDIRECTXFILEDATA;
typedef IDirectXFileDataReference* LPDIRECTXFILEDATAREFERENCE;

extern const IID IID_IDirectXFile;
extern const IID IID_IDirectXFileEnumObject;
extern const IID IID_IDirectXFileObject;
extern const IID IID_IDirectXFileData;
extern const IID IID_IDirectXFileDataReference;

struct IDirectXFile : IUnknown {
  // Opens an enumeration of the top-level data objects of a file (pvSource is the file name) or
  // of a memory block (pvSource points to a DXFILELOADMEMORY). The whole file is read and checked
  // here; templates in it are known to that enumeration only.
  virtual HRESULT CreateEnumObject(LPVOID pvSource, DXFILELOADOPTIONS dwLoadOptions,
                                   LPDIRECTXFILEENUMOBJECT* ppEnumObj) = 0;
  // Registers the templates of a text X file held in memory (it may hold templates only). A
  // template whose name is known already keeps its first definition.
  virtual HRESULT RegisterTemplates(LPVOID pvData, DWORD cbSize) = 0;
};

struct IDirectXFileEnumObject : IUnknown {
  // The next top-level data object; DXFILEERR_NOMOREOBJECTS after the last.
  virtual HRESULT GetNextDataObject(LPDIRECTXFILEDATA* ppDataObj) = 0;
  // A data object of the file (at any depth) by its GUID or its name; DXFILEERR_NOTFOUND.
  virtual HRESULT GetDataObjectById(REFGUID rguid, LPDIRECTXFILEDATA* ppDataObj) = 0;
  virtual HRESULT GetDataObjectByName(LPCSTR szName, LPDIRECTXFILEDATA* ppDataObj) = 0;
};

struct IDirectXFileObject : IUnknown {
  // Copies the name (terminated) into the buffer; with a null buffer only *pdwBufLen is set to the
  // size needed. DXFILEERR_BADVALUE when the buffer is too small. An unnamed object has "".
  virtual HRESULT GetName(LPSTR pstrNameBuf, LPDWORD pdwBufLen) = 0;
  // The object's own GUID (all zero when the file gives none).
  virtual HRESULT GetId(LPGUID pGuid) = 0;
};

struct IDirectXFileData : IDirectXFileObject {
  // The packed data of the whole object (szMember null) or of one top-level member by name.
  // The pointer stays valid while the object is alive.
  virtual HRESULT GetData(LPCSTR szMember, DWORD* pcbSize, void** ppvData) = 0;
  // The GUID of the object's template.
  virtual HRESULT GetType(const GUID** ppguid) = 0;
  // The next child: an IDirectXFileData or an IDirectXFileDataReference (query for the one you
  // want); DXFILEERR_NOMOREOBJECTS after the last.
  virtual HRESULT GetNextObject(LPDIRECTXFILEOBJECT* ppChildObj) = 0;
};

struct IDirectXFileDataReference : IDirectXFileObject {
  // The data object the reference names; DXFILEERR_BADDATAREFERENCE when the file has none.
  virtual HRESULT Resolve(LPDIRECTXFILEDATA* ppDataObj) = 0;
};

HRESULT DirectXFileCreate(LPDIRECTXFILE* lplpDirectXFile);

// The text of the last failure of this thread ("" when none): what was wrong and on which line.
const char* XFileGetLastErrorText();
// Objects of the reader alive right now (files, enumerations, data objects, references): what a
// caller that releases everything it got leaves behind is zero.
LONG XFileLiveObjectCount();

// ---------------------------------------------------------------------------------------------
// The standard templates of retained-mode models, and their GUIDs
// ---------------------------------------------------------------------------------------------
// A text X file of templates only (Header, Vector, Coords2d, Matrix4x4, ColorRGBA, ColorRGB,
// IndexedColor, Boolean, Boolean2d, MaterialWrap, TextureFilename, Material, MeshFace,
// MeshFaceWraps, MeshTextureCoords, MeshMaterialList, MeshNormals, MeshVertexColors, Mesh,
// FrameTransformMatrix, Frame, FloatKeys, TimedFloatKeys, AnimationKey, AnimationOptions,
// Animation, AnimationSet), for RegisterTemplates.
extern const char D3DRM_XTEMPLATES[];
extern const DWORD D3DRM_XTEMPLATE_BYTES;

extern const GUID TID_D3DRMHeader;
extern const GUID TID_D3DRMVector;
extern const GUID TID_D3DRMCoords2d;
extern const GUID TID_D3DRMMatrix4x4;
extern const GUID TID_D3DRMColorRGBA;
extern const GUID TID_D3DRMColorRGB;
extern const GUID TID_D3DRMIndexedColor;
extern const GUID TID_D3DRMBoolean;
extern const GUID TID_D3DRMBoolean2d;
extern const GUID TID_D3DRMMaterialWrap;
extern const GUID TID_D3DRMTextureFilename;
extern const GUID TID_D3DRMMaterial;
extern const GUID TID_D3DRMMeshFace;
extern const GUID TID_D3DRMMeshFaceWraps;
extern const GUID TID_D3DRMMeshTextureCoords;
extern const GUID TID_D3DRMMeshMaterialList;
extern const GUID TID_D3DRMMeshNormals;
extern const GUID TID_D3DRMMeshVertexColors;
extern const GUID TID_D3DRMMesh;
extern const GUID TID_D3DRMFrameTransformMatrix;
extern const GUID TID_D3DRMFrame;
extern const GUID TID_D3DRMFloatKeys;
extern const GUID TID_D3DRMTimedFloatKeys;
extern const GUID TID_D3DRMAnimationKey;
extern const GUID TID_D3DRMAnimationOptions;
extern const GUID TID_D3DRMAnimation;
extern const GUID TID_D3DRMAnimationSet;
