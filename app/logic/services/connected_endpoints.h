#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <array>
#include <chrono>
#include <functional>

namespace app {

// The outside services the connected state uses, and the clock its delays are timed on. Lives in
// the Context; tests point them at loopback servers.
struct ConnectedEndpoints {
  // Each answers the caller's address as plain text.
  std::array<QUrl, 3> publicIpServices{
      QUrl("https://api.ipify.org"), QUrl("https://ifconfig.me/ip"), QUrl("https://icanhazip.com")};
  QUrl connectivityCheckUrl{"https://www.gstatic.com/generate_204"};
  // A monotonic clock in milliseconds for timing the delay probe.
  std::function<qint64()> monotonicMs = [] {
    static const QElapsedTimer started = [] {
      QElapsedTimer t;
      t.start();
      return t;
    }();
    return started.elapsed();
  };
};

}  // namespace app
