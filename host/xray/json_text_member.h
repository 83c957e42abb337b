#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace host {

// A member read as text: a string unchanged, an integer as its decimal text; any other kind,
// or no such member, gives nothing.
std::optional<std::string> JsonTextMember(const nlohmann::ordered_json& object, const char* name);

}  // namespace host
