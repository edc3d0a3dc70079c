// The kernel object handle table shared by files, find handles, mappings, mutexes, events and
// threads. Handles are small multiples of 4, never NULL or INVALID_HANDLE_VALUE.
#pragma once

#include <memory>

#include "win32.h"

namespace vz {

// Base of every kernel object; CloseHandle drops the table's reference.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or nullptr.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes the handle; false when it was not in the table.
bool RemoveHandle(HANDLE handle);

// The memory of a page-file mapping (for DIB sections made on one); false for other handles.
// The memory lives as long as the mapping handle or a view of it.
bool GetMappingMemory(HANDLE mapping, unsigned char** data, size_t* size);

}  // namespace vz
