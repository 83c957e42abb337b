#pragma once

#include <string>

namespace app {

// The user's roaming application-data folder as Windows names it (FOLDERID_RoamingAppData),
// with native separators; "" when it cannot be read. Qt-free, Windows only.
std::u16string roamingAppDataFolder();

}  // namespace app
