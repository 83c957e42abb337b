#pragma once

#include <string>
#include <string_view>

namespace host {

// Makes a text safe to print as part of one log line: control characters (C0, DEL and the C1
// range) become "\xNN" or "\u00NN", and bytes that are not UTF-8 become "\xNN", so that no text
// from outside can end a line, forge another one or steer the console. Everything else is kept.
std::string EscapeForLog(std::string_view text);

}  // namespace host
