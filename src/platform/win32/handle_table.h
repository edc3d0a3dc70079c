// A thread-safe table that hands out small, stable handle values for shared objects. The kernel
// handles and the GDI objects each keep one, starting at different values so that a handle of one
// kind is never mistaken for the other.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vz {

template <class Object>
class HandleTable {
 public:
  explicit HandleTable(uintptr_t first) : first_(first), next_(first) {}

  // Handles are multiples of 4 from the first value on; a value still in use is skipped after
  // the counter wraps.
  uintptr_t Add(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    uintptr_t value;
    do {
      value = next_;
      next_ += 4;
      if (next_ >= 0x7FFFFFF0u) next_ = first_;
    } while (objects_.count(value) != 0);
    objects_.emplace(value, std::move(object));
    return value;
  }

  // The object behind a handle, or nullptr.
  std::shared_ptr<Object> Find(uintptr_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(value);
    return it == objects_.end() ? nullptr : it->second;
  }

  // False when the handle was not in the table. The object is destroyed outside the lock, so
  // its destructor may use the table.
  bool Remove(uintptr_t value) {
    std::shared_ptr<Object> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(value);
    if (it == objects_.end()) return false;
    dropped = std::move(it->second);
    objects_.erase(it);
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects_;
  const uintptr_t first_;
  uintptr_t next_;
};

}  // namespace vz
