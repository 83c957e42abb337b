#pragma once

#include <optional>

#include "host/platform/platform.h"

namespace host {

// The whole environment openvpn.exe and ck-client.exe start with, made afresh from the folders
// Windows names and nothing of this program's: SystemRoot and windir the Windows folder, TEMP
// and TMP its Temp folder, PATH the system folder. Nothing when Windows names either folder not.
std::optional<platform::Platform::Environment> ChildEnvironment(platform::Platform& platform);

}  // namespace host
