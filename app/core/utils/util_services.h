#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One network interface with its addresses (loopback and link-local addresses left out).
struct NetworkInterfaceInfo {
  std::string name;
  std::vector<QHostAddress> addresses;
};

// The outside services the shared helpers use, held by the Context. Production values are set
// by the constructor; tests replace them. The time is the Scheduler's.
struct UtilServices {
  UtilServices();

  // The Windows product name ("Windows 10 Pro", ...); none when it cannot be read.
  std::function<std::optional<std::string>()> windowsProductName;
  // The machine's network interfaces in the system's order.
  std::function<std::vector<NetworkInterfaceInfo>()> networkInterfaces;
  // Opens an address in the default browser; false when it could not. Unset until the desktop
  // URL launcher is wired in, which counts as a failure.
  std::function<bool(const QUrl&)> openUrl;
  // The translation of a key in the current language; the key itself until the translation
  // tables are wired in.
  std::function<std::string(std::string_view key)> translate;
  // The text of a key with a count in the plural form the current language gives it ("{count}"
  // the count, "{}" the arguments in order); the key itself until the tables are wired in.
  std::function<std::string(std::string_view key, std::int64_t count,
                            const std::vector<std::string>& args)>
      translatePlural;
};

}  // namespace app
