// The Xray engine on the real win32 layer, with the stand-in libxray.dll copied next to this
// test program: the real loader, exports, loopback probe, files and temporary folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/platform/win32/win32_platform.h"
#include "host/production_engines.h"
#include "tests/host/capturing_log.h"
#include "tests/host/libxray_standin.h"
#include "tests/win32/netns_marker.h"
#include "tests/win32/under_wine.h"
#include "tests/win32/wine_admin_platform.h"

namespace {

// The test's own handle on the same DLL the engine loads.
struct StandIn : host_test::LibXrayStandIn {
  // A bare file name, so the usual DLL search finds the copy beside the program. Scripts and
  // counts reach the engine only because a process holds one instance of a module, however many
  // handles it has.
  StandIn() : LibXrayStandIn("libxray.dll") {}
};

// The real layer, except where wine only has a stub that aborts the process: it lacks
// GetIpInterfaceEntry (and InitializeIpInterfaceEntry), so under wine no interface entry can be
// read and the uplink choice finds none ("auto"). Everything else stays real.
class TestPlatform : public host_test::WineAdminPlatform<> {
 public:
  std::optional<host::platform::IpInterfaceEntry> Ipv4InterfaceEntry(std::uint64_t luid) override {
    // Decided at run time, so the same binary still reads the real entry on Windows.
    if (UnderWine()) return std::nullopt;
    return Win32Platform::Ipv4InterfaceEntry(luid);
  }
};

// The inner config is itself a JSON string, hence the escaped quotes inside the raw literals. The
// port is spliced in as a bare number: 1080 gives \"port\":1080}] in the text.
std::string Envelope(int port) {
  return R"({"protocol":"XRAY","xray_config_data":{"config":"{\"inbounds\":[{\"protocol\":\"socks\",\"listen\":\"127.0.0.1\",\"port\":)" +
         std::to_string(port) + R"(}],\"outbounds\":[]}"}})";
}

TEST(XrayWin32, DelayTestThroughTheStandInLibrary) {
  StandIn standin;
  ASSERT_TRUE(standin.loaded()) << "libxray.dll must lie next to the test program";
  TestPlatform windows;
  host_test::CapturingLog logs;
  host::ProductionEngines engines(windows, logs.log);
  // The number before the colon is the delay, so "321:ok" must come back as 321.
  standin.Script("ping_answer", "321:ok");
  EXPECT_EQ(engines.xray().RealPing(R"({"outbounds":[]})", "https://cp.example"), 321);
  EXPECT_EQ(standin.Count("pings"), 1);
  EXPECT_EQ(standin.Count("timeout"), 12);
  EXPECT_EQ(standin.Count("outstanding"), 0);
  // "12a" is not a whole number: the answer must be the failure value 10000, not a delay of 12
  // read from its leading digits.
  standin.Script("ping_answer", "12a:");
  EXPECT_EQ(engines.xray().RealPing("{}", "u"), 10000);
}

TEST(XrayWin32, ConnectRunsTheCoreAndWaitsForItsSocksPort) {
  StandIn standin;
  ASSERT_TRUE(standin.loaded());
  TestPlatform windows;
  host_test::CapturingLog logs;
  host::ProductionEngines engines(windows, logs.log);
  const int port = standin.FreePort();
  ASSERT_GT(port, 0);
  standin.Script("socks_port", std::to_string(port));
  std::vector<int> states;
  std::string error;
  // Looked up before Connect, so that nothing the connection does can influence which outcome is
  // expected below.
  const bool adapter_present = windows.InterfaceLuidFromAlias(u"Orvanta").has_value();
  const bool connected = engines.xray().Connect(
      Envelope(port), [&](host::ConnectionStateCode code) { states.push_back(code); }, &error);
  EXPECT_EQ(standin.Count("runs"), 1);
  // Fatal when empty, since the next check reads the first element.
  ASSERT_FALSE(states.empty()) << error;
  EXPECT_EQ(states[0], 3) << "the stand-in's SOCKS port answered";
  if (!adapter_present) {
    // No adapter named "Orvanta" here (wine has no Wintun): the full stop follows.
    EXPECT_FALSE(connected);
    EXPECT_EQ(error, "the tun interface could not be created");
    EXPECT_EQ(standin.Count("stops"), 1);
  } else {
    EXPECT_TRUE(connected) << error;
    // Only a successful connect needs this; the failed one has already stopped the core by itself.
    engines.xray().Stop();
  }
  EXPECT_FALSE(engines.xray().IsRunning());
  EXPECT_EQ(standin.Count("outstanding"), 0);
}

TEST(XrayWin32, SilentSocksPortFailsAfterFiveSeconds) {
  StandIn standin;
  ASSERT_TRUE(standin.loaded());
  TestPlatform windows;
  host_test::CapturingLog logs;
  host::ProductionEngines engines(windows, logs.log);
  // With "0" scripted, nothing answers on the free port that the envelope names, so the wait runs
  // to its end.
  standin.Script("socks_port", "0");
  std::string error;
  const auto start = GetTickCount64();
  EXPECT_FALSE(engines.xray().Connect(Envelope(standin.FreePort()), nullptr, &error));
  EXPECT_EQ(error, "xray's socks inbound never started listening");
  // Only a lower bound: a slow machine may take longer without failing the test.
  EXPECT_GE(GetTickCount64() - start, 5000u);
  EXPECT_EQ(standin.Count("stops"), 1);
}

TEST(XrayWin32Netns, AdapterWaitEndsWhenTheAdapterAppearsAndItsCountersMove) {
  const char* folder = std::getenv("ORVANTA_NETNS_MARKER");
  if (!folder) GTEST_SKIP() << "run by run_in_netns.sh, which provides the adapter";
  host_test::NetnsMarker marker(folder);
  StandIn standin;
  ASSERT_TRUE(standin.loaded());
  TestPlatform windows;
  host_test::CapturingLog logs;
  host::ProductionEngines engines(windows, logs.log);
  const int port = standin.FreePort();
  standin.Script("socks_port", std::to_string(port));
  ASSERT_FALSE(windows.InterfaceLuidFromAlias(u"Orvanta")) << "the adapter is not there yet";

  std::vector<int> states;
  std::string error;
  const bool connected = engines.xray().Connect(
      Envelope(port),
      [&](host::ConnectionStateCode code) {
        states.push_back(code);
        // Written from inside Connect, which is still waiting for the adapter at this point; a
        // marker written after it returned would come too late to end that wait.
        if (code == host::kStateConnecting) marker.Write("waiting");
      },
      &error);
  ASSERT_TRUE(connected) << error;
  EXPECT_EQ(states, (std::vector<int>{3, 31}));

  int64_t received = 0, sent = 0;
  engines.xray().AdapterCounters(&received, &sent);
  // The first reading must be taken before this marker, so that the traffic awaited next falls
  // between the two readings.
  marker.Write("counted");
  ASSERT_TRUE(marker.Await("traffic"));
  int64_t received_after = 0, sent_after = 0;
  engines.xray().AdapterCounters(&received_after, &sent_after);
  EXPECT_GT(sent_after, sent) << "the requests that left through the adapter are counted";
  // Equality is allowed here, as requests may leave without any reply coming back.
  EXPECT_GE(received_after, received);
  engines.xray().Stop();
  EXPECT_EQ(standin.Count("outstanding"), 0);
}

}  // namespace
