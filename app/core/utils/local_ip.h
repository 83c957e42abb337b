#pragma once

#include <string>

#include "app/core/utils/util_services.h"

namespace app {

// The machine's LAN address: the first address of a preferred interface ("wlan0", "wlan",
// "wlan1", "ap0", "en0", "eth0"), else the first non-loopback address, else "127.0.0.1".
std::string getDeviceLocalIp(const UtilServices& services);

}  // namespace app
