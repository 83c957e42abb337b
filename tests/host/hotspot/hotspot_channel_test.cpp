// Mobile Hotspot sharing through the real tunnel channel: production engines on the simulated
// Windows side, with the stand-in libxray library loaded for real.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/platform/sim/sim_windows.h"
#include "host/production_engines.h"
#include "tests/host/channel_harness.h"
#include "tests/host/libxray_standin.h"
#include "tests/support/gate.h"

namespace {

using host::platform::SimConnectionProfile;
using host::platform::SimNetwork;
using host::platform::SimProcessOutcome;
using host::platform::SimTethering;
using host::platform::SimWindows;
using messaging::EncodableList;
using messaging::EncodableValue;
using namespace std::chrono_literals;

// Names both the adapter and, through its GUID, the connection profile; the two must agree or the
// hotspot start finds no profile for the tunnel.
constexpr std::uint64_t kTunnelLuid = 0x900;

struct SimSide {
  SimSide() {
    windows.InstallLibrary(u"C:\\Program Files\\Orvanta\\libxray.dll", LIBXRAY_STANDIN_PATH);
    windows.InstallProgram(u"C:\\Windows\\system32\\netsh.exe", [](const std::u16string&) {
      return SimProcessOutcome{0, 15};
    });
    windows.WithNetwork([](SimNetwork& n) {
      n.AddInterface({0x100, 4, u"Ethernet", true, 25, {}});
    });
    // The adapter is due at 500 ms and its profile at 2500 ms, so a hotspot start that begins as
    // soon as the adapter is up finds no profile at first and has to keep trying.
    windows.ScheduleInterface({kTunnelLuid, 9, u"Orvanta", true, 5, {}}, 500);
    // Windows lists the tunnel's connection profile a while after its adapter appears.
    SimConnectionProfile tunnel;
    tunnel.adapter_id = SimTethering::AdapterGuid(kTunnelLuid);
    tunnel.appears_at_ms = 2500;
    windows.Tethering().AddProfile(tunnel);
    windows.Tethering().SetAccessPoint(u"Orvanta-Share", u"hotspot-pass-1");
    standin.Script("socks_port", std::to_string(port));
  }
  SimTethering& tethering() { return windows.Tethering(); }

  SimWindows windows;
  host_test::CapturingLog engine_logs;
  host_test::LibXrayStandIn standin{LIBXRAY_STANDIN_PATH};
  int port = standin.FreePort();
  host::ProductionEngines engines{windows, engine_logs.log};
};

// The inner config travels as a JSON string inside the envelope, so dump() escapes it; shareVpn
// stands beside it at the top level.
std::string XrayEnvelope(int port, bool share) {
  const std::string config = R"({"inbounds":[{"protocol":"socks","listen":"127.0.0.1","port":)" +
                             std::to_string(port) + R"(}],"outbounds":[]})";
  nlohmann::ordered_json envelope = {
      {"protocol", "XRAY"}, {"xray_config_data", {{"config", config}}}, {"shareVpn", share}};
  return envelope.dump();
}

// A reply of another kind becomes an empty list, so the comparison in the test fails with a
// readable difference instead of a null pointer being followed.
EncodableList Status(host_test::ChannelHarness& h) {
  const auto reply = h.Call("getHotspotStatus");
  const auto* value = std::get_if<EncodableValue>(&reply);
  const auto* list = value ? value->As<EncodableList>() : nullptr;
  return list ? *list : EncodableList{};
}

EncodableList Reported(int32_t status, const char* ssid, const char* passphrase) {
  return EncodableList{EncodableValue(status), EncodableValue(ssid), EncodableValue(passphrase)};
}

// The tunnel comes up with sharing not asked for; the hotspot is then switched on, renamed while
// on, and ended by the disconnect alone, with no call that switches it off.
TEST(HotspotChannel, EnabledWhileXrayRunsThenDisconnectEndsSharing) {
  SimSide sim;
  host_test::ChannelHarness h(sim.engines.engines());
  h.Call("amneziaConnect", EncodableList{EncodableValue(XrayEnvelope(sim.port, false))});
  h.Settle();
  ASSERT_EQ(h.states(), (std::vector<int32_t>{3, 31}));
  EXPECT_EQ(Status(h), Reported(0, "", ""));

  h.Call("setHotspotEnabled", EncodableList{true});
  h.Settle();
  EXPECT_EQ(Status(h), Reported(2, "Orvanta-Share", "hotspot-pass-1"));
  EXPECT_TRUE(sim.tethering().HotspotOn());
  EXPECT_EQ(sim.tethering().SharedAdapter(), SimTethering::AdapterGuid(kTunnelLuid));

  h.Call("configureHotspot", EncodableList{"Orvanta Net", "new-pass-123"});
  h.Settle();
  EXPECT_EQ(Status(h), Reported(2, "Orvanta Net", "new-pass-123"));
  EXPECT_EQ(sim.tethering().Ssid(), u"Orvanta Net");

  h.Call("stopVpnTunnel");
  h.Settle();
  EXPECT_EQ(Status(h), Reported(0, "", ""));
  EXPECT_FALSE(sim.tethering().HotspotOn());
  EXPECT_EQ(sim.tethering().LiveManagers(), 0);
  EXPECT_TRUE(sim.engine_logs.WaitForLine("[orvanta/hotspot] hotspot off"));
  // Both the passphrase Windows held and the one set later are looked for, after the wait for the
  // closing line, so the search covers the whole session.
  for (const auto& line : sim.engine_logs.Lines()) {
    EXPECT_EQ(line.find("hotspot-pass-1"), std::string::npos) << line;
    EXPECT_EQ(line.find("new-pass-123"), std::string::npos) << line;
  }
}

TEST(HotspotChannel, ShareVpnStartsTheHotspotOnceTheAdapterIsUp) {
  SimSide sim;
  host_test::ChannelHarness h(sim.engines.engines());
  h.Call("amneziaConnect", EncodableList{EncodableValue(XrayEnvelope(sim.port, true))});
  h.Settle();
  // The start runs on a thread of the engine's own, which Settle does not wait for, so the status
  // is read only after that thread has finished.
  ASSERT_TRUE(sim.engines.xray().WaitForHotspotThreads(10s));
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31}));
  EXPECT_EQ(Status(h), Reported(2, "Orvanta-Share", "hotspot-pass-1"));
  EXPECT_TRUE(sim.engine_logs.WaitForLine(
      "[orvanta/hotspot] hotspot on, sharing the tunnel adapter (ssid: Orvanta-Share)"));

  h.Call("setHotspotEnabled", EncodableList{false});
  h.Settle();
  EXPECT_EQ(Status(h), Reported(0, "", ""));
  EXPECT_TRUE(sim.engines.xray().IsRunning()) << "the tunnel stays up";
}

// The channel call is answered as a success before the texts are judged; the refusal shows up in
// the log alone, and Windows keeps its old name.
TEST(HotspotChannel, EmptyTextsAreAnsweredAndRefusedByTheWorker) {
  SimSide sim;
  host_test::ChannelHarness h(sim.engines.engines());
  const auto reply = h.Call("configureHotspot", EncodableList{"", ""});
  ASSERT_TRUE(std::holds_alternative<EncodableValue>(reply));
  h.Settle();
  EXPECT_TRUE(
      sim.engine_logs.WaitForLine("[orvanta/hotspot] configure failed: network name is empty"));
  EXPECT_EQ(sim.tethering().Ssid(), u"Orvanta-Share");
}

TEST(HotspotChannel, StartThatFinishesAfterTheDisconnectStopsAgain) {
  SimSide sim;
  test_support::Gate in_start;
  // The start takes 20 s of simulated time, inside the 30 s a start is waited for, so it does
  // succeed and then has to be undone.
  sim.tethering().QueueStart({0, 20000, 1, 0});
  sim.tethering().OnCall([&](const std::string& call) {
    if (call == "start") in_start.Pass();
  });
  host_test::ChannelHarness h(sim.engines.engines());
  h.Call("amneziaConnect", EncodableList{EncodableValue(XrayEnvelope(sim.port, true))});
  h.Settle();
  // Without this wait the disconnect could run before the start reached Windows, and the test
  // would take a different path.
  ASSERT_TRUE(in_start.WaitForArrivals(1));

  // The disconnect runs while Windows is still starting the hotspot: nothing is kept yet.
  h.Call("stopVpnTunnel");
  h.Settle();
  EXPECT_EQ(h.states().back(), 41);
  // Opened only after the disconnect has settled, so the start completes with its tunnel already
  // gone.
  in_start.Open();
  ASSERT_TRUE(sim.engines.xray().WaitForHotspotThreads(10s));

  EXPECT_EQ(Status(h), Reported(0, "", ""));
  EXPECT_FALSE(sim.tethering().HotspotOn());
  EXPECT_EQ(sim.tethering().LiveManagers(), 0);
  EXPECT_TRUE(sim.engine_logs.WaitForLine(
      "[orvanta/hotspot] the tunnel connection ended while the hotspot started; stopping it"));
  // A wanted disconnect must not be taken for a core that died, which would set off a second
  // teardown.
  EXPECT_EQ(sim.engine_logs.CountLines(
                "[orvanta/xray] xray core died while the hotspot started; tearing down"),
            0);
}

}  // namespace
