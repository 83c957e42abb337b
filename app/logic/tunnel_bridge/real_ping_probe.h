#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/data/models/vpn_service.h"
#include "app/logic/tunnel_bridge/still_wanted.h"

namespace app {

class Context;

// Measures one Xray server's delay through the Windows program, on a stripped copy of it.
class RealPingProbe {
 public:
  using OnResult = std::function<void(const std::string& serverId, int64_t delay)>;

  explicit RealPingProbe(Context& ctx) : ctx_(ctx) {}

  // Reports (server id, delay in milliseconds, or -1 above 5000). Any failure prints its kind
  // (never the configuration) and reports nothing; so do AmneziaWG and OpenVPN servers.
  // `stillWanted` is asked when a WARP registration answers: once it says no (a stop, a cancel,
  // a sign-out, or what asked gone with the Context), nothing is stored, sent, reported or
  // printed, and this probe, which may have gone with its Context, is not touched again.
  QCoro::Task<> getRealPingAService(VpnService service, OnResult onResult,
                                    StillWanted stillWanted = {});

  // A copy through the server's JSON form whose Xray configuration keeps only its outbounds,
  // rebuilt from the client model. Throws UnsafeServerConfigError for what the model refuses.
  VpnService strippedCopy(const VpnService& service);

  // What a delay answer reports: no answer counts as 10000; above 5000 is -1 (failed).
  static int64_t reportedDelay(std::optional<int64_t> answer);

 private:
  Context& ctx_;
};

}  // namespace app
