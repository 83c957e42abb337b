#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

#include "app/data/models/vpn_service.h"

namespace app {

class Context;

// Calls that only mobile builds answer; Windows answers each as not implemented.

class DisableBatteryOptimization {
 public:
  // "disableAllOptimizations": its boolean answer, none when absent; failures throw.
  static QCoro::Task<std::optional<bool>> showDisableAllOptimizationsSettings(Context& ctx);
};

class GpsSpoofing {
 public:
  // The boolean answer; false when absent or on any failure.
  static QCoro::Task<bool> isMockAppSelected(Context& ctx);
  static QCoro::Task<bool> isDevModeOn(Context& ctx);
  // "gpsStart" with the server country's latitude and longitude as texts; false without a call
  // when the country has no coordinates, and when absent or on any failure.
  static QCoro::Task<bool> startForService(Context& ctx, VpnService server);
  // The country of the server's code (trimmed, in capitals) by alpha-2 code, or by alpha-3 code
  // when that finds nothing with a latitude and the code has three letters: its (latitude,
  // longitude) when both are known.
  static std::optional<std::pair<double, double>> coordinatesFor(Context& ctx,
                                                                 const VpnService& server);
  // Every failure is swallowed.
  static QCoro::Task<> openDevSettings(Context& ctx);
  static QCoro::Task<> openSettings(Context& ctx);
};

}  // namespace app
