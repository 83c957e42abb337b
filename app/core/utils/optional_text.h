#pragma once

#include <optional>
#include <string>

namespace app {

// No text, or an empty one.
inline bool isNullOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace app
