#pragma once

#include "app/data/models/login_rp.h"
#include "app/data/models/shared_optional.h"

namespace app {

// The applied dashboard, held like a std::optional<LoginRp> but shareable: the store writes out
// the very dashboard the screens use, off the UI thread, without a copy. A change made through
// the non-const access while it is shared (a device list trimmed while the store writes) first
// takes a copy of its own, so that the reader never sees it change.
class SharedDashboard : public SharedOptional<LoginRp> {
 public:
  using SharedOptional<LoginRp>::SharedOptional;
  using SharedOptional<LoginRp>::operator*;
  using SharedOptional<LoginRp>::operator->;

  LoginRp& operator*() { return *own(); }
  LoginRp* operator->() { return own(); }
};

}  // namespace app
