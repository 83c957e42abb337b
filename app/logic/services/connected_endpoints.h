#pragma once

#include <QUrl>
#include <array>

namespace app {

// The outside services the connected state uses. Lives in the Context; tests point them at
// loopback servers.
struct ConnectedEndpoints {
  // Each answers the caller's address as plain text.
  std::array<QUrl, 3> publicIpServices{
      QUrl("https://api.ipify.org"), QUrl("https://ifconfig.me/ip"), QUrl("https://icanhazip.com")};
  QUrl connectivityCheckUrl{"https://www.gstatic.com/generate_204"};
};

}  // namespace app
