#pragma once

#include <functional>

namespace app {

// Asked by a bridge right before it sends a connect: false when the user stopped, cancelled or
// signed out while the connect was being prepared, so that nothing is sent. None means always.
using StillWanted = std::function<bool()>;

}  // namespace app
