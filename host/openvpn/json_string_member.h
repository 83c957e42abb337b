#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace host {

// A member of a JSON object as text: a string unchanged, an integer as its signed 64-bit
// decimal text. Nothing for any other kind, for a missing member or a value that is not an
// object, and for an unsigned number beyond the signed 64-bit range (refused, never wrapped).
std::optional<std::string> JsonStringMember(const nlohmann::ordered_json& value, const char* name);

// True when the member is an unsigned number that JsonStringMember refuses.
bool IsOversizedNumberMember(const nlohmann::ordered_json& value, const char* name);

}  // namespace host
