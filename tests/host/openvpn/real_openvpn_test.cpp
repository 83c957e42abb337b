// The OpenVPN engine with Debian's real openvpn as both peers: the client is started by the
// engine in this test's network namespace, the server by the test in the other one (see
// run_openvpn_netns.sh, which makes the namespaces and the certificates).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/openvpn/openvpn_engine.h"
#include "tests/host/capturing_log.h"
#include "tests/host/openvpn/openvpn_test_support.h"
#include "tests/support/file_contents.h"

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

using host::platform::SimNetwork;
using host::platform::SimWindows;
using namespace host_test;
using namespace std::chrono_literals;

// Polls a condition that another process brings about; false when it never holds.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class RealOpenVpnTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "Debian's openvpn runs on posix only";
#else
    const char* pki_env = std::getenv("ORVANTA_OPENVPN_PKI");
    const char* ns_env = std::getenv("ORVANTA_OPENVPN_SERVER_NETNS");
    if (!pki_env || !ns_env) {
      GTEST_SKIP() << "needs root, network namespaces and openvpn: run through "
                      "tests/host/openvpn/run_openvpn_netns.sh";
    }
    pki = pki_env;
    server_ns = ns_env;
    // In the system's temporary folder (it follows TMPDIR).
    std::string folder =
        (std::filesystem::temp_directory_path() / "orvanta-realvpn-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    mirror = folder;
    windows.SetHostMirror(mirror);
    windows.SetRealTime(true);
    windows.InstallRealProgram(kOpenVpnExe, "/usr/sbin/openvpn");
#endif
  }
  void TearDown() override {
    engine.Stop();
    EXPECT_TRUE(engine.WaitForManagementThreads(10s));
#ifndef _WIN32
    StopServer();
#endif
    if (!mirror.empty()) std::system(("rm -rf '" + mirror + "'").c_str());
  }

#ifndef _WIN32
  std::string Inline(const char* tag, const char* file) {
    return std::string("<") + tag + ">\n" + test_support::fileContents(pki + "/" + file) + "</" +
           tag + ">\n";
  }
  std::string ClientConfig() {
    return "client\ndev tun\nproto udp\nremote 10.99.0.1 1194\nnobind\nremote-cert-tls server\n"
           "connect-retry 1\n" +
           Inline("ca", "ca.crt") + Inline("cert", "client.crt") + Inline("key", "client.key");
  }
  // `extra` lines are added to the server's configuration.
  void StartServer(const std::string& extra = "") {
    const std::string config = mirror + "/server.conf";
    std::ofstream(config) << "dev tun\nproto udp\nlocal 10.99.0.1\nport 1194\ntopology subnet\n"
                             "server 10.8.0.0 255.255.255.0\ndh none\nverb 3\n"
                          << "ca " << pki << "/ca.crt\ncert " << pki << "/server.crt\nkey " << pki
                          << "/server.key\n"
                          << extra;
    const std::string log = mirror + "/server.log";
    const char* argv[] = {"/usr/sbin/ip",      "netns",    "exec",         server_ns.c_str(),
                          "/usr/sbin/openvpn", "--config", config.c_str(), "--log",
                          log.c_str(),         nullptr};
    ASSERT_EQ(
        posix_spawn(&server_pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }
  // openvpn drops a SIGTERM that comes before its initialisation is done, so the signal is
  // repeated until the server ends, and a server that never does is killed.
  void StopServer() {
    if (server_pid <= 0) return;
    int status;
    bool ended = false;
    for (int attempt = 0; attempt < 20 && !ended; ++attempt) {
      kill(server_pid, SIGTERM);
      ended = WaitUntil([&] { return waitpid(server_pid, &status, WNOHANG) == server_pid; }, 500ms);
    }
    if (!ended) {
      kill(server_pid, SIGKILL);
      waitpid(server_pid, &status, 0);
    }
    server_pid = -1;
  }
  // The engine has sent its commands: openvpn logs each one it takes.
  bool WaitForManagementClient() {
    return WaitUntil(
        [&] { return ClientLog().find("MANAGEMENT: CMD 'bytecount 2'") != std::string::npos; },
        20s);
  }
  std::string ClientLog() {
    return test_support::fileContents(windows.HostMirrorPath(kLogFolder) + "/openvpn.log");
  }
  // Connects with `config`. Should the engine let it through, openvpn gets the time to leave
  // `left_behind` (when one is named) and is ended again. Whether it connected.
  bool ConnectLettingOpenVpnAct(const std::string& config, const std::string& left_behind,
                                std::string* error) {
    StateLog case_states;
    const bool connected = engine.Connect(OpenVpnEnvelope(config), case_states.Callback(), error);
    if (connected) {
      if (!left_behind.empty()) {
        WaitUntil([&] { return std::filesystem::exists(left_behind); }, 20s);
      }
      engine.Stop();
      EXPECT_TRUE(engine.WaitForManagementThreads(10s));
    }
    return connected;
  }
  pid_t server_pid = -1;
#endif

  SimWindows windows;
  CapturingLog logs;
  host::Routes routes{windows, logs.log};
  host::OpenVpnTunnelEngine engine{windows, routes};
  StateLog states;
  std::string pki, server_ns, mirror;
};

#ifndef _WIN32
TEST_F(RealOpenVpnTest, ConnectsFollowsByteCountsAndStopsWithSigterm) {
  std::string error;
  ASSERT_TRUE(engine.Connect(OpenVpnEnvelope(ClientConfig()), states.Callback(), &error)) << error;
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3}));
  // The server starts once the engine's management connection is up.
  ASSERT_TRUE(WaitForManagementClient()) << ClientLog();
  StartServer();
  ASSERT_TRUE(states.WaitForCount(2, 60s)) << ClientLog();
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31}));
  std::int64_t received = 0, sent = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        engine.Counters(&received, &sent);
        return received > 0 && sent > 0;
      },
      15s));

  engine.Stop();
  EXPECT_EQ(windows.LiveChildren(), 0);
  EXPECT_EQ(windows.OpenJobHandles(), 0);
  EXPECT_FALSE(windows.Exists(kConfigPath));
  EXPECT_FALSE(windows.Exists(kPasswordPath));
  engine.Counters(&received, &sent);
  EXPECT_EQ(received, 0);
  EXPECT_EQ(sent, 0);
  EXPECT_NE(ClientLog().find("SIGTERM"), std::string::npos) << ClientLog();
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  for (const auto code : states.Get()) {
    EXPECT_NE(code, 32);
  }
}

TEST_F(RealOpenVpnTest, AnOpenVpnEndedFromOutsideReportsExiting) {
  std::string error;
  ASSERT_TRUE(engine.Connect(OpenVpnEnvelope(ClientConfig()), states.Callback(), &error)) << error;
  // "state on" reports only what comes after it: the server starts once the engine listens.
  ASSERT_TRUE(WaitForManagementClient()) << ClientLog();
  StartServer();
  ASSERT_TRUE(states.WaitForCount(2, 60s)) << ClientLog();
  const auto launches = windows.ChildLaunches();
  ASSERT_FALSE(launches.empty());
  const int pid = windows.RealChildPid(launches.back().process);
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  ASSERT_TRUE(states.WaitForCount(3, 30s)) << ClientLog();
  ASSERT_TRUE(engine.WaitForManagementThreads(30s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31, 41}));
  EXPECT_TRUE(engine.IsRunning());
  engine.Stop();
  EXPECT_EQ(windows.LiveChildren(), 0);
  EXPECT_FALSE(windows.Exists(kConfigPath));
}

// Each directive that would write, read or load as the elevated program, put in the server's
// configuration, is refused by name before openvpn starts: nothing is written or loaded.
TEST_F(RealOpenVpnTest, DirectivesThatWriteReadOrLoadAreRefusedAndDoNothing) {
  StartServer();
  const std::string folder = mirror + "/";
  std::ofstream(folder + "b.conf") << "status " << folder << "status.txt 1\n";
  std::ofstream(folder + "secret.txt") << "user\npassword\n";
  const std::string library = folder + "marker.so";
#ifdef OPENVPN_LOAD_MARKER_PATH
  std::filesystem::copy_file(OPENVPN_LOAD_MARKER_PATH, library);
#endif
  struct Case {
    std::string line;
    std::string directive;
    std::string left_behind;  // a file the directive makes, empty when it shows none
  };
  const std::vector<Case> cases = {
      {"replay-persist " + folder + "replay", "replay-persist", folder + "replay"},
      {"config " + folder + "b.conf", "config", folder + "status.txt"},
      {"pkcs11-providers " + library, "pkcs11-providers", ""},
      {"providers " + library, "providers", library + ".loaded"},
      {"auth-user-pass " + folder + "secret.txt", "auth-user-pass", ""},
      {"http-proxy 10.99.0.1 3128 " + folder + "secret.txt basic", "http-proxy", ""},
      {"tmp-dir " + folder + "tmp", "tmp-dir", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    EXPECT_FALSE(ConnectLettingOpenVpnAct(ClientConfig() + c.line + "\n", c.left_behind, &error));
    EXPECT_EQ(error, "openvpn config directive '" + c.directive + "' is not allowed");
    if (!c.left_behind.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.left_behind));
    }
    EXPECT_EQ(windows.ChildLaunches().size(), 0u);
  }
}

// Runs real openvpn on a configuration written as it stands, as a filter of the server's text
// would have handed it over, until `done` holds; false, with openvpn's log, when it never does.
bool RawOpenVpnDoes(const std::string& folder, const std::string& config,
                    const std::function<bool()>& done, std::string* log_text) {
  const std::string path = folder + "raw.conf";
  const std::string log = folder + "raw.log";
  std::ofstream(path, std::ios::binary) << config;
  const char* argv[] = {"/usr/sbin/openvpn", "--config", path.c_str(), "--verb", "3", "--log",
                        log.c_str(),         nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  const bool appeared = WaitUntil(done, 20s);
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
  *log_text = test_support::fileContents(log);
  return appeared;
}

// The same until `made` appears.
bool RawOpenVpnMakes(const std::string& folder, const std::string& config, const std::string& made,
                     std::string* log_text) {
  return RawOpenVpnDoes(
      folder, config, [&] { return std::filesystem::exists(made); }, log_text);
}

// Whether a UDP or TCP socket of this network namespace has the local port `port`.
bool PortBound(int port) {
  char hex[8];
  std::snprintf(hex, sizeof(hex), ":%04X", port);
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6", "/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream lines(test_support::fileContents(table));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local;
      fields >> slot >> local;
      if (local.size() > 5 && local.compare(local.size() - 5, 5, hex) == 0) return true;
    }
  }
  return false;
}

// The forms in which openvpn reads a configuration otherwise than a reader of whole lines: a
// line that begins with a closing tag ends the block whatever follows it, a NUL byte ends a line,
// and a line of inline data longer than openvpn's buffer comes in pieces. Written as they stand,
// real openvpn loads the library or writes the file each one hides; through the engine each is
// refused and openvpn never starts.
TEST_F(RealOpenVpnTest, HiddenDirectivesAreRefusedThoughOpenVpnWouldActOnThem) {
  const std::string folder = mirror + "/";
  std::filesystem::create_directory(folder + "cd");
  std::ofstream(folder + "b.conf") << "status " << folder << "b-status.txt 1\n";
  std::ofstream(folder + "secret.txt") << "user\npassword\n";
  int libraries = 0;
  const auto library = [&] {
    const std::string path = folder + "marker" + std::to_string(++libraries) + ".so";
#ifdef OPENVPN_LOAD_MARKER_PATH
    std::filesystem::copy_file(OPENVPN_LOAD_MARKER_PATH, path);
#endif
    return path;
  };
  const std::string ca = test_support::fileContents(pki + "/ca.crt");
  const std::string key = test_support::fileContents(pki + "/client.key");
  const std::string head =
      "client\ndev tun\nproto udp\nremote 10.99.0.1 1194\nnobind\nremote-cert-tls server\n"
      "connect-retry 1\n" +
      Inline("cert", "client.crt");
  // The hidden lines stand between a <ca> that openvpn ends early and a <key> that holds the
  // closing tag a whole-line reader waited for.
  const auto after_close_tag = [&](const std::string& ending, const std::string& hidden) {
    return head + "<ca>\n" + ca + ending + "\n" + hidden + "\n<key>\n" + key + "</ca>\n</key>\n";
  };
  struct Case {
    std::string config;
    std::string refusal;      // the end of the engine's failure text
    std::string left_behind;  // what openvpn makes of the raw text; empty: it shows nothing
  };
  std::vector<Case> cases;
  {
    const std::string plugin = library();
    cases.push_back({after_close_tag("</ca>#", "plugin " + plugin), "has text after </ca>",
                     plugin + ".loaded"});
  }
  {
    const std::string providers = library();
    cases.push_back({after_close_tag("</ca>#", "providers " + providers), "has text after </ca>",
                     providers + ".loaded"});
  }
  cases.push_back({after_close_tag("</ca>#", "status " + folder + "status.txt"),
                   "has text after </ca>", folder + "status.txt"});
  cases.push_back({after_close_tag("</ca>#", "config " + folder + "b.conf"), "has text after </ca>",
                   folder + "b-status.txt"});
  cases.push_back({after_close_tag("</ca>#", "writepid " + folder + "pid"), "has text after </ca>",
                   folder + "pid"});
  cases.push_back({after_close_tag("</ca>#", "cd " + folder + "cd\nwritepid cd.pid"),
                   "has text after </ca>", folder + "cd/cd.pid"});
  cases.push_back({after_close_tag("</ca>#", "replay-persist " + folder + "replay"),
                   "has text after </ca>", folder + "replay"});
  cases.push_back({after_close_tag("</ca>#", "auth-user-pass " + folder + "secret.txt"),
                   "has text after </ca>", ""});
  {
    const std::string plugin = library();
    cases.push_back({after_close_tag(std::string("</ca>\0x", 7), "plugin " + plugin),
                     "holds a NUL byte", plugin + ".loaded"});
  }
  {
    const std::string plugin = library();
    // openvpn refuses an over-long directive line, but reads one of inline data in pieces: the
    // last piece here is the closing tag.
    cases.push_back({after_close_tag(std::string(255, 'x') + "</ca>", "plugin " + plugin),
                     "is longer than openvpn reads at once (254 bytes)", plugin + ".loaded"});
  }
  {
    const std::string plugin = library();
    cases.push_back({head + Inline("ca", "ca.crt") + Inline("key", "client.key") +
                         "<connection>\nremote 10.99.0.1 1194\n<ca>\n" + ca +
                         "</ca>#\n</connection>\nplugin " + plugin + "\n</ca>\n</connection>\n",
                     "opens a block inside <connection>", ""});
    cases.push_back({head + Inline("ca", "ca.crt") + "<key>\n" + key + "plugin " + plugin + "\n",
                     "which is never closed", ""});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    if (!c.left_behind.empty()) {
      std::string raw_log;
      EXPECT_TRUE(RawOpenVpnMakes(folder, c.config, c.left_behind, &raw_log)) << raw_log;
      std::filesystem::remove(c.left_behind);
    }
    const std::size_t launches = windows.ChildLaunches().size();
    std::string error;
    EXPECT_FALSE(ConnectLettingOpenVpnAct(c.config, c.left_behind, &error));
    EXPECT_EQ(error.rfind("openvpn config line ", 0), 0u) << error;
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    EXPECT_EQ(windows.ChildLaunches().size(), launches);
    if (!c.left_behind.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.left_behind));
    }
  }
}

// Each form that makes openvpn listen on this machine: written as it stands, real openvpn binds
// the port; through the engine each is refused and openvpn never starts.
TEST_F(RealOpenVpnTest, FormsThatListenAreRefusedAndNothingListens) {
  const std::string folder = mirror + "/";
  const std::string head = "client\ndev tun\nremote-cert-tls server\nconnect-retry 1\n" +
                           Inline("ca", "ca.crt") + Inline("cert", "client.crt") +
                           Inline("key", "client.key");
  struct Case {
    std::string lines;
    std::string refused;  // the directive the refusal names
    int port;
  };
  const std::vector<Case> cases = {
      {"remote 10.99.0.1 1194\nlport 3389\n", "lport", 3389},
      {"remote 10.99.0.1 1194\nproto tcp-server\nlport 3390\n", "proto tcp-server", 3390},
      {"remote 10.99.0.1 1195 tcp-server\nlport 3391\n", "remote 10.99.0.1 1195 tcp-server", 3391},
      {"<connection>\nremote 10.99.0.1 1194\nlport 3392\n</connection>\n", "lport", 3392},
      {"remote 10.99.0.1 1194\nbind\nport 3393\n", "bind", 3393},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string raw_log;
    EXPECT_TRUE(RawOpenVpnDoes(
        folder, head + c.lines, [&] { return PortBound(c.port); }, &raw_log))
        << raw_log;
    ASSERT_TRUE(WaitUntil([&] { return !PortBound(c.port); }, 10s));
    const std::size_t launches = windows.ChildLaunches().size();
    std::string error;
    EXPECT_FALSE(ConnectLettingOpenVpnAct(head + c.lines, "", &error));
    EXPECT_EQ(error, "openvpn config directive '" + c.refused + "' is not allowed");
    EXPECT_EQ(windows.ChildLaunches().size(), launches);
    EXPECT_FALSE(PortBound(c.port));
  }
}

// Without "pull" openvpn binds the port a configuration names to connect to (at the top and in a
// <connection>); the engine's own "nobind" keeps the elevated openvpn from ever doing so.
TEST_F(RealOpenVpnTest, TheClientNeverBindsThePortItConnectsTo) {
  const std::string folder = mirror + "/";
  const std::string head = "tls-client\ndev tun\nremote-cert-tls server\nconnect-retry 1\n" +
                           Inline("ca", "ca.crt") + Inline("cert", "client.crt") +
                           Inline("key", "client.key");
  struct Case {
    std::string lines;
    int port;
  };
  const std::vector<Case> cases = {
      {"remote 10.99.0.1 1194\nport 3395\n", 3395},
      {"<connection>\nremote 10.99.0.1 1194\nport 3396\n</connection>\n", 3396},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string raw_log;
    EXPECT_TRUE(RawOpenVpnDoes(
        folder, head + c.lines, [&] { return PortBound(c.port); }, &raw_log))
        << raw_log;
    ASSERT_TRUE(WaitUntil([&] { return !PortBound(c.port); }, 10s));
    // The log of the case before is gone first, so that only this openvpn's lines are read.
    std::filesystem::remove(windows.HostMirrorPath(kLogFolder) + "/openvpn.log");
    std::string error;
    StateLog case_states;
    ASSERT_TRUE(engine.Connect(OpenVpnEnvelope(head + c.lines), case_states.Callback(), &error))
        << error;
    // openvpn logs its link's local end once the socket is made.
    EXPECT_TRUE(WaitUntil([&] { return ClientLog().find("link local") != std::string::npos; }, 20s))
        << ClientLog();
    EXPECT_NE(ClientLog().find("link local: (not bound)"), std::string::npos) << ClientLog();
    EXPECT_FALSE(PortBound(c.port));
    // Ended once it has taken the engine's commands (it drops a SIGTERM before that).
    EXPECT_TRUE(WaitForManagementClient()) << ClientLog();
    engine.Stop();
    EXPECT_TRUE(engine.WaitForManagementThreads(10s));
  }
}

// The user name and password of an inline <auth-user-pass> reach the server as the server's text
// holds them, blanks at either end and inside, UTF-8 included: the server's
// check gets them from openvpn in a file, which it keeps for the test.
TEST_F(RealOpenVpnTest, InlineCredentialsArriveByteForByte) {
  const std::string received = mirror + "/received";
  const std::string script = mirror + "/verify.sh";
  std::ofstream(script) << "#!/bin/sh\ncp \"$1\" '" << received << "'\nexit 0\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const std::string user = " us\xC3\xA9r name ";
  const std::string password = "  p\xC3\xA4ss \xE5\xAF\x86\xE7\xA0\x81 word  ";
  const std::string config = ClientConfig() + "<auth-user-pass>\r\n" + user + "\r\n" + password +
                             "\r\n\r\n</auth-user-pass>\r\n";
  std::string error;
  ASSERT_TRUE(engine.Connect(OpenVpnEnvelope(config), states.Callback(), &error)) << error;
  ASSERT_TRUE(WaitForManagementClient()) << ClientLog();
  StartServer("script-security 2\nauth-user-pass-verify " + script + " via-file\n");
  ASSERT_TRUE(states.WaitForCount(2, 60s)) << ClientLog();
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31}));
  EXPECT_EQ(test_support::fileContents(received), user + "\n" + password + "\n");
}
#endif

}  // namespace
