#pragma once

#include <optional>
#include <string_view>

#include "app/core/constant/enums.h"

namespace app {

// The tunnel technology named by a server's "protocol_type" or a group's "icon" (exact match;
// anything else, none included, is unknown).
ProtocolType selectedProtocolType(std::optional<std::string_view> text);

}  // namespace app
