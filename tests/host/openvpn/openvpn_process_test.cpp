// The OpenVPN engine against real child processes: the stand-in openvpn program speaks the
// management interface on the reserved port, and the stand-in ck-client records its arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/openvpn/openvpn_engine.h"
#include "tests/host/capturing_log.h"
#include "tests/host/openvpn/openvpn_test_support.h"
#include "tests/support/file_contents.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using host::platform::SimNetwork;
using host::platform::SimWindows;
using namespace host_test;
using namespace std::chrono_literals;

// Waits for a file that another process writes; false when it never comes.
bool WaitForHostFile(const std::string& path, std::chrono::milliseconds timeout) {
  // The steady clock keeps a change of the system time from cutting the wait short or stretching
  // it. The file is tried every 10 ms and counts as there once it can be opened.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::ifstream(path).good()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The engine and the Windows around it are as in the simulated tests, but a launch starts a real
// program, which needs real files and real time.
class OpenVpnProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "real children of the simulation are started on posix only; the win32 "
                    "tests run the stand-ins through the real Windows layer";
#else
    // In the system's temporary folder (it follows TMPDIR).
    std::string folder =
        (std::filesystem::temp_directory_path() / "orvanta-openvpn-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer.
    // The mirror member is set only after this succeeds and stays empty otherwise.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    mirror = folder;
    // Gives the simulated files a place on the real disk, where the children can open them.
    windows.SetHostMirror(mirror);
    // Pauses have to last in earnest here, as a real child needs time to open its port.
    windows.SetRealTime(true);
    windows.InstallRealProgram(kOpenVpnExe, OPENVPN_STANDIN_PATH);
    windows.InstallRealProgram(kCloakExe, CK_CLIENT_STANDIN_PATH);
    windows.WithNetwork([](SimNetwork& n) {
      n.AddInterface({0x100, 4, u"Ethernet", true, 25, {}});
      host::platform::ForwardRow def;
      def.interface_luid = 0x100;
      def.interface_index = 4;
      n.AddSystemRoute(def);
    });
#endif
  }
  void TearDown() override {
    // The children must be gone before the folder they write to is removed, and the management
    // threads before the state log is destroyed.
    engine.Stop();
    EXPECT_TRUE(engine.WaitForManagementThreads(10s));
    // TearDown also runs after a skipped or failed SetUp, when there is no folder to remove.
    if (!mirror.empty()) std::system(("rm -rf '" + mirror + "'").c_str());
  }

  SimWindows windows;
  CapturingLog logs;
  host::Routes routes{windows, logs.log};
  host::OpenVpnTunnelEngine engine{windows, routes};
  StateLog states;
  std::string mirror;
};

TEST_F(OpenVpnProcessTest, FollowsARealManagementInterfaceAndStopsIt) {
  std::string error;
  ASSERT_TRUE(
      engine.Connect(OpenVpnEnvelope("client\npull-filter ignore \"standin bytecount 1000,2000\"\n"
                                     "pull-filter ignore \"standin bytecount 4096,512\"\n"),
                     states.Callback(), &error))
      << error;
  ASSERT_TRUE(states.WaitForCount(2));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31}));
  std::int64_t received = 0, sent = 0;
  engine.Counters(&received, &sent);
  // A byte count replaces the one before it: adding them up would give 5096 and 1512.
  EXPECT_EQ(received, 4096);
  EXPECT_EQ(sent, 512);
  EXPECT_EQ(windows.LiveChildren(), 1);

  engine.Stop();
  EXPECT_EQ(windows.LiveChildren(), 0);
  EXPECT_EQ(windows.OpenJobHandles(), 0);
  EXPECT_FALSE(windows.Exists(kConfigPath));
  EXPECT_FALSE(windows.Exists(kPasswordPath));
  // The variables still hold 4096 and 512, so the zeros can only come from this call.
  engine.Counters(&received, &sent);
  EXPECT_EQ(received, 0);
  EXPECT_EQ(sent, 0);
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  for (const auto code : states.Get()) {
    EXPECT_NE(code, 32);
  }
}

TEST_F(OpenVpnProcessTest, AnOpenVpnThatExitsByItselfReportsExitingAndStaysRunning) {
  std::string error;
  ASSERT_TRUE(engine.Connect(
      OpenVpnEnvelope("client\npull-filter ignore \"standin exit-after-connected\"\n"),
      states.Callback(), &error))
      << error;
  ASSERT_TRUE(states.WaitForCount(3));
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31, 41}));
  // A child that ends by itself does not end the connection: the engine keeps running and the
  // files stay until Stop.
  EXPECT_TRUE(engine.IsRunning());
  EXPECT_TRUE(windows.Exists(kConfigPath));
  engine.Stop();
  EXPECT_EQ(windows.LiveChildren(), 0);
  EXPECT_FALSE(windows.Exists(kConfigPath));
}

TEST_F(OpenVpnProcessTest, AnOpenVpnThatNeverAsksForThePasswordIsNotTrusted) {
  std::string error;
  ASSERT_TRUE(
      engine.Connect(OpenVpnEnvelope("client\npull-filter ignore \"standin no-password\"\n"),
                     states.Callback(), &error))
      << error;
  ASSERT_TRUE(states.WaitForCount(2));
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 32}));
}

TEST_F(OpenVpnProcessTest, CkClientGetsItsCommandLineAsArguments) {
  std::string error;
  // Leaves out RemotePort and both local keys: the arguments below then have port 443, and the
  // file gets LocalHost and LocalPort added at its end. ProxyMethod ends up after -proxy.
  const Json cloak = CloakData({{"RemoteHost", "203.0.113.7"}, {"ProxyMethod", "shadowsocks"}});
  ASSERT_TRUE(engine.Connect(OpenVpnEnvelope("client\nremote 127.0.0.1 1195 udp\n", cloak),
                             states.Callback(), &error))
      << error;
  ASSERT_TRUE(states.WaitForCount(2));
  const std::string args_path = windows.HostMirrorPath(kDataFolder) + "/ck-client.args";
  ASSERT_TRUE(WaitForHostFile(args_path, 10s));
  // One argument per line. The path after -c is the one on the real disk, not the Windows path the
  // engine used, because a real program has to open it.
  EXPECT_EQ(test_support::fileContents(args_path),
            "-c\n" + windows.HostMirrorPath(kCloakPath) +
                "\n-i\n127.0.0.1\n-l\n1195\n-s\n203.0.113.7\n-p\n443\n"
                "-proxy\nshadowsocks\n");
  EXPECT_EQ(
      test_support::fileContents(windows.HostMirrorPath(kCloakPath)),
      R"({"RemoteHost":"203.0.113.7","ProxyMethod":"shadowsocks","LocalHost":"127.0.0.1","LocalPort":"1195"})");
  EXPECT_EQ(windows.LiveChildren(), 2);
  engine.Stop();
  EXPECT_EQ(windows.LiveChildren(), 0);
  EXPECT_FALSE(windows.Exists(kCloakPath));
}

}  // namespace
