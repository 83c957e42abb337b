#pragma once

#include <string>
#include <string_view>

namespace app {

// For "fa", Latin digits become Persian digits; for any other language the reverse.
std::string toSpecificLanguage(std::string_view text, std::string_view language);

// "12.0" gives "12"; any other text comes back unchanged.
std::string showDouble(std::string_view text);

}  // namespace app
