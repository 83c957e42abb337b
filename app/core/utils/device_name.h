#pragma once

#include <string>

#include "app/core/utils/util_services.h"

namespace app {

// The first of "Windows 11", "Windows 10", "Windows 8.1", "Windows 8", "Windows 7",
// "Windows Vista" in the product name; "" when none; "Windows" when the name cannot be read.
std::string getDeviceName(const UtilServices& services);
bool checkWindowsIsOlderThan10(const UtilServices& services);

}  // namespace app
