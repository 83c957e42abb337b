#pragma once

#include <string>
#include <string_view>

#include "host/platform/platform.h"

namespace host {

// The security descriptor of the protected configuration file: a protected access list that
// grants full access to LocalSystem and the built-in Administrators, and to nobody else.
inline constexpr std::string_view kProtectedConfigSddl = "D:P(A;;GA;;;SY)(A;;GA;;;BA)";
// The same for a folder, inherited by what is made in it.
inline constexpr std::string_view kProtectedFolderSddl = "D:P(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)";

// Writes `content` whole into "<LocalAppData>\Orvanta\tunnel.conf", made anew with the
// protected descriptor. Returns the file's path, or an empty path with `failure_message`
// set ("could not resolve LocalAppData", or "building config DACL failed", "could not
// create tunnel config", "could not write tunnel config" with the Win32 error). The message
// never holds the content.
std::u16string WriteProtectedConfigFile(platform::Platform& platform, std::string_view content,
                                        std::string* failure_message);

}  // namespace host
