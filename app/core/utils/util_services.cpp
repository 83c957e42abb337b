/*
 * Fills the services with defaults: the product name and network interfaces come from Qt, while
 * both translations return the key itself and ignore the count and arguments.
 */
#include "app/core/utils/util_services.h"

#include <QNetworkInterface>
#include <QSysInfo>

namespace app {

namespace {

std::vector<NetworkInterfaceInfo> systemInterfaces() {
  std::vector<NetworkInterfaceInfo> out;
  for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
    NetworkInterfaceInfo info{iface.name().toStdString(), {}};
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
      const QHostAddress& ip = entry.ip();
      // Link-local addresses are left out along with loopback, so getDeviceLocalIp does not get
      // them from this list.
      if (ip.isLoopback() || ip.isLinkLocal()) continue;
      info.addresses.push_back(ip);
    }
    // An interface is listed even when no address remains, so readers must expect an empty address
    // list.
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace

UtilServices::UtilServices()
    : windowsProductName([]() -> std::optional<std::string> {
        QString name = QSysInfo::prettyProductName();
        // An empty name from Qt becomes none, so callers have one case to test.
        if (name.isEmpty()) return std::nullopt;
        return name.toStdString();
      }),
      networkInterfaces(systemInterfaces),
      translate([](std::string_view key) { return std::string(key); }),
      translatePlural([](std::string_view key, std::int64_t, const std::vector<std::string>&) {
        return std::string(key);
      }) {}

}  // namespace app
