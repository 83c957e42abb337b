// The OpenVPN protocol through the real tunnel channel: production engines on the simulated Windows
// side, openvpn.exe scripted, its management interface a peer on a real loopback socket.
#include <gtest/gtest.h>

#include <memory>

#include "host/production_engines.h"
#include "tests/host/channel_harness.h"
#include "tests/host/openvpn/openvpn_test_support.h"

namespace {

using host::platform::SimChildBehaviour;
using host::platform::SimWindows;
using messaging::EncodableList;
using messaging::EncodableValue;
using namespace host_test;
using namespace std::chrono_literals;

struct SimSide {
  SimSide() {
    windows.InstallJobProgram(kOpenVpnExe, [this](const std::u16string& line) {
      ManagementPeer::Script script;
      script.after_commands = {">BYTECOUNT:1000,2000\r\n", ">STATE:1,CONNECTED,SUCCESS\r\n"};
      peer = std::make_unique<ManagementPeer>(windows, script);
      peer->Listen(ManagementPort(line));
      return SimChildBehaviour{};
    });
  }
  SimWindows windows;
  CapturingLog engine_logs;
  host::ProductionEngines engines{windows, engine_logs.log};
  std::unique_ptr<ManagementPeer> peer;
};

TEST(OpenVpnChannel, ConnectReportsThenDisconnectLeavesNothingBehind) {
  SimSide sim;
  sim.windows.AddFolders(kDataFolder);
  sim.windows.AddFile(kPasswordPath, "left by an earlier run\n");
  ChannelHarness h(sim.engines.engines());
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));
  EXPECT_FALSE(sim.windows.Exists(kPasswordPath)) << "the start-up cleanup removes it";

  h.Call("amneziaConnect",
         EncodableList{EncodableValue(OpenVpnEnvelope("client\nremote 127.0.0.1 1195\n"))});
  // 3 from the engine, 31 from the management client on CONNECTED.
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.states().size() >= 2; }, 10s));
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31}));
  EXPECT_TRUE(sim.windows.Exists(kPasswordPath));
  // The monitor counts the engine as connected and takes its byte counts.
  h.Tick();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 31}));
  const auto traffic = h.Call("getTunTraffic");
  const auto* list = std::get<EncodableValue>(traffic).As<EncodableList>();
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0].As<int64_t>() ? *(*list)[0].As<int64_t>() : -1, 1000);
  EXPECT_EQ((*list)[1].As<int64_t>() ? *(*list)[1].As<int64_t>() : -1, 2000);

  h.states().clear();
  h.Call("stopVpnTunnel");
  h.Settle();
  EXPECT_TRUE(sim.peer->WaitForLine("signal SIGTERM"));
  ASSERT_TRUE(sim.engines.openvpn().WaitForManagementThreads(10s));
  h.Settle();
  ASSERT_FALSE(h.states().empty());
  EXPECT_EQ(h.states().back(), 41);
  for (const auto code : h.states()) {
    EXPECT_EQ(code, 41);
  }
  EXPECT_FALSE(sim.engines.openvpn().IsRunning());
  EXPECT_FALSE(sim.windows.Exists(kConfigPath));
  EXPECT_FALSE(sim.windows.Exists(kPasswordPath));
  EXPECT_EQ(sim.windows.LiveChildren(), 0);
  EXPECT_EQ(sim.windows.OpenJobHandles(), 0);
}

TEST(OpenVpnChannel, AConnectThatFailsReportsFailed) {
  SimSide sim;
  ChannelHarness h(sim.engines.engines());
  h.Call("amneziaConnect",
         EncodableList{EncodableValue(OpenVpnEnvelope("client\nplugin evil.dll\n"))});
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{32}));
  EXPECT_TRUE(sim.windows.ChildLaunches().empty());
  EXPECT_FALSE(sim.windows.Exists(kConfigPath));
}

}  // namespace
