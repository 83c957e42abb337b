#pragma once

#include <cstddef>

#include "app/core/utils/json_limits.h"

namespace app::dashboard_bound {

// The largest stored dashboard: its JSON text is written encrypted into the preferences file,
// whose bound (preferences_file.h) leaves room for exactly this much, and read back under
// json_limits' text bound.
inline constexpr std::size_t kStoredTextBytes = json_limits::kMaxTextBytes;

// The largest dashboard text the client accepts from the backend. The stored text is the
// model's own writing of what was read: it drops what the model does not know and names every
// member it knows, so a real dashboard's text keeps about its size, and the quarter of room left
// covers members a dashboard leaves out. One that still grows past kStoredTextBytes is not
// stored, and the copy stored before stays.
inline constexpr std::size_t kAcceptedTextBytes = kStoredTextBytes / 4 * 3;

}  // namespace app::dashboard_bound
