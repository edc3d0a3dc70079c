// Fuzz target of the X-file reader: the input is read as an X file from memory and every object,
// member, child and reference of it is walked; then the same bytes are loaded as a model file
// and its hierarchy walked. Nothing may crash, read out of bounds or leak, and every object the
// reader hands out must be gone once released.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dxfile.h"
#include "fuzz_input.h"
#include "xfile/d3dfile.h"

namespace {

void WalkData(IDirectXFileData* data, int depth) {
  DWORD size = 0;
  void* ptr = nullptr;
  if (SUCCEEDED(data->GetData(nullptr, &size, &ptr)) && size > 0) {
    // Touch every byte of the block the reader claims to own.
    volatile unsigned sum = 0;
    for (DWORD i = 0; i < size; ++i) sum = sum + static_cast<const unsigned char*>(ptr)[i];
  }
  char name[8];
  DWORD length = sizeof name;
  data->GetName(name, &length);
  const GUID* type = nullptr;
  data->GetType(&type);
  if (depth > XFILE_MAX_DEPTH + 2) __builtin_trap();
  for (;;) {
    IDirectXFileObject* child = nullptr;
    if (FAILED(data->GetNextObject(&child))) break;
    IDirectXFileData* childData = nullptr;
    IDirectXFileDataReference* ref = nullptr;
    if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&childData)))) {
      WalkData(childData, depth + 1);
      childData->Release();
    } else if (SUCCEEDED(child->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&ref)))) {
      IDirectXFileData* target = nullptr;
      if (SUCCEEDED(ref->Resolve(&target))) {
        DWORD tsize = 0;
        void* tptr = nullptr;
        target->GetData(nullptr, &tsize, &tptr);
        target->Release();
      }
      ref->Release();
    }
    child->Release();
  }
}

BOOL CountObject(CXFileObject* obj, D3DMATRIX*, void* context) {
  ++*static_cast<int*>(context);
  for (DWORD i = 0; i < obj->m_dwNumIndices; ++i)
    if (obj->m_pIndices[i] >= obj->m_dwNumVertices) __builtin_trap();
  return FALSE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static IDirectXFile* file = nullptr;
  if (!file) {
    PrepareFuzzRun(nullptr);
    if (FAILED(DirectXFileCreate(&file)) ||
        FAILED(file->RegisterTemplates(const_cast<char*>(D3DRM_XTEMPLATES), D3DRM_XTEMPLATE_BYTES)))
      __builtin_trap();
  }
  const LONG before = XFileLiveObjectCount();

  DXFILELOADMEMORY mem = {const_cast<uint8_t*>(data), static_cast<DWORD>(size)};
  IDirectXFileEnumObject* enumObject = nullptr;
  if (SUCCEEDED(file->CreateEnumObject(&mem, DXFILELOAD_FROMMEMORY, &enumObject))) {
    IDirectXFileData* top = nullptr;
    while (SUCCEEDED(enumObject->GetNextDataObject(&top))) {
      WalkData(top, 0);
      top->Release();
    }
    enumObject->Release();
  }
  if (XFileLiveObjectCount() != before) __builtin_trap();

  if (!WriteFuzzInput("fuzz_model.x", data, size)) return 0;
  CXFile model;
  if (SUCCEEDED(model.Load("fuzz_model.x"))) {
    int count = 0;
    model.EnumObjects(CountObject, nullptr, &count);
    model.FindObject("Box");
    model.ScaleMeshes(2.0f);
  }
  if (XFileLiveObjectCount() != before) __builtin_trap();
  return 0;
}
