#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/platform/platform.h"

namespace host {

// The security descriptor of a protected file: owned by the Administrators, with a protected
// access list that grants full access to LocalSystem and the built-in Administrators, and to
// nobody else.
inline constexpr std::string_view kProtectedConfigSddl = "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)";
// The same for the protected folder, inherited by what is made in it.
inline constexpr std::string_view kProtectedFolderSddl = "O:BAD:P(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)";

// "<program folder>\protected", the protected folder's path, or nothing when the program's
// own path cannot be read. Not looked at: a delete in it judges the folder itself.
std::optional<std::u16string> ProtectedDataFolderPath(platform::Platform& platform);

// The protected folder, made, or checked and repaired, just before use (Platform::
// ProtectedFolder). An empty path when it cannot be had, with `failure_message` set ("could
// not resolve the program folder", or "could not prepare the protected folder" with the Win32
// error).
std::u16string PrepareProtectedDataFolder(platform::Platform& platform,
                                          std::string* failure_message);

// Writes `content` whole into the file `file_name` (a path's tail, such as kTunnelConfigFile)
// of the protected folder, made anew with the protected descriptor. Returns the file's path, or
// an empty path with `failure_message` set (the folder's messages above, or "building config
// DACL failed", "could not create tunnel config", "could not write tunnel config" with the
// Win32 error). The message never holds the content.
std::u16string WriteProtectedConfigFile(platform::Platform& platform, std::u16string_view file_name,
                                        std::string_view content, std::string* failure_message);

}  // namespace host
