#pragma once

#include <cstddef>
#include <string_view>

#include "host/xray/xray_config.h"

namespace host {

// Bounds on the JSON texts the engine reads: the envelope and the server's configuration in
// it. Far above any real document; they keep a hostile one from exhausting the stack (copying,
// dumping and destroying recurse) or the time (an insertion-ordered object checks each new key
// against all earlier ones).
inline constexpr int kMaxJsonDepth = 512;
inline constexpr std::size_t kMaxJsonObjectMembers = 10000;

// The document of the text; a discarded value when it is not one JSON document or exceeds a
// bound. Never throws.
XrayJson ParseBoundedJson(std::string_view text);

}  // namespace host
