// The demo backend's servers of the two tunnel protocols, as the application sends them and the
// Windows program's own checks read them: each one a user picks in the demo must get past
// them, so the protocol is walked to its engine (or to the message naming its missing component).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/logic/tunnel_bridge/amnezia_channel.h"
#include "host/awg/awg_config.h"
#include "host/openvpn/openvpn_config_model.h"
#include "host/outside_components.h"
#include "tests/app/logic/logic_fixture.h"
#include "tests/fixtures/test_backend/demo_dashboard.h"

namespace app {
namespace {

// One server of the demo dashboard, with its authorization in the JSON type that the channel
// takes.
struct DemoServer {
  std::string name;
  ProtocolType protocol;
  Json authorization;
};

// Flattens services, countries and servers into one list in dashboard order, leaving out the Xray
// ones. Members are read with at, so a missing one throws and fails the test instead of being
// skipped.
std::vector<DemoServer> tunnelServers() {
  const auto dashboard = nlohmann::json::parse(
      testing::demoDashboardJson(QStringLiteral("https://127.0.0.1:1")).toStdString());
  std::vector<DemoServer> servers;
  for (const auto& protocol : dashboard.at("Services")) {
    for (const auto& country : protocol.at("countries")) {
      for (const auto& server : country.at("servers")) {
        const std::string type = server.at("protocol_type");
        if (type == "v2ray_protocol") continue;
        // The dashboard is parsed into a different JSON type, so the authorization crosses over as
        // text; dump keeps a text quoted, and it therefore stays a text. Whatever is neither Xray
        // nor AWG is taken as OpenVPN.
        servers.push_back({server.at("name"),
                           type == "amneziawg_protocol" ? ProtocolType::amneziawg_protocol
                                                        : ProtocolType::openvpn_protocol,
                           Json::parse(server.at("authorization_string").dump())});
      }
    }
  }
  return servers;
}

class DemoProtocols : public test::LogicFixture {};

TEST_F(DemoProtocols, EachTunnelServerPassesTheProgramsChecks) {
  const auto servers = tunnelServers();
  std::vector<std::string> names;
  for (const auto& server : servers) {
    SCOPED_TRACE(server.name);
    names.push_back(server.name);
    const std::string envelope =
        json::dump(AmneziaChannel(ctx())
                       .buildEnvelope(server.protocol, server.authorization, "d", "1.1.1.1",
                                      "8.8.8.8", "127.0.0.1")
                       .toJson());
    const auto parsed = nlohmann::json::parse(envelope);
    const std::string protocol = parsed.at("protocol");
    if (server.protocol == ProtocolType::amneziawg_protocol) {
      std::string config, reason;
      // The host's check gets the same envelope text that the application would send, so both
      // sides are tested against each other.
      EXPECT_TRUE(host::BuildAwgConfig(envelope, &config, &reason)) << reason;
      EXPECT_EQ(host::RequiredComponents(protocol, envelope),
                (std::vector<std::string>{"tunnel.dll", "wintun.dll"}));
    } else {
      host::OpenVpnConfig config;
      // The result is empty when the configuration is accepted; otherwise it carries the reason in
      // detail.
      const auto refused = host::ParseOpenVpnConfig(
          parsed.at("openvpn_config_data").at("config").get<std::string>(), &config);
      EXPECT_FALSE(refused) << (refused ? refused->detail : "");
      const bool cloaked = parsed.contains("cloak_config_data");
      EXPECT_EQ(cloaked, server.name.find("Cloak") != std::string::npos);
      // Only the last component is compared: a Cloak server must end the list with ck-client.exe,
      // a plain one with openvpn.exe.
      EXPECT_EQ(host::RequiredComponents(protocol, envelope).back(),
                cloaked ? "ck-client.exe" : "openvpn.exe");
    }
  }
  // The exact list keeps the loop from passing over an empty or shortened dashboard.
  EXPECT_EQ(names, (std::vector<std::string>{"Frankfurt AWG", "Frankfurt OpenVPN",
                                             "Amsterdam OpenVPN Cloak"}));
}

}  // namespace
}  // namespace app
