// Names of the graphics result codes for the debug output.
#include <cstring>

#include "direct3d.h"

namespace {

struct ErrorName {
  HRESULT code;
  const char* text;
};

// Searched front to back, so the first entry whose code matches is used; a code not listed falls
// back to "Unknown error".
const ErrorName kErrorNames[] = {
    {S_OK, "No error occurred."},
    {E_FAIL, "Generic failure."},
    {E_INVALIDARG, "Invalid argument."},
    {E_OUTOFMEMORY, "Out of memory."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {DDERR_INVALIDOBJECT, "DDERR_INVALIDOBJECT"},
    {DDERR_INVALIDRECT, "DDERR_INVALIDRECT"},
    {DDERR_SURFACELOST, "DDERR_SURFACELOST"},
    {DDERR_WASSTILLDRAWING, "DDERR_WASSTILLDRAWING"},
    {DDERR_NOTLOCKED, "DDERR_NOTLOCKED"},
    {D3DERR_SCENE_IN_SCENE, "D3DERR_SCENE_IN_SCENE"},
    {D3DERR_SCENE_NOT_IN_SCENE, "D3DERR_SCENE_NOT_IN_SCENE"},
};

}  // namespace

HRESULT D3DXGetErrorString(HRESULT hr, char* buffer, UINT size) {
  if (!buffer) return E_INVALIDARG;
  // A zero-size buffer has no room even for the terminating zero, so nothing is written and the
  // call still succeeds.
  if (size == 0) return S_OK;
  const char* text = "Unknown error";
  for (const ErrorName& name : kErrorNames) {
    if (name.code == hr) {
      text = name.text;
      break;
    }
  }
  // The text is cut to size - 1 bytes to leave room for the zero: with size 5, "Invalid argument."
  // becomes "Inva".
  const size_t length = std::strlen(text) < size - 1 ? std::strlen(text) : size - 1;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return S_OK;
}
