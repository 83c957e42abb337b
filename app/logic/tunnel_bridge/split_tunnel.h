#pragma once

#include <string>
#include <vector>

namespace app {

class Context;

// The per-application split-tunnel members of the connect envelope.
class SplitTunnel {
 public:
  explicit SplitTunnel(Context& ctx) : ctx_(ctx) {}

  // The distinct texts of the box "directedAppBox", in the box's order.
  std::vector<std::string> selectedApps();

  struct Fields {
    int appSplitTunnelType = 0;
    std::vector<std::string> splitTunnelApps;
  };
  // The stored mode when it is not 0 and some application is listed, with the list; else 0 and
  // no applications.
  Fields envelopeFields();

 private:
  Context& ctx_;
};

}  // namespace app
