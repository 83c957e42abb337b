#pragma once

#include <string>
#include <string_view>

namespace app {

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaceAll(std::string text, std::string_view from, std::string_view to);

// Without leading and trailing white space.
std::string trimmed(std::string_view text);

}  // namespace app
