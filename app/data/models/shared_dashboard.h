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

  LoginRp& operator*() { return *changed(); }
  LoginRp* operator->() { return changed(); }
  LoginRp& mutate() {
    if (!has_value()) throw std::bad_optional_access();
    return *changed();
  }

 private:
  // A dashboard changed here is no longer the answer it was read from.
  LoginRp* changed() {
    LoginRp* held = own();
    if (held) held->answerDigest.clear();
    return held;
  }
};

}  // namespace app
