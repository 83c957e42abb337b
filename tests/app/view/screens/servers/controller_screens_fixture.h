#pragma once

#include <functional>

#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/support/controllers_access.h"

namespace app::test {

// The real connection controller over the Windows program's real tunnel channel (scripted
// engines) on the messenger, on virtual time, with recording toasts, dialogs and navigation.
class ControllerScreensFixture : public WithTunnelPeer<ControllerFixture> {
 protected:
  ControllerScreensFixture() { initControllers(ctx()); }
  ~ControllerScreensFixture() override {
    // Nothing the controller started may answer into a destroyed context.
    runUntil([&] {
      settle();
      return !connectedInfo().isFetchingPublicIp() && !connectedInfo().isPingingConnectedServer();
    });
    settle();
  }

  // One v2ray group "g1" with a country "DE" of the given servers; selects the group and its
  // first server.
  Protocols applyDashboard(std::vector<VpnService> servers) {
    Protocols group;
    group.id = "g1";
    group.name = "V2ray";
    group.icon = "v2ray";
    CountryServices country;
    country.countryNameTranslations = Json{{"en", "Germany"}, {"fa", "آلمان"}};
    country.servers = std::move(servers);
    group.countries = std::vector<CountryServices>{country};
    LoginRp dashboard;
    dashboard.data.emplace();
    dashboard.data->services = std::vector<Protocols>{group};
    arrange(ctx()).dashboard() = dashboard;
    arrange(ctx()).isDashboardLoaded() = true;
    arrange(ctx()).selectedProtocol() = group;
    if (!group.countries->front().servers->empty())
      selection().setVpnService(group.countries->front().servers->front());
    return group;
  }
};

}  // namespace app::test
