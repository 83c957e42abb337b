// The tunnel service's installation, waits and removal on the simulated service manager, whose
// service runs the tunnel-service mode against the stand-in tunnel library.
#include "host/awg/awg_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "host/awg/awg_engine.h"
#include "host/product_names.h"
#include "host/protected_config_file.h"
#include "host/routes.h"
#include "host/text.h"
#include "tests/host/capturing_log.h"
#include "tests/host/tunnel_standin.h"

namespace {

using host::platform::SimWindows;
using host_test::kSimConfigPath;
namespace ss = host::platform::sim_service;

// Line ends and the empty line matter: the first test expects the tunnel library to receive this
// text unchanged.
const std::string kConfig = "[Interface]\nPrivateKey = K\n\n[Peer]\nPublicKey = P\n";

class AwgServiceTest : public ::testing::Test {
 protected:
  // Writes the configuration first, because the service gets the file's path on its command line.
  // A write that fails is itself a test failure here, so tests that aim at a later step must let
  // the write succeed.
  bool Install(std::string* failure, bool* no_adapter = nullptr) {
    std::string write_failure;
    const auto path =
        host::WriteProtectedConfigFile(windows, host::kTunnelConfigFile, kConfig, &write_failure);
    EXPECT_EQ(path, kSimConfigPath) << write_failure;
    return host::InstallAndStartTunnelService(windows, path, failure, no_adapter);
  }
  // Counts sleeps of exactly this length since the test began. The adapter is looked for every 250
  // ms, so SleepsOf(250) tells how often the wait went round.
  long SleepsOf(std::uint32_t ms) {
    const auto sleeps = windows.Sleeps();
    return std::count(sleeps.begin(), sleeps.end(), ms);
  }
  bool ServiceExists() { return windows.FindService(u"OrvantaTunnel").has_value(); }

  SimWindows windows;
  host_test::TunnelStandIn standin{TUNNEL_STANDIN_PATH, windows};
};

TEST_F(AwgServiceTest, InstallsStartsAndWaitsForTheAdapter) {
  ASSERT_TRUE(standin.loaded());
  std::string failure;
  ASSERT_TRUE(Install(&failure)) << failure;
  EXPECT_TRUE(failure.empty());

  const auto service = windows.FindService(u"OrvantaTunnel");
  ASSERT_TRUE(service);
  const auto& d = service->definition;
  EXPECT_EQ(d.name, u"OrvantaTunnel");
  EXPECT_EQ(d.display_name, u"Orvanta VPN (tunnel)");
  EXPECT_EQ(d.service_type, 0x10u);
  EXPECT_EQ(d.start_type, 3u);
  EXPECT_EQ(d.error_control, 1u);
  EXPECT_EQ(d.desired_access, 0xF01FFu);
  // Both paths contain a space, so each needs its own quotes; without them the arguments would
  // split inside "Program Files".
  EXPECT_EQ(d.command_line,
            u"\"C:\\Program Files\\Orvanta\\Orvanta.exe\" --tunnel-service "
            u"\"C:\\Program Files\\Orvanta\\protected\\tunnel.conf\"");
  EXPECT_EQ(d.dependencies, (std::vector<std::u16string>{u"Nsi", u"TcpIp"}));
  EXPECT_EQ(service->description, u"Manages the Orvanta VPN tunnel.");
  EXPECT_EQ(service->sid_type, 1u);
  EXPECT_EQ(service->state, ss::kRunning);

  // The service process consumed the file and handed the text over whole.
  EXPECT_FALSE(windows.Exists(kSimConfigPath));
  EXPECT_EQ(standin.Text("config"), kConfig);
  EXPECT_EQ(standin.Text("name"), "Orvanta");
  // The adapter was there at the first look: no adapter sleep.
  EXPECT_EQ(SleepsOf(250), 0);
  // A handle left open would also keep a later deletion pending, as OldServiceStillBeingDeleted
  // shows.
  EXPECT_EQ(windows.OpenServiceHandles(), 0) << "every handle closed";
  // The states these tests meet are 0 for no service, 1 for a pending one and 2 for a running one.
  EXPECT_EQ(host::QueryTunnelServiceState(windows), 2);

  EXPECT_TRUE(host::RemoveTunnelService(windows, &failure));
  EXPECT_TRUE(windows.WaitForServicePrograms(std::chrono::seconds(10)));
  EXPECT_FALSE(ServiceExists());
  EXPECT_EQ(host::QueryTunnelServiceState(windows), 0);
}

TEST_F(AwgServiceTest, AdapterThatAppearsLater) {
  standin.Script("adapter_after_ms", "3000");
  std::string failure;
  const std::uint64_t start = windows.ElapsedMs();
  ASSERT_TRUE(Install(&failure)) << failure;
  // 3000 ms at 250 ms a look makes 12 sleeps. The elapsed time is exactly 3000, so no other step
  // of the installation spends simulated time.
  EXPECT_EQ(SleepsOf(250), 12);
  EXPECT_EQ(windows.ElapsedMs() - start, 3000u);
}

TEST_F(AwgServiceTest, AdapterThatNeverAppears) {
  standin.Script("adapter_after_ms", "-1");
  std::string failure;
  bool no_adapter = false;
  EXPECT_FALSE(Install(&failure, &no_adapter));
  // The flag tells this failure from a service that never ran, which ServiceThatNeverRuns expects
  // to leave it false.
  EXPECT_TRUE(no_adapter);
  EXPECT_EQ(failure,
            "the tunnel service started but never created its adapter -- see awg.log next to "
            "the config");
  // 60 sleeps of 250 ms: the wait for the adapter gives up after 15 seconds.
  EXPECT_EQ(SleepsOf(250), 60);
  EXPECT_TRUE(windows.WaitForServicePrograms(std::chrono::seconds(10)));
  EXPECT_FALSE(ServiceExists()) << "stopped and deleted";
}

// The pause between looks at a pending service follows the wait hint it reports. The expected
// values fit a tenth of the hint, held between 200 and 1000 ms: 0 gives 200, 30000 gives 3000 and
// is cut to 1000, 5000 gives 500.
TEST_F(AwgServiceTest, ServiceThatNeverRuns) {
  struct Case {
    const char* hint;
    std::uint32_t pause;
  } cases[] = {{"0", 200}, {"30000", 1000}, {"5000", 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    standin.Script("never_running", "1");
    standin.Script("pending_hint_ms", c.hint);
    // The list of sleeps grows over all rounds, so its present size is the index of this round's
    // first pause.
    const auto before = windows.Sleeps().size();
    const std::uint64_t start = windows.ElapsedMs();
    std::string failure;
    // Starts as true so that the check below proves the installation clears it.
    bool no_adapter = true;
    EXPECT_FALSE(Install(&failure, &no_adapter));
    EXPECT_EQ(failure, "the tunnel service did not come up");
    EXPECT_FALSE(no_adapter) << "the service never ran: the adapter is not the cause";
    const auto sleeps = windows.Sleeps();
    ASSERT_GT(sleeps.size(), before);
    EXPECT_EQ(sleeps[before], c.pause);
    // Simulated time: a pending service gets at least 20 seconds whatever its hint, even a hint of
    // 0.
    EXPECT_GE(windows.ElapsedMs() - start, 20000u);
    // The service's program has to end before the next round installs a service of the same name.
    EXPECT_TRUE(windows.WaitForServicePrograms(std::chrono::seconds(10)));
    EXPECT_FALSE(ServiceExists());
  }
}

TEST_F(AwgServiceTest, LibraryThatRefusesAtOnce) {
  standin.Script("refuse_at_once", "1");
  std::string failure;
  EXPECT_FALSE(Install(&failure));
  // The refusal surfaces as the start call's own error, not as a wait that runs out, and the
  // service already created is removed again.
  EXPECT_EQ(failure, "could not start the tunnel service (win32 error 1053)");
  EXPECT_FALSE(ServiceExists());
}

TEST_F(AwgServiceTest, OldServiceIsStoppedAndDeletedFirst) {
  std::string failure;
  ASSERT_TRUE(Install(&failure)) << failure;
  // The first service is still running here, so this call has to stop and delete it before it can
  // create its own.
  ASSERT_TRUE(Install(&failure)) << failure;
  const auto service = windows.FindService(u"OrvantaTunnel");
  ASSERT_TRUE(service);
  // A reused service would count 2 starts. The library's two calls below show that both services
  // really ran.
  EXPECT_EQ(service->starts, 1) << "a new service, started once";
  EXPECT_EQ(standin.Count("calls"), 2);
}

TEST_F(AwgServiceTest, OldServiceStillBeingDeleted) {
  std::string failure;
  ASSERT_TRUE(Install(&failure)) << failure;
  // Someone else holds a handle: the deletion stays pending.
  auto* manager = windows.ServiceManagerOpen(0xF003F);
  auto* held = windows.ServiceOpen(manager, u"OrvantaTunnel", 0x0004);
  ASSERT_TRUE(held);
  // The old service is stopped and marked for deletion, but its name stays taken while the handle
  // is open, so creating the new one fails.
  EXPECT_FALSE(Install(&failure));
  EXPECT_EQ(failure, "could not create the tunnel service (win32 error 1072)");
  EXPECT_EQ(standin.Count("calls"), 1) << "no retry";
  windows.ServiceClose(held);
  windows.ServiceClose(manager);
  EXPECT_FALSE(ServiceExists()) << "gone with the last handle";
}

TEST_F(AwgServiceTest, FailuresCarryTheErrorOfTheFailingCall) {
  std::string failure;
  // An injected fault is spent by the call it hits. That is why the next installation gets past
  // the service manager and reaches its own failing step.
  windows.InjectServiceFault(SimWindows::ServiceFault::kOpenManager, 5);
  EXPECT_FALSE(Install(&failure));
  EXPECT_EQ(failure, "could not open the service manager (win32 error 5)");

  windows.InjectServiceFault(SimWindows::ServiceFault::kCreate, 1073);
  EXPECT_FALSE(Install(&failure));
  EXPECT_EQ(failure, "could not create the tunnel service (win32 error 1073)");

  // The stop and delete after a failed start make calls of their own: the text keeps the
  // start's error.
  windows.InjectServiceFault(SimWindows::ServiceFault::kStart, 1058);
  EXPECT_FALSE(Install(&failure));
  EXPECT_EQ(failure, "could not start the tunnel service (win32 error 1058)");
  EXPECT_FALSE(ServiceExists());

  // The configuration's write reads the program's path first, for the protected folder.
  windows.InjectFaultAfter(host::platform::SimFault::kModulePath, 8, 1);
  // The last argument above lets that first read pass. Error 8 then hits the second read, made by
  // the installation itself, so the file is written but no service can be set up.
  EXPECT_FALSE(Install(&failure));
  EXPECT_EQ(failure, "could not resolve executable path (win32 error 8)");
  // Checked once for all four failures: a handle leaked by an earlier one would still be counted
  // here.
  EXPECT_EQ(windows.OpenServiceHandles(), 0);
}

// Each step of an engine's connect failing in turn: the configuration file, the service
// manager, the service, its start, its running state and the adapter. Nothing of it is left:
// no file, service, service handle, service program or watchdog.
TEST_F(AwgServiceTest, EachFailingConnectStepLeavesNothing) {
  // The setup breaks one step just before the connect, and the log is the whole line expected for
  // it. Only the missing adapter has a state of its own; the other cases keep the default.
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string log;
    // What the channel reports for it.
    host::ConnectionStateCode state = host::kStateFailed;
  };
  const std::string tunnel_failed = "[orvanta/chan] AWG tunnel failed: ";
  const std::vector<Case> cases = {
      {"configuration file not written",
       [&] { windows.InjectFault(host::platform::SimFault::kCreateFile, 5); },
       "[orvanta/chan] AWG could not write its config: could not create tunnel config (win32 "
       "error 5)"},
      {"no service manager",
       [&] { windows.InjectServiceFault(SimWindows::ServiceFault::kOpenManager, 5); },
       tunnel_failed + "could not open the service manager (win32 error 5)"},
      {"service not created",
       [&] { windows.InjectServiceFault(SimWindows::ServiceFault::kCreate, 1073); },
       tunnel_failed + "could not create the tunnel service (win32 error 1073)"},
      {"service not started",
       [&] { windows.InjectServiceFault(SimWindows::ServiceFault::kStart, 1058); },
       tunnel_failed + "could not start the tunnel service (win32 error 1058)"},
      {"service never runs", [&] { standin.Script("never_running", "1"); },
       tunnel_failed + "the tunnel service did not come up"},
      {"adapter never appears", [&] { standin.Script("adapter_after_ms", "-1"); },
       tunnel_failed +
           "the tunnel service started but never created its adapter -- see awg.log next to "
           "the config",
       host::kStateAdapterFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New in each round, so a line logged by an earlier case can't satisfy the wait below. The log
    // is declared first because the routes and the engine use it and must be gone before it.
    host_test::CapturingLog logs;
    host::Routes routes(windows, logs.log);
    host::AwgEngine engine(windows, logs.log, routes);
    // Scripts stay set between rounds. Without this reset, the never_running of one case would
    // keep the adapter case from getting as far as its wait.
    standin.Script("never_running", "0");
    standin.Script("adapter_after_ms", "0");
    c.setup();
    std::vector<int32_t> states;
    EXPECT_FALSE(
        engine.Connect(kConfig, [&](host::ConnectionStateCode s) { states.push_back(s); }));
    EXPECT_TRUE(logs.WaitForLine(c.log)) << c.log;
    // A failed connect reports no state through the callback; the caller has to ask FailureState
    // for it.
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(engine.FailureState(), c.state);
    EXPECT_TRUE(windows.WaitForServicePrograms(std::chrono::seconds(10)));
    EXPECT_FALSE(ServiceExists());
    EXPECT_EQ(windows.OpenServiceHandles(), 0);
    // A service that never started can't have consumed the file, so in those cases the connect
    // itself has to delete it.
    EXPECT_FALSE(windows.Exists(kSimConfigPath));
    // A timeout of 0 asks whether the watchdogs are gone already, without giving them time to
    // finish.
    EXPECT_TRUE(engine.WaitForWatchdogs(std::chrono::milliseconds(0)));
  }
}

TEST_F(AwgServiceTest, RemovalAndState) {
  // A marker text: removal with nothing installed must succeed and leave the caller's string
  // alone.
  std::string failure = "untouched";
  EXPECT_TRUE(host::RemoveTunnelService(windows, &failure));
  EXPECT_EQ(failure, "untouched") << "nothing installed: no message";
  EXPECT_EQ(host::QueryTunnelServiceState(windows), 0);

  windows.InjectServiceFault(SimWindows::ServiceFault::kOpenManager, 5);
  EXPECT_FALSE(host::RemoveTunnelService(windows, &failure));
  EXPECT_EQ(failure, "could not open the service manager (win32 error 5)");

  // A pending service counts as 1.
  standin.Script("never_running", "1");
  standin.Script("pending_hint_ms", "0");
  // The service is built by hand because Install would wait for it to run, give up and delete it,
  // and leave no pending service to query.
  auto* manager = windows.ServiceManagerOpen(0xF003F);
  host::platform::Platform::ServiceDefinition d;
  d.name = u"OrvantaTunnel";
  d.desired_access = 0xF01FF;
  d.command_line = host::TunnelServiceCommandLine(host_test::kSimProgram, kSimConfigPath);
  host_test::AddConfigFile(windows, kConfig);
  auto* service = windows.ServiceCreate(manager, d);
  ASSERT_TRUE(windows.ServiceStart(service));
  EXPECT_EQ(host::QueryTunnelServiceState(windows), 1);
  // Both handles must be closed before the cleanup below, or the deletion would stay pending.
  windows.ServiceClose(service);
  windows.ServiceClose(manager);

  // Puts a file in place again, so that the cleanup has both a pending service and a configuration
  // to remove.
  host_test::AddConfigFile(windows, "left over");
  host::RemoveLeftoverTunnel(windows);
  EXPECT_TRUE(windows.WaitForServicePrograms(std::chrono::seconds(10)));
  EXPECT_FALSE(ServiceExists());
  EXPECT_FALSE(windows.Exists(kSimConfigPath));
}

}  // namespace
