#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "host/native_log.h"
#include "host/platform/platform.h"
#include "host/tunnel_engines.h"

namespace host {

// The program's own route work: host routes that keep a server's traffic out of the tunnel,
// the choice of the physical uplink, the name lookup feeding them and a one-line report of the
// tunnel adapter's routes. The record of added routes lives in memory only, so it only ever
// holds routes this process added. Lock order: the connect lock, an engine's lock, then this
// record's lock.
class Routes final : public ExclusionRoutes {
 public:
  Routes(platform::Platform& platform, NativeLog& log) : platform_(platform), log_(log) {}

  // A /32 route to a dotted IPv4 address through the route that reaches it best now. True when
  // the route exists afterwards; it is then recorded (also when it existed already).
  bool AddServerExclusionRoute(const std::string& address);
  // Deletes every recorded route in the order added, ignoring failures, and empties the record.
  void RemoveServerExclusionRoutes() override;
  // The IPv4 addresses of a name or dotted address, without duplicates; Winsock must be up.
  std::vector<std::string> ResolveIpv4Addresses(const std::string& host);
  // The alias of the connected interface whose default route is cheapest, leaving out the
  // interface named `excluded`; empty when none qualifies.
  std::u16string PhysicalUplinkAlias(const std::u16string& excluded);
  // A summary of the routes on the tunnel adapter.
  std::string TunnelRoutesReport();

  // What the record holds, in order.
  std::vector<platform::ForwardRow> Recorded();

 private:
  platform::Platform& platform_;
  NativeLog& log_;
  std::mutex mutex_;
  std::vector<platform::ForwardRow> recorded_;
};

}  // namespace host
