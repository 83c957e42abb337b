/*
 * Picks one address to show for this machine in two passes over a single snapshot of the
 * interfaces: first by interface name, then by the first address that is not loopback.
 */
#include "app/core/utils/local_ip.h"

#include <algorithm>

namespace app {

std::string getDeviceLocalIp(const UtilServices& services) {
  try {
    const auto interfaces = services.networkInterfaces();
    // The order of this list decides, not the order in which the system reports its interfaces.
    for (const char* preferred : {"wlan0", "wlan", "wlan1", "ap0", "en0", "eth0"}) {
      auto it = std::find_if(interfaces.begin(), interfaces.end(),
                             [&](const NetworkInterfaceInfo& i) { return i.name == preferred; });
      // A preferred interface without addresses is passed over and the next name is tried.
      if (it != interfaces.end() && !it->addresses.empty()) {
        return it->addresses.front().toString().toStdString();
      }
    }
    for (const auto& iface : interfaces) {
      for (const QHostAddress& address : iface.addresses) {
        if (!address.isLoopback()) return address.toString().toStdString();
      }
    }
  } catch (...) {
    // Any failure gives the loopback address.
  }
  return "127.0.0.1";
}

}  // namespace app
