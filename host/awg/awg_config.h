#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/xray/xray_config.h"

namespace host {

// A member read as text: a JSON string unchanged or a JSON integer in signed decimal, cut of
// leading and trailing blanks, tabs, CR and LF; anything else, an empty result, or a value
// that is not an object counts as absent.
std::optional<std::string> JsonFieldText(const XrayJson& value, const char* name);
// A text member whose whole text is a signed base-10 integer within 64 bits.
std::optional<std::int64_t> JsonFieldInteger(const XrayJson& value, const char* name);
// The text before the first comma, cut of blanks and tabs at both ends.
std::string FirstListItem(std::string_view text);
// Appends "<key> = <text>\n" when the member is present.
void WriteConfigLine(std::string& out, const char* key, const XrayJson& data);

// Turns an "AWG" envelope into the AmneziaWG configuration text. False: `reason` says why and
// `config` is left alone.
bool BuildAwgConfig(const std::string& envelope, std::string* config, std::string* reason);

}  // namespace host
