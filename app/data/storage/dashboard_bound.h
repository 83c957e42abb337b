#pragma once

#include <cstddef>

#include "app/core/utils/json_limits.h"

namespace app::dashboard_bound {

// The largest stored dashboard: its JSON text is written encrypted into the preferences file,
// whose bound (preferences_file.h) leaves room for exactly this much, and read back under
// json_limits' text bound.
inline constexpr std::size_t kStoredTextBytes = json_limits::kMaxTextBytes;

// The largest dashboard text the client accepts from the backend. The stored text is the
// model's own writing of what was read, which names every member it knows (an answer that
// leaves them out grows by them) and drops what it does not know: a quarter of room keeps every
// accepted dashboard within kStoredTextBytes.
inline constexpr std::size_t kAcceptedTextBytes = kStoredTextBytes / 4 * 3;

}  // namespace app::dashboard_bound
