// Kernel objects that WaitForSingleObject can wait on: each kind says what signalled means.
#pragma once

#include "handles.h"

namespace vz {

class WaitableObject : public KernelObject {
 public:
  // WAIT_OBJECT_0 once signalled (taking it, for objects that are taken), WAIT_TIMEOUT when
  // milliseconds (INFINITE: no limit) passed first.
  virtual DWORD Wait(DWORD milliseconds) = 0;
};

}  // namespace vz
