#pragma once

#include <string>

namespace app {

// The user's roaming application-data folder as Windows names it (FOLDERID_RoamingAppData),
// with native separators; "" when it cannot be read. Qt-free, Windows only.
std::u16string roamingAppDataFolder();

// The Windows system folder (GetSystemDirectory; C:\Windows\System32 as a rule), with native
// separators; "" when it cannot be read. The system's own programs are started from here by
// their full path, never looked up on the search path.
std::u16string systemFolder();

}  // namespace app
