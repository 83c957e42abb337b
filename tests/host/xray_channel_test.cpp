// The Xray protocol through the real tunnel channel: production engines on the simulated Windows
// side, with the stand-in libxray library loaded for real.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/platform/sim/sim_windows.h"
#include "host/production_engines.h"
#include "tests/host/channel_harness.h"
#include "tests/host/libxray_standin.h"

namespace {

using host::platform::SimNetwork;
using host::platform::SimProcessOutcome;
using host::platform::SimWindows;
using messaging::EncodableList;
using messaging::EncodableValue;

const std::u16string kConfigPath = u"C:\\Program Files\\Orvanta\\protected\\tunnel.conf";
const std::u16string kNetsh = u"C:\\Windows\\system32\\netsh.exe";
const std::u16string kDeleteRule =
    u"netsh advfirewall firewall delete rule name=\"Orvanta LAN Share\"";

// Builds the simulated machine that the production engines run on. The members are declared in
// dependency order: the engines hold on to the simulated Windows side and the log, so they are
// constructed last and destroyed first.
struct SimSide {
  // Without `adapter` the core runs but its adapter never appears.
  explicit SimSide(bool adapter = true) {
    windows.InstallLibrary(u"C:\\Program Files\\Orvanta\\libxray.dll", LIBXRAY_STANDIN_PATH);
    windows.InstallProgram(kNetsh, [](const std::u16string&) { return SimProcessOutcome{0, 15}; });
    // The route carries the same LUID and index as the Ethernet interface, which ties the two
    // together as the machine's physical uplink before any tunnel exists.
    windows.WithNetwork([](SimNetwork& n) {
      n.AddInterface({0x100, 4, u"Ethernet", true, 25, {}});
      host::platform::ForwardRow def;
      def.interface_luid = 0x100;
      def.interface_index = 4;
      n.AddSystemRoute(def);
    });
    // The adapter shows up 500 ms into simulated time, so a connect has to wait for it. Its
    // counters, 4096 and 1024, are the numbers the traffic query must return later.
    if (adapter) windows.ScheduleInterface({0x900, 9, u"Orvanta", true, 5, {4096, 1024}}, 500);
  }
  SimWindows windows;
  host_test::CapturingLog engine_logs;
  host_test::LibXrayStandIn standin{LIBXRAY_STANDIN_PATH};
  host::ProductionEngines engines{windows, engine_logs.log};
};

std::string XrayEnvelope(int port) {
  const std::string config =
      R"({"inbounds":[{"protocol":"socks","listen":"127.0.0.1","port":)" + std::to_string(port) +
      R"(},{"protocol":"http","listen":"0.0.0.0","port":10809}],"outbounds":[]})";
  nlohmann::ordered_json envelope = {{"protocol", "XRAY"},
                                     {"hostName", "h.example"},
                                     {"dns1", "1.1.1.1"},
                                     {"dns2", "8.8.8.8"},
                                     {"xray_config_data", {{"config", config}}},
                                     {"shareVpn", false}};
  return envelope.dump();
}

TEST(XrayChannel, ConnectReportsThenDisconnectLeavesNothingBehind) {
  SimSide sim;
  const int port = sim.standin.FreePort();
  sim.standin.Script("socks_port", std::to_string(port));
  host_test::ChannelHarness h(sim.engines.engines());
  // The startup cleanup also runs netsh. Waiting for its final log line makes the count of one
  // process run below dependable.
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));
  ASSERT_EQ(sim.windows.ProcessRuns().size(), 1u) << "leftover firewall rules are deleted";
  EXPECT_EQ(sim.windows.ProcessRuns()[0].command_line, kDeleteRule);

  h.Call("amneziaConnect", EncodableList{EncodableValue(XrayEnvelope(port))});
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31}));
  EXPECT_TRUE(sim.windows.Exists(kConfigPath));
  EXPECT_TRUE(sim.engines.firewall().RulesInstalled());
  // Records a route by hand so that the disconnect has something to remove; without it the check
  // for an empty record would pass trivially.
  ASSERT_TRUE(sim.engines.routes().AddServerExclusionRoute("203.0.113.5"));

  h.Tick();
  const auto traffic = h.Call("getTunTraffic");
  const auto* list = std::get<EncodableValue>(traffic).As<EncodableList>();
  ASSERT_TRUE(list);
  // A value of another type yields -1, which cannot equal the expected counter, so a wrong
  // encoding fails the check instead of dereferencing an empty result.
  EXPECT_EQ((*list)[0].As<int64_t>() ? *(*list)[0].As<int64_t>() : -1, 4096);
  EXPECT_EQ((*list)[1].As<int64_t>() ? *(*list)[1].As<int64_t>() : -1, 1024);

  // Dropping the states of the connect lets the next comparison show exactly what the disconnect
  // reports.
  h.states().clear();
  h.Call("stopVpnTunnel");
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{41}));
  EXPECT_FALSE(sim.engines.xray().IsRunning());
  EXPECT_FALSE(sim.windows.Exists(kConfigPath));
  EXPECT_TRUE(sim.engines.routes().Recorded().empty());
  EXPECT_FALSE(sim.engines.firewall().RulesInstalled());
  EXPECT_EQ(sim.windows.ProcessRuns().back().command_line, kDeleteRule);
  EXPECT_EQ(sim.standin.Count("outstanding"), 0);
}

TEST(XrayChannel, FailedConnectReportsFailed) {
  SimSide sim;
  sim.standin.Script("run_error", "bad config");
  host_test::ChannelHarness h(sim.engines.engines());
  h.Call("amneziaConnect", EncodableList{EncodableValue(XrayEnvelope(sim.standin.FreePort()))});
  h.Settle();
  // There is no 3 before the 32: a core that refuses its configuration fails before the connecting
  // state is reported.
  EXPECT_EQ(h.states(), (std::vector<int32_t>{32}));
  EXPECT_FALSE(sim.windows.Exists(kConfigPath));
}

// A core that runs but never brings up its adapter: the application hears of the adapter, not
// only of a failed connect, and nothing is left behind.
TEST(XrayChannel, AnAdapterThatNeverAppearsIsReportedAsSuch) {
  SimSide sim(false);
  const int port = sim.standin.FreePort();
  sim.standin.Script("socks_port", std::to_string(port));
  host_test::ChannelHarness h(sim.engines.engines());
  h.Call("amneziaConnect", EncodableList{EncodableValue(XrayEnvelope(port))});
  h.Settle();
  // The adapter code takes the place of 32 here and does not come in addition to it. The 3
  // precedes it because the core had started and its SOCKS inbound was listening.
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, messaging::tunnel_contract::kStateAdapterFailed}));
  EXPECT_FALSE(sim.engines.xray().IsRunning());
  EXPECT_FALSE(sim.windows.Exists(kConfigPath));
  EXPECT_EQ(sim.standin.Count("outstanding"), 0);

  // The next failure of another kind reads as a failed connect again.
  h.states().clear();
  // This also shows that the adapter failure leaves no mark on the engine: the new attempt gets as
  // far as the core and reports the core's refusal.
  sim.standin.Script("run_error", "bad config");
  h.Call("amneziaConnect", EncodableList{EncodableValue(XrayEnvelope(port))});
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{32}));
}

TEST(XrayChannel, DelayTestThroughTheChannel) {
  SimSide sim;
  sim.standin.Script("ping_answer", "245:ok");
  host_test::ChannelHarness h(sim.engines.engines());
  const auto reply = h.Call(
      "getRealPing", EncodableList{EncodableValue("v2"), EncodableValue(R"({"outbounds":[]})"),
                                   EncodableValue("https://cp.example")});
  // The part of "245:ok" before the colon is the delay. It is encoded as a 32-bit integer, unlike
  // the 64-bit traffic counters.
  const auto* delay = std::get<EncodableValue>(reply).As<int32_t>();
  ASSERT_TRUE(delay);
  EXPECT_EQ(*delay, 245);
}

}  // namespace
