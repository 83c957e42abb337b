// Routes and the netsh runner on the real win32 layer. Wine implements the name lookup, the
// alias lookup and processes, but only stubs (which abort the process) for the IP Helper calls
// that read interface entries and change routes: those tests skip under wine and say so.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "host/lan_share_firewall.h"
#include "host/platform/win32/win32_platform.h"
#include "host/routes.h"
#include "tests/host/capturing_log.h"
#include "tests/win32/under_wine.h"

namespace {

struct RoutesWin32 : ::testing::Test {
  host::platform::Win32Platform windows;
  host_test::CapturingLog logs;
  host::Routes routes{windows, logs.log};
};

TEST_F(RoutesWin32, ResolvesNamesAndKeepsDottedAddresses) {
  ASSERT_TRUE(windows.StartWinsock());
  EXPECT_EQ(routes.ResolveIpv4Addresses("192.0.2.7"), std::vector<std::string>{"192.0.2.7"});
  const auto local = routes.ResolveIpv4Addresses("localhost");
  EXPECT_NE(std::find(local.begin(), local.end(), "127.0.0.1"), local.end());
  EXPECT_TRUE(routes.ResolveIpv4Addresses("name.invalid").empty());
}

TEST_F(RoutesWin32, ReportWithoutTheTunnelAdapter) {
  if (windows.InterfaceLuidFromAlias(u"Orvanta")) GTEST_SKIP() << "an adapter Orvanta exists here";
  EXPECT_EQ(routes.TunnelRoutesReport(), "adapter not present");
}

TEST_F(RoutesWin32, UplinkAndExclusionRoutes) {
  if (UnderWine()) {
    GTEST_SKIP() << "wine has only aborting stubs for GetIpInterfaceEntry and the route "
                    "changes (CreateIpForwardEntry2)";
  }
  const std::u16string uplink = routes.PhysicalUplinkAlias(u"Orvanta");
  EXPECT_NE(uplink, u"Orvanta");
  EXPECT_FALSE(routes.AddServerExclusionRoute("not-an-address"));
  routes.RemoveServerExclusionRoutes();
  EXPECT_TRUE(routes.Recorded().empty());
}

TEST(NetshWin32, RunsFromTheSystemFolder) {
  host::platform::Win32Platform windows;
  const std::u16string system = windows.SystemFolder();
  ASSERT_FALSE(system.empty());
  const auto attributes =
      GetFileAttributesW(reinterpret_cast<const wchar_t*>((system + u"\\netsh.exe").c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no netsh.exe in the system folder";
  host_test::CapturingLog logs;
  host::LanShareFirewall firewall(windows, logs.log);
  // The answer depends on the firewall service; the run itself must end well inside 10 s.
  const auto start = GetTickCount64();
  firewall.RunNetsh(u"advfirewall show currentprofile");
  EXPECT_LT(GetTickCount64() - start, 10000u);
}

}  // namespace
