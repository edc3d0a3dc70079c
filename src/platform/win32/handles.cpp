#include "handles.h"

#include "handle_table.h"

namespace vz {
namespace {

HandleTable<KernelObject>& Table() {
  // Lives until exit, so it stays usable from any destructor.
  static auto* table = new HandleTable<KernelObject>(0x100);
  return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  return reinterpret_cast<HANDLE>(Table().Add(std::move(object)));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  return Table().Find(reinterpret_cast<uintptr_t>(handle));
}

bool RemoveHandle(HANDLE handle) { return Table().Remove(reinterpret_cast<uintptr_t>(handle)); }

}  // namespace vz
