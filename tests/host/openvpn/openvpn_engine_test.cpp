/*
 * Runs host::OpenVpnTunnelEngine through whole connections on a simulated Windows, where launches,
 * files, routes, pauses and sockets can be inspected or made to fail. A test connects with an
 * envelope, waits for reported states or for the management threads to end, and checks what was
 * started, written or left behind. If a script is set before the connect, launching openvpn.exe
 * starts a scripted management peer on the port read from the command line. States are compared as
 * numbers: 3 comes from an accepted connect, 31 from CONNECTED, 41 from EXITING, and 32 when
 * management fails before CONNECTED.
 */
#include "host/openvpn/openvpn_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "host/text.h"
#include "tests/host/capturing_log.h"
#include "tests/host/openvpn/openvpn_test_support.h"

namespace {

using host::platform::SimChildBehaviour;
using host::platform::SimFault;
using host::platform::SimJobFault;
using host::platform::SimNetwork;
using host::platform::SimWindows;
using namespace host_test;
using namespace std::chrono_literals;

// Tests compare the written configuration file with this text byte for byte, so the engine has to
// pass it on unchanged. Port 1195 is also the one the Cloak test expects after ck-client's -l.
const std::string kOpenVpnConfig = "client\ndev tun\nremote 127.0.0.1 1195 udp\nverb 3\n";

class OpenVpnEngineTest : public ::testing::Test {
 protected:
  OpenVpnEngineTest() {
    // Runs at each launch of openvpn.exe, so the peer can only learn the port here, from the
    // finished command line. The empty second value lets the child stay until the engine ends it.
    windows.InstallJobProgram(kOpenVpnExe, [this](const std::u16string& line) {
      // The script is read at launch time, so a test can set or clear it between two connects. The
      // peer gets its own copy, and an earlier peer is closed and joined before the new one
      // listens.
      if (peer_script) {
        peer = std::make_unique<ManagementPeer>(windows, *peer_script);
        peer->Listen(ManagementPort(line));
      }
      return SimChildBehaviour{0, std::nullopt};
    });
    windows.InstallJobProgram(kCloakExe, [](const std::u16string&) {
      return SimChildBehaviour{0, {}};
    });
    // Interface and route must agree on LUID 0x100 and index 4. This single system route is the
    // one row that ExpectNothingLeft still accepts in the IPv4 table.
    windows.WithNetwork([](SimNetwork& n) {
      n.AddInterface({0x100, 4, u"Ethernet", true, 25, {}});
      host::platform::ForwardRow def;
      def.interface_luid = 0x100;
      def.interface_index = 4;
      def.next_hop = 0x0A000001;
      n.AddSystemRoute(def);
    });
  }
  // Stop alone does not wait for the management threads, so the wait has to come before any member
  // is destroyed: such a thread may still report into the state log. The peer goes last, once
  // nobody talks to it.
  ~OpenVpnEngineTest() override {
    engine.Stop();
    EXPECT_TRUE(engine.WaitForManagementThreads(10s));
    peer.reset();
  }

  bool Connect(const std::string& envelope, std::string* error) {
    return engine.Connect(envelope, states.Callback(), error);
  }
  std::vector<std::u16string> Launches() {
    std::vector<std::u16string> lines;
    for (const auto& launch : windows.ChildLaunches()) lines.push_back(launch.command_line);
    return lines;
  }
  // Nothing of a connection is left: no process, job, file, route or management thread.
  void ExpectNothingLeft() {
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_TRUE(engine.WaitForManagementThreads(10s));
    EXPECT_FALSE(windows.Exists(kConfigPath));
    EXPECT_FALSE(windows.Exists(kCloakPath));
    EXPECT_FALSE(windows.Exists(kPasswordPath));
    EXPECT_EQ(windows.LiveChildren(), 0);
    EXPECT_EQ(windows.OpenJobHandles(), 0);
    EXPECT_EQ(windows.OpenProcessHandles(), 0);
    EXPECT_TRUE(routes.Recorded().empty());
    EXPECT_EQ(windows.WithNetwork([](SimNetwork& n) {
      return n.Table(host::platform::AddressFamily::kIpv4).size();
    }),
              1u)
        << "only the system's own route";
    // Starting from -1 shows that Counters really wrote the zeros.
    std::int64_t received = -1, sent = -1;
    engine.Counters(&received, &sent);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(sent, 0);
  }
  // Counts the pauses of exactly this length. The tests use 100 ms for the gap between management
  // connect attempts and 400 ms for a connect with Cloak.
  long SleepsOf(std::uint32_t ms) {
    const auto sleeps = windows.Sleeps();
    return std::count(sleeps.begin(), sleeps.end(), ms);
  }

  // Members are destroyed from the bottom up: the engine goes before the windows and routes it was
  // built from, but the state log goes before the engine. Moving a member changes what the
  // destructor must wait for.
  SimWindows windows;
  CapturingLog logs;
  host::Routes routes{windows, logs.log};
  host::OpenVpnTunnelEngine engine{windows, routes};
  StateLog states;
  // While this is empty nobody listens on the management port, and a connection ends in 32 after
  // its attempts run out.
  std::optional<ManagementPeer::Script> peer_script;
  std::unique_ptr<ManagementPeer> peer;
};

// Only the port varies between connects, so the rest is compared as one literal line: an added,
// missing or reordered option fails the test. The paths are quoted because "Program Files" holds a
// space.
std::u16string ExpectedCommandLine(std::uint16_t port) {
  return u"\"C:\\Program Files\\Orvanta\\openvpn.exe\" --win-sys \"C:\\Windows\" --nobind --config "
         u"\"" +
         kConfigPath + u"\" --script-security 1 --management 127.0.0.1 " +
         host::Utf8ToUtf16(std::to_string(port)) + u" \"" + kPasswordPath +
         u"\" --verb 3 --log \"" + kLogFolder + u"\\openvpn.log\"";
}

TEST_F(OpenVpnEngineTest, EveryFileOfTheCommandLineIsInTheProtectedFolder) {
  // openvpn.exe opens its files by path as administrator: only in a folder no user can write to
  // or have made a link of. Whatever else stood at the folder's path is moved aside first.
  struct Case {
    const char* name;
    std::function<void()> before;
    bool moved_aside;
  } cases[] = {
      {"made by the program", [] {}, false},
      {"made by the administrators before",
       [&] { windows.AddFolders(kLogFolder, "O:BAD:(A;OICI;GA;;;WD)"); }, false},
      {"made by a user before",
       [&] { windows.AddFolders(kLogFolder, "O:S-1-5-21-1-2-3-1001D:(A;OICI;GA;;;WD)"); }, true},
      {"a link", [&] { windows.AddReparsePoint(kLogFolder, u"C:\\Windows\\System32"); }, true},
      {"a file", [&] { windows.AddFile(kLogFolder, "", "O:S-1-5-21-1-2-3-1001"); }, true},
  };
  // The cases show what decides the folder's fate. One owned by the administrators (O:BA) is kept
  // even if its access list lets everyone in (WD), and gets the strict list checked below. A
  // folder owned by a user account, a link or a plain file is renamed to a sibling starting with
  // ".untrusted-", and a new folder takes its place.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts with nothing at the path. An entry moved aside by an earlier round would
    // also make a later round's check for ".untrusted-" names succeed or fail for the wrong
    // reason.
    windows.RemoveEntry(kLogFolder);
    for (const auto& aside : windows.PathsStartingWith(kLogFolder + u".untrusted-"))
      windows.RemoveEntry(aside);
    c.before();
    std::string error;
    ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
    // Launches pile up over the rounds, so the last one belongs to this connect.
    const auto launches = windows.ChildLaunches();
    ASSERT_FALSE(launches.empty());
    const std::uint16_t port = ManagementPort(launches.back().command_line);
    // ManagementPort gives 0 when the option is missing, which would otherwise surface only as a
    // confusing mismatch of the whole line.
    EXPECT_NE(port, 0);
    EXPECT_EQ(launches.back().command_line, ExpectedCommandLine(port));
    EXPECT_EQ(launches.back().environment, kChildEnvironment);
    EXPECT_EQ(launches.back().working_directory, kProgramFolder);
    const auto log_folder = windows.Entry(kLogFolder);
    ASSERT_TRUE(log_folder);
    EXPECT_EQ(log_folder->kind, host::platform::SimFileSystem::Entry::Kind::kFolder);
    EXPECT_EQ(log_folder->owner, "BA");
    // P cuts the folder off from inherited entries, and OICI passes its own two, for the system
    // (SY) and the administrators (BA), on to files and subfolders. The files below carry the same
    // two entries without OICI, as they have no children.
    EXPECT_EQ(log_folder->security, "O:BAD:P(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)");
    EXPECT_EQ(windows.PathsStartingWith(kLogFolder + u".untrusted-").empty(), !c.moved_aside);

    const auto config = windows.Entry(kConfigPath);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->content, kOpenVpnConfig);
    EXPECT_EQ(config->security, "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
    const auto password = windows.Entry(kPasswordPath);
    ASSERT_TRUE(password);
    EXPECT_EQ(password->security, "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
    // 48 lowercase hex digits, enough for 24 bytes, and a newline make 49. The first character
    // outside the hex set must therefore sit at index 48.
    ASSERT_EQ(password->content.size(), 49u);
    EXPECT_EQ(password->content.find_first_not_of("0123456789abcdef"), 48u);
    EXPECT_EQ(password->content.back(), '\n');
    engine.Stop();
    ExpectNothingLeft();
  }
}

TEST_F(OpenVpnEngineTest, TwoConnectionsGetDifferentPasswords) {
  std::string error, first;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  // Read before Stop, which deletes the password file.
  first = windows.Entry(kPasswordPath)->content;
  engine.Stop();
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  EXPECT_NE(windows.Entry(kPasswordPath)->content, first);
}

// One row of the table below: setup changes the simulation just before the connect, and error must
// equal the whole message, not just a part of it.
struct FailureCase {
  const char* name;
  std::function<void(SimWindows&)> setup;
  std::string envelope;
  std::string error;
  bool cloak_started;  // ck-client was started (or its start tried) and is gone again
};

// The least Cloak data that passes the checks: without RemoteHost a connect is refused before
// anything is started, as the "cloak failed" row shows.
Json Cloak() { return CloakData(Json{{"RemoteHost", "203.0.113.7"}, {"UID", "u"}}); }

// The checks, then each acquisition failing in turn: with Cloak a connect takes a job, the
// Cloak server's routes, the Cloak JSON file, ck-client.exe, the configuration file, a port,
// the password and its file, and openvpn.exe. Whatever it took before the failing step is
// released again.
TEST_F(OpenVpnEngineTest, EachConnectFailureSaysWhyAndLeavesNothing) {
  const auto none = [](SimWindows&) {};
  // With Cloak a connect creates three files in the order Cloak JSON, configuration, password. A
  // create fault that lets 0, 1 or 2 calls through therefore hits exactly one of them: skipping 1
  // lets the Cloak JSON be written and fails the configuration. The boolean and the number
  // 18446744073709551615, which is past int64, show that such config values count as empty.
  const std::vector<FailureCase> cases = {
      {"not JSON", none, "{oops", "envelope is not a valid JSON object", false},
      {"array", none, "[1]", "envelope is not a valid JSON object", false},
      {"data is text", none, R"({"openvpn_config_data":"client"})",
       "envelope has no openvpn_config_data object", false},
      {"no data", none, R"({"protocol":"OPENVPN"})", "envelope has no openvpn_config_data object",
       false},
      {"empty config", none, OpenVpnEnvelope(""), "openvpn_config_data.config is empty", false},
      {"boolean config", none, OpenVpnEnvelope(true), "openvpn_config_data.config is empty", false},
      {"unsigned beyond int64", none, R"({"openvpn_config_data":{"config":18446744073709551615}})",
       "openvpn_config_data.config is empty", false},
      {"refused directive", none, OpenVpnEnvelope(kOpenVpnConfig + "up /tmp/x.sh\n"),
       "openvpn config directive 'up' is not allowed", false},
      {"no executable directory", [](SimWindows& w) { w.InjectFault(SimFault::kModulePath, 5); },
       OpenVpnEnvelope(kOpenVpnConfig), "could not resolve executable directory", false},
      {"cloak failed", none, OpenVpnEnvelope(kOpenVpnConfig, CloakData(Json{{"UID", "u"}})),
       "cloak config has no RemoteHost", false},
      {"cloak JSON file not written",
       [](SimWindows& w) { w.InjectFault(SimFault::kCreateFile, 5); },
       OpenVpnEnvelope(kOpenVpnConfig, Cloak()),
       "could not write cloak config: could not create tunnel config (win32 error 5)", false},
      {"ck-client.exe not started",
       [](SimWindows& w) { w.InjectJobFault(SimJobFault::kCreateProcess, 2); },
       OpenVpnEnvelope(kOpenVpnConfig, Cloak()), "could not start ck-client.exe", true},
      {"configuration not written",
       [](SimWindows& w) { w.InjectFaultAfter(SimFault::kCreateFile, 5, 1); },
       OpenVpnEnvelope(kOpenVpnConfig, Cloak()), "could not create tunnel config (win32 error 5)",
       true},
      {"no management port",
       [](SimWindows& w) { w.InjectJobFault(SimJobFault::kReservePort, 10048); },
       OpenVpnEnvelope(kOpenVpnConfig, Cloak()), "could not reserve a management port", true},
      {"no password", [](SimWindows& w) { w.InjectJobFault(SimJobFault::kRandom, 8); },
       OpenVpnEnvelope(kOpenVpnConfig, Cloak()), "could not make a management password", true},
      {"password file not written",
       [](SimWindows& w) { w.InjectFaultAfter(SimFault::kCreateFile, 5, 2); },
       OpenVpnEnvelope(kOpenVpnConfig, Cloak()), "could not write the management password file",
       true},
      {"openvpn.exe not started", [](SimWindows& w) { w.RemoveEntry(kOpenVpnExe); },
       OpenVpnEnvelope(kOpenVpnConfig, Cloak()), "could not start openvpn.exe", true},
      // Without a job nothing ends ck-client.exe for it: the engine does.
      {"no job, and openvpn.exe not started",
       [](SimWindows& w) {
         // A job that cannot be made does not fail the connect, so openvpn.exe has to be removed
         // as well to reach the release. The expected error names only openvpn.exe.
         w.InjectJobFault(SimJobFault::kCreateJob, 8);
         w.RemoveEntry(kOpenVpnExe);
       },
       OpenVpnEnvelope(kOpenVpnConfig, Cloak()), "could not start openvpn.exe", true},
      // Without the Windows folder neither child's environment can be made.
      {"no Windows folder", [](SimWindows& w) { w.SetWindowsFolder(u""); },
       OpenVpnEnvelope(kOpenVpnConfig), "could not start openvpn.exe", false},
      {"no Windows folder, with Cloak", [](SimWindows& w) { w.SetWindowsFolder(u""); },
       OpenVpnEnvelope(kOpenVpnConfig, Cloak()), "could not start ck-client.exe", false},
  };
  // All rows share one engine and one simulation, so anything a failed connect leaves behind would
  // also disturb the rows after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindows& w = windows;
    c.setup(w);
    // The launch list only grows, so its size now is the index of the first launch this row makes.
    const std::size_t launches_before = windows.ChildLaunches().size();
    std::string error;
    EXPECT_FALSE(Connect(c.envelope, &error));
    EXPECT_EQ(error, c.error);
    // A connect that fails reports no state at all, not even 3; the caller learns of it from the
    // return value and the error text.
    EXPECT_TRUE(states.Get().empty());
    ExpectNothingLeft();
    const auto launches = windows.ChildLaunches();
    // ck-client.exe is started ahead of openvpn.exe, so only the first new launch matters, and the
    // size test keeps the index in range. A start refused by the system still counts as a launch,
    // while a missing Windows folder stops the engine before it tries one.
    const bool cloak_ran =
        launches.size() > launches_before &&
        launches[launches_before].command_line.find(u"ck-client.exe") != std::u16string::npos;
    EXPECT_EQ(cloak_ran, c.cloak_started);
    // Some rows remove openvpn.exe and the last two empty the Windows folder, so both are put back
    // for the next row.
    windows.InstallJobProgram(kOpenVpnExe, [](const std::u16string&) {
      return SimChildBehaviour{0, {}};
    });
    windows.SetWindowsFolder(SimWindows::kWindowsFolder);
  }
}

// What a failed connect took goes in reverse order: openvpn.exe's files first, then the Cloak
// client's. When a delete fails, the file it was for is the one left behind, which shows the order.
TEST_F(OpenVpnEngineTest, AFailedConnectReleasesInReverseOrder) {
  const std::u16string in_release_order[] = {kPasswordPath, kConfigPath, kCloakPath};
  // Writing each of the three first deletes whatever stood at its path.
  constexpr std::size_t kDeletesBeforeRelease = 3;
  for (std::size_t failing = 0; failing < std::size(in_release_order); ++failing) {
    SCOPED_TRACE(failing);
    // Without openvpn.exe the very last step fails, when all three files have already been written
    // and have to be released.
    windows.RemoveEntry(kOpenVpnExe);
    // For failing = 1 the fault lets 3 + 1 = 4 deletes through: the three before writing and the
    // password file's. The fifth, meant for the configuration, fails, so that file alone is left.
    windows.InjectFaultAfter(SimFault::kDeleteFile, 5, kDeletesBeforeRelease + failing);
    std::string error;
    EXPECT_FALSE(Connect(OpenVpnEnvelope(kOpenVpnConfig, Cloak()), &error));
    EXPECT_EQ(error, "could not start openvpn.exe");
    for (const auto& path : in_release_order) {
      EXPECT_EQ(windows.Exists(path), path == in_release_order[failing]) << host::Utf16ToUtf8(path);
    }
    // A delete that fails must not cut the release short: ck-client.exe and the routes still have
    // to go.
    EXPECT_EQ(windows.LiveChildren(), 0);
    EXPECT_TRUE(routes.Recorded().empty());
    windows.RemoveEntry(in_release_order[failing]);
    windows.InstallJobProgram(kOpenVpnExe, [](const std::u16string&) {
      return SimChildBehaviour{0, {}};
    });
  }
}

TEST_F(OpenVpnEngineTest, ASecondConnectWhileRunningLeavesTheFirstAlone) {
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  const auto password = windows.Entry(kPasswordPath)->content;
  // This configuration differs from the first, so a connect that wrote its files before noticing
  // the running connection would show up in the content checks below.
  EXPECT_FALSE(Connect(OpenVpnEnvelope("client\n"), &error));
  EXPECT_EQ(error, "a connection is already running");
  EXPECT_TRUE(engine.IsRunning());
  EXPECT_EQ(windows.Entry(kConfigPath)->content, kOpenVpnConfig);
  EXPECT_EQ(windows.Entry(kPasswordPath)->content, password);
  EXPECT_EQ(windows.ChildLaunches().size(), 1u);
}

TEST_F(OpenVpnEngineTest, AManagementPortThatNeverOpensGives32After50Attempts) {
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  // 32 is reported from the management thread, after Connect has returned, so the states are
  // complete only once that thread has ended.
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 32}));
  // One pause goes with each attempt: 50 times 100 ms, so openvpn.exe has 5 s to open its port.
  EXPECT_EQ(SleepsOf(100), 50);
  EXPECT_TRUE(engine.IsRunning());  // until a disconnect stops it
}

TEST_F(OpenVpnEngineTest, ASocketThatCannotBeMadeGives32) {
  windows.InjectJobFault(SimJobFault::kOpenSocket, 10055);
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 32}));
  // Failing to make a socket is not retried, unlike a refused connection: 32 comes without a
  // single pause.
  EXPECT_EQ(SleepsOf(100), 0);
}

TEST_F(OpenVpnEngineTest, CountersFollowByteCountsAndStopEndsEverything) {
  peer_script = ManagementPeer::Script{};
  // The second count has one number and no comma; it must be dropped whole, leaving 1000 and 2000
  // in place.
  peer_script->after_commands = {">BYTECOUNT:1000,2000\r\n", ">BYTECOUNT:7\r\n",
                                 ">STATE:1700000001,CONNECTED,SUCCESS,10.8.0.2,,,,\r\n"};
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  // CONNECTED is the last line sent and lines are handled in order, so once 31 is in, both byte
  // counts have been dealt with.
  ASSERT_TRUE(states.WaitForCount(2));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31}));
  std::int64_t received = 0, sent = 0;
  engine.Counters(&received, &sent);
  EXPECT_EQ(received, 1000);
  EXPECT_EQ(sent, 2000);
  const std::string password = windows.Entry(kPasswordPath)->content;
  // The password goes out without the file's newline, and the two commands follow in this order.
  EXPECT_EQ(peer->Received(),
            (std::vector<std::string>{password.substr(0, 48), "state on", "bytecount 2"}));

  const std::uint64_t before = windows.ElapsedMs();
  engine.Stop();
  EXPECT_TRUE(peer->WaitForLine("signal SIGTERM"));
  // openvpn.exe (scripted to stay) was given its 5 s, then ended.
  EXPECT_EQ(windows.ElapsedMs() - before, 5000u);
  ExpectNothingLeft();
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  // The socket closing because of Stop must not pass for a failed connection. Only 32 is ruled out
  // here, since the peer also answers the signal with an EXITING line.
  for (const auto code : states.Get()) {
    EXPECT_NE(code, 32);
  }
}

TEST_F(OpenVpnEngineTest, StatesReportConnectedOnceAndExitingEachTime) {
  peer_script = ManagementPeer::Script{};
  // Eight lines give three states: the first CONNECTED gives 31 and each EXITING gives 41, with or
  // without fields after it. The repeated CONNECTED, RECONNECTING and the malformed lines give
  // nothing, and neither does the close at the end, because 31 came first.
  peer_script->after_commands = {">STATE:1,CONNECTED,SUCCESS,10.8.0.2\r\n",
                                 ">STATE:2,CONNECTED\r\n",
                                 ">STATE:nocomma\r\n",
                                 ">STATE:3,RECONNECTING,x\r\n",
                                 ">STATE:4,EXITING,x\r\n",
                                 ">STATE:5,EXITING\r\n",
                                 ">STATE\r\n",
                                 "garbage line\r\n"};
  peer_script->close_after = true;
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  ASSERT_TRUE(states.WaitForCount(4));
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31, 41, 41}));
  EXPECT_TRUE(engine.IsRunning());
}

TEST_F(OpenVpnEngineTest, AManagementConnectionEndingBeforeConnectedGives32) {
  peer_script = ManagementPeer::Script{};
  peer_script->after_commands = {">BYTECOUNT:5,6\r\n", ">STATE:1,WAIT\r\n"};
  peer_script->close_after = true;
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  ASSERT_TRUE(states.WaitForCount(2));
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 32}));
  std::int64_t received = 0, sent = 0;
  engine.Counters(&received, &sent);
  // Counts are taken even before CONNECTED, and they outlast the management connection; only a
  // stop sets them back to 0.
  EXPECT_EQ(received, 5);
  EXPECT_EQ(sent, 6);
}

TEST_F(OpenVpnEngineTest, AListenerThatDoesNotAskForThePasswordIsNotTrusted) {
  peer_script = ManagementPeer::Script{};
  peer_script->ask_password = false;
  // CONNECTED already stands in the first words, so an engine that read states before being asked
  // for the password would report 31 instead of 32.
  peer_script->first_words =
      ">INFO:OpenVPN Management Interface Version 5\r\n>STATE:1,CONNECTED,SUCCESS\r\n";
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  ASSERT_TRUE(states.WaitForCount(2));
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 32}));
  engine.Stop();
  // Close joins the peer's thread, so whatever it was sent has been recorded by the time the list
  // is checked.
  peer->Close();
  // The squatter never heard the password, nor any command.
  EXPECT_TRUE(peer->Received().empty());
}

TEST_F(OpenVpnEngineTest, AStoppedConnectionsThreadNeverReportsIntoTheNextOne) {
  // The first connection's listener accepts and never speaks: its thread waits for the prompt
  // until Stop shuts its socket.
  peer_script = ManagementPeer::Script{};
  peer_script->ask_password = false;
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  // Keeps the next launch from starting a listener. The first peer lives on with its own copy of
  // the script.
  peer_script.reset();
  engine.Stop();
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  // The second has no listener: 32 after its 50 attempts, and the first's thread says nothing.
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 3, 32}));
}

TEST_F(OpenVpnEngineTest, AStoppedConnectionsConnectAttemptsEndDuringTheNextOne) {
  // The first connection's management thread is held in its first pause between attempts
  // until the second connection runs.
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false;
  windows.SetSleepHook([&](std::uint32_t) {
    std::unique_lock lock(mutex);
    // Only the first pause is held. The flag stays set, so the second connection's pauses and any
    // made by Stop pass straight through, and waiting on the condition gives up the mutex for
    // them.
    if (held) return;
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return held; }));
  }
  // Stop has to return while the first thread is still held; if it waited for that thread, this
  // test would hang.
  engine.Stop();
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  // 3 from each connect, and 32 only from the second's own 50 attempts.
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 3, 32}));
  // The one held pause of the first connection plus the 50 of the second. Any further attempt by
  // the first thread after its release would make it 52 or more.
  EXPECT_EQ(SleepsOf(100), 51);
  // The hook refers to locals of this test, while the fixture's destructor still uses the
  // simulation after they are gone.
  windows.SetSleepHook(nullptr);
}

TEST_F(OpenVpnEngineTest, WhatWasReadBeforeAStopNeverLandsAfterIt) {
  peer_script = ManagementPeer::Script{};
  peer_script->after_commands = {">STATE:1,CONNECTED,SUCCESS\r\n"};
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  // Waiting for 31 first gets the handshake out of the way, so the hook catches the data sent
  // below.
  ASSERT_TRUE(states.WaitForCount(2));
  // The management thread is held with a byte count in hand until the stop has ended.
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false;
  windows.SetReceiveHook([&](int) {
    std::unique_lock lock(mutex);
    if (held) return;
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  // Both lines go out in one send, so the thread holds a count and a state that it has not handled
  // yet when Stop runs.
  peer->Send(">BYTECOUNT:9,9\r\n>STATE:2,EXITING,x\r\n");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return held; }));
  }
  engine.Stop();
  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  ASSERT_TRUE(engine.WaitForManagementThreads(10s));
  windows.SetReceiveHook(nullptr);
  std::int64_t received = -1, sent = -1;
  engine.Counters(&received, &sent);
  EXPECT_EQ(received, 0);
  EXPECT_EQ(sent, 0);
  // Nor does a state read before the stop reach whoever listens after it.
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31}));
}

TEST_F(OpenVpnEngineTest, CloakRunsFirstInTheSameJobAndStopsWithTheConnection) {
  // LocalPort 1 is there to be overruled: the written file has the text "1195" in its place, at
  // the same position, and LocalHost, which is absent here, is added at the end. The "ü" must come
  // through Base64 and back as plain UTF-8, not as an escape.
  const Json cloak_json = {{"Transport", "direct"},
                           {"RemoteHost", "203.0.113.7"},
                           {"RemotePort", 8443},
                           {"LocalPort", 1},
                           {"UID", "ü"}};
  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig, CloakData(cloak_json)), &error)) << error;
  const auto launches = Launches();
  ASSERT_EQ(launches.size(), 2u);
  // The host and port after -s and -p come from the JSON. It has no ProxyMethod, and -proxy is
  // then openvpn.
  EXPECT_EQ(launches[0], u"\"C:\\Program Files\\Orvanta\\ck-client.exe\" -c \"" + kCloakPath +
                             u"\" -i 127.0.0.1 -l 1195 -s 203.0.113.7 -p 8443 -proxy openvpn");
  EXPECT_NE(launches[1].find(u"openvpn.exe"), std::u16string::npos);
  EXPECT_EQ(SleepsOf(400), 1);
  const auto cloak_file = windows.Entry(kCloakPath);
  ASSERT_TRUE(cloak_file);
  EXPECT_EQ(
      cloak_file->content,
      R"({"Transport":"direct","RemoteHost":"203.0.113.7","RemotePort":8443,"LocalPort":"1195","UID":"ü","LocalHost":"127.0.0.1"})");
  EXPECT_EQ(cloak_file->security, "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
  EXPECT_EQ(windows.Entry(kConfigPath)->content, kOpenVpnConfig);
  ASSERT_EQ(routes.Recorded().size(), 1u);
  // The Cloak server's address as one number, first octet highest: 0xCB, 0x00, 0x71, 0x07 are 203,
  // 0, 113, 7.
  EXPECT_EQ(routes.Recorded()[0].destination, 0xCB007107u);
  EXPECT_EQ(windows.LiveChildren(), 2);

  engine.Stop();
  ExpectNothingLeft();
}

// The same call must delete the file on an idle engine and spare it on a running one, where it
// belongs to the current connection.
TEST_F(OpenVpnEngineTest, LeftoverPasswordFileIsRemovedButNotARunningOne) {
  windows.AddFile(kPasswordPath, "old\n");
  engine.RemoveLeftoverFiles();
  EXPECT_FALSE(windows.Exists(kPasswordPath));

  std::string error;
  ASSERT_TRUE(Connect(OpenVpnEnvelope(kOpenVpnConfig), &error)) << error;
  engine.RemoveLeftoverFiles();
  EXPECT_TRUE(windows.Exists(kPasswordPath));
}

// The fixture's destructor relies on this: it calls Stop even when a test has already stopped the
// engine or never connected.
TEST_F(OpenVpnEngineTest, StopAndCountersOnAnIdleEngineDoNothing) {
  engine.Stop();
  ExpectNothingLeft();
  EXPECT_TRUE(windows.ChildLaunches().empty());
}

}  // namespace
