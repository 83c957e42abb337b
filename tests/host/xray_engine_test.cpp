#include "host/xray/xray_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/sim/sim_windows.h"
#include "host/text.h"
#include "host/xray/xray_config.h"
#include "tests/host/capturing_log.h"
#include "tests/host/libxray_standin.h"
#include "tests/host/scripted_engines.h"

namespace {

using host::XrayJson;
using host::platform::SimNetwork;
using host::platform::SimProcessOutcome;
using host::platform::SimWindows;
using namespace std::chrono_literals;

const std::u16string kLibraryPath = u"C:\\Program Files\\Orvanta\\libxray.dll";
const std::u16string kConfigPath = u"C:\\Program Files\\Orvanta\\protected\\tunnel.conf";
const std::u16string kNetsh = u"C:\\Windows\\system32\\netsh.exe";
constexpr std::uint64_t kTunnelLuid = 0x900;

// The configuration goes in as a string, not as a nested object. The members of extra are merged
// at the top level of the envelope, where they replace members of the same name.
std::string Envelope(const std::string& config, const std::string& extra = "") {
  XrayJson envelope = XrayJson::parse(R"({"protocol":"XRAY","hostName":"h"})");
  envelope["xray_config_data"] = XrayJson{{"config", config}};
  if (!extra.empty()) envelope.update(XrayJson::parse(extra));
  return envelope.dump();
}

// more_inbounds is spliced in directly behind the first inbound, so it must begin with a comma, as
// in ,{"port":2080}. The log section is there to show that the engine overrides it.
std::string SocksConfig(int port, const std::string& more_inbounds = "") {
  return R"({"log":{"loglevel":"debug","access":"C:/a.log"},"inbounds":[{"tag":"socks","protocol":"socks","listen":"127.0.0.1","port":)" +
         std::to_string(port) + "}" + more_inbounds + R"(],"outbounds":[{"protocol":"freedom"}]})";
}

// Collects reported states. The mutex is needed because a hotspot thread can report a state too.
// The callback keeps a pointer to this object, which must therefore outlive every connection that
// uses it.
struct StateLog {
  std::mutex mutex;
  std::vector<int32_t> states;
  host::ConnectionStateCallback Callback() {
    return [this](host::ConnectionStateCode code) {
      std::lock_guard lock(mutex);
      states.push_back(code);
    };
  }
  std::vector<int32_t> Get() {
    std::lock_guard lock(mutex);
    return states;
  }
};

// Gives each test a machine with one physical interface, an installed core library and a netsh
// program, but no tunnel adapter. A test that wants a successful connect must schedule the adapter
// itself.
class XrayEngineTest : public ::testing::Test {
 protected:
  XrayEngineTest() {
    windows.InstallLibrary(kLibraryPath, LIBXRAY_STANDIN_PATH);
    windows.InstallProgram(kNetsh, [](const std::u16string&) { return SimProcessOutcome{0, 20}; });
    windows.WithNetwork([](SimNetwork& n) {
      n.AddInterface({0x100, 4, u"Ethernet", true, 25, {}});
      host::platform::ForwardRow def;
      def.interface_luid = 0x100;
      def.interface_index = 4;
      n.AddSystemRoute(def);
    });
    // The core is told to listen on the port that the test configurations name. Tests for a silent
    // core overwrite this script entry with 0.
    port = standin.FreePort();
    standin.Script("socks_port", std::to_string(port));
  }
  // The states object is declared after the engine and so is destroyed before it. Stopping and
  // waiting here ensures that no hotspot thread still calls back into it when the members go away.
  ~XrayEngineTest() override {
    engine.Stop();
    engine.WaitForHotspotThreads(10s);
  }

  // The simulator expects an absolute point on its virtual clock, so the delay is added to the
  // time already elapsed.
  void AdapterAppearsAfter(std::uint64_t ms) {
    windows.ScheduleInterface({kTunnelLuid, 9, u"Orvanta", true, 5, {1000, 2000}},
                              windows.ElapsedMs() + ms);
  }
  bool Connect(const std::string& envelope, std::string* error) {
    return engine.Connect(envelope, states.Callback(), error);
  }
  std::vector<std::u16string> NetshLines() {
    std::vector<std::u16string> lines;
    for (const auto& run : windows.ProcessRuns()) lines.push_back(run.command_line);
    return lines;
  }
  // Counts the sleeps of exactly this length, which gives the number of polls without measuring
  // real time.
  long SleepsOf(std::uint32_t ms) {
    const auto sleeps = windows.Sleeps();
    return std::count(sleeps.begin(), sleeps.end(), ms);
  }
  bool LogHas(const std::string& line) { return logs.WaitForLine(line, 2s); }

  SimWindows windows;
  host_test::CapturingLog logs;
  host_test::LibXrayStandIn standin{LIBXRAY_STANDIN_PATH};
  host::Routes routes{windows, logs.log};
  host::LanShareFirewall firewall{windows, logs.log};
  host_test::ScriptedHotspot hotspot;
  // The engine is constructed with references to the objects above it, so it has to stay below
  // them.
  host::XrayEngine engine{windows, logs.log, routes, firewall, hotspot};
  StateLog states;
  int port = 0;
};

TEST_F(XrayEngineTest, ConnectReportsConnectingThenConnected) {
  ASSERT_TRUE(standin.loaded());
  // 600 lies between 500 and 750, so two sleeps of 250 ms are too few and the third one finds the
  // adapter.
  AdapterAppearsAfter(600);
  std::string error;
  ASSERT_TRUE(Connect(Envelope(SocksConfig(port), R"({"dns1":"9.9.9.9"})"), &error)) << error;
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31}));
  EXPECT_TRUE(engine.IsRunning());

  const auto file = windows.Entry(kConfigPath);
  ASSERT_TRUE(file);
  // The descriptor makes Administrators the owner and blocks inherited entries, leaving full
  // access to the system account and Administrators alone. The file holds the whole configuration,
  // which ordinary users must not read.
  EXPECT_EQ(file->security, "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
  const auto written = XrayJson::parse(file->content);
  EXPECT_EQ(written["log"].dump(), R"({"loglevel":"none"})");
  EXPECT_EQ(written["inbounds"].back()["tag"], "tun-in");
  EXPECT_EQ(written["inbounds"].back()["settings"]["autoOutboundsInterface"], "Ethernet");
  // The envelope supplies dns1 but no dns2, so the second entry is the default.
  EXPECT_EQ(written["inbounds"].back()["settings"]["dns"].dump(), R"(["9.9.9.9","8.8.8.8"])");
  EXPECT_EQ(file->content.find('\n'), std::string::npos) << "compact JSON";

  EXPECT_EQ(standin.Text("config_path"), "C:\\Program Files\\Orvanta\\protected\\tunnel.conf");
  EXPECT_EQ(standin.Text("data_dir"), "C:\\Program Files\\Orvanta");
  EXPECT_EQ(standin.Count("max_memory_is_max"), 1);
  EXPECT_EQ(standin.Count("outstanding"), 0) << "every returned string is freed";
  // The adapter wait polled every 250 ms until the adapter appeared at 600 ms.
  EXPECT_EQ(SleepsOf(250), 3);
  EXPECT_TRUE(NetshLines().empty()) << "no inbound on all addresses, no firewall rule";
  EXPECT_TRUE(hotspot.Calls().empty());
  for (const char* line :
       {"[orvanta/xray] loading libxray.dll", "[orvanta/xray] libxray.dll loaded",
        "[orvanta/xray] physical interface detected: 'Ethernet'",
        "[orvanta/xray] calling LibXrayRunXray (creates the tun adapter, parses geoip.dat)",
        "[orvanta/xray] xray started; waiting for socks inbound",
        "[orvanta/xray] connected (tun adapter up, routes installed by xray)"}) {
    EXPECT_TRUE(LogHas(line)) << line;
  }

  engine.Stop();
  EXPECT_FALSE(engine.IsRunning());
  EXPECT_FALSE(windows.Exists(kConfigPath));
  EXPECT_EQ(standin.Count("stops"), 1);
  // Stopping a running engine tells the hotspot to stop even though this connection never started
  // it.
  EXPECT_EQ(hotspot.Calls(), (std::vector<std::string>{"stop"}));
  EXPECT_TRUE(LogHas("[orvanta/xray] stop: begin"));
  EXPECT_TRUE(LogHas("[orvanta/xray] stop: xray core stopped"));
  EXPECT_EQ(standin.Count("outstanding"), 0);
}

TEST_F(XrayEngineTest, RejectedEnvelopesLeaveNothingBehind) {
  struct Case {
    std::string envelope;
    std::string error;
  };
  // The cases follow the order of validation, and each message names the first check that failed.
  // The number 12 is read as text and parses, but it is not an object. Port "x" counts as no port
  // at all, while 70000 is found and then refused for its range. The long bracket strings exceed
  // the parser's depth bound, in the envelope as well as in the inner configuration.
  const std::vector<Case> cases = {
      {"not json", "envelope is not a valid JSON object"},
      {"[1,2]", "envelope is not a valid JSON object"},
      {R"({"xray_config_data":"{}"})", "envelope has no xray_config_data object"},
      {R"({"protocol":"XRAY"})", "envelope has no xray_config_data object"},
      {R"({"xray_config_data":{"config":""}})", "xray_config_data.config is empty"},
      {R"({"xray_config_data":{"config":true}})", "xray_config_data.config is empty"},
      {R"({"xray_config_data":{"config":12}})", "xray_config_data.config is not valid JSON"},
      {R"({"xray_config_data":{"config":"[]"}})", "xray_config_data.config is not valid JSON"},
      {Envelope(R"({"inbounds":[{"protocol":"http","port":1}]})"),
       "xray config has no socks inbound to relay into"},
      {Envelope(R"({"inbounds":[{"protocol":"socks","port":"x"}]})"),
       "xray config has no socks inbound to relay into"},
      {Envelope(R"({"inbounds":[{"protocol":"socks","port":70000}]})"),
       "xray config's socks inbound port is outside 1-65535"},
      {Envelope(R"({"inbounds":[{"protocol":"socks","port":"65536"}]})"),
       "xray config's socks inbound port is outside 1-65535"},
      {Envelope(std::string(100000, '[') + std::string(100000, ']')),
       "xray_config_data.config is not valid JSON"},
      {std::string(100000, '[') + std::string(100000, ']'), "envelope is not a valid JSON object"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Connect(c.envelope, &error)) << c.envelope;
    EXPECT_EQ(error, c.error) << c.envelope;
  }
  EXPECT_TRUE(states.Get().empty());
  EXPECT_FALSE(windows.Exists(kConfigPath));
  // Validation is finished before the core is touched, so not one of these envelopes reaches a
  // run.
  EXPECT_EQ(standin.Count("runs"), 0);
}

TEST_F(XrayEngineTest, CoreErrorDeletesTheFileAndEmitsNothing) {
  standin.Script("run_error", "failed to parse geoip.dat");
  std::string error;
  EXPECT_FALSE(Connect(Envelope(SocksConfig(port)), &error));
  EXPECT_EQ(error, "xray failed to start: failed to parse geoip.dat");
  EXPECT_FALSE(windows.Exists(kConfigPath));
  EXPECT_TRUE(states.Get().empty());
  EXPECT_FALSE(engine.IsRunning());
  // The error text is a string the library allocated, and it has to be handed back on the failure
  // path too.
  EXPECT_EQ(standin.Count("outstanding"), 0);
}

TEST_F(XrayEngineTest, SilentSocksPortStopsTheCoreAfterFiveVirtualSeconds) {
  // The core starts normally, but nothing listens on the configured port. The adapter is available
  // at once, so the SOCKS wait is the single cause of the failure.
  standin.Script("socks_port", "0");
  AdapterAppearsAfter(0);
  const auto before = windows.ElapsedMs();
  std::string error;
  EXPECT_FALSE(Connect(Envelope(SocksConfig(port)), &error));
  EXPECT_EQ(error, "xray's socks inbound never started listening");
  // The time is virtual, so the limit can be compared exactly and the test does not take five real
  // seconds.
  EXPECT_EQ(windows.ElapsedMs() - before, 5000u);
  EXPECT_EQ(standin.Count("stops"), 1);
  EXPECT_FALSE(windows.Exists(kConfigPath));
  EXPECT_TRUE(states.Get().empty());
  EXPECT_FALSE(engine.IsRunning());
}

TEST_F(XrayEngineTest, MissingAdapterEmitsConnectingThenStopsFully) {
  std::string error;
  EXPECT_FALSE(Connect(
      Envelope(SocksConfig(port, R"(,{"listen":"0.0.0.0","port":10809,"protocol":"http"})")),
      &error));
  EXPECT_EQ(error, "the tun interface could not be created");
  // The engine reports connecting and then leaves the failure to its return value; turning that
  // into a state is up to the caller.
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3}));
  // Forty sleeps of 250 ms make up the full ten seconds of waiting for the adapter.
  EXPECT_EQ(SleepsOf(250), 40);
  EXPECT_FALSE(engine.IsRunning());
  EXPECT_FALSE(windows.Exists(kConfigPath));
  EXPECT_EQ(standin.Count("stops"), 1);
  EXPECT_TRUE(NetshLines().empty()) << "the firewall opens only once the adapter is up";
  EXPECT_TRUE(LogHas("[orvanta/xray] tun adapter never appeared; see xray.log"));
  EXPECT_TRUE(LogHas("[orvanta/xray] stop: begin"));
}

// Each step of a connect failing in turn: a connect takes the configuration file, then the
// core, then waits for its SOCKS inbound and the adapter. Whatever it took before the failing
// step is released again, and the core is stopped exactly when it had started.
TEST_F(XrayEngineTest, EachFailingStepReleasesWhatItTook) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string error;
    long long runs;
    long long stops;
    std::vector<int32_t> states;
  };
  // Later cases get past the file creation again, so the injected fault affects one call and needs
  // no clearing.
  const std::vector<Case> cases = {
      {"configuration file not written",
       [&] { windows.InjectFault(host::platform::SimFault::kCreateFile, 5); },
       "could not create tunnel config (win32 error 5)",
       0,
       0,
       {}},
      {"core refuses",
       [&] { standin.Script("run_error", "failed to parse geoip.dat"); },
       "xray failed to start: failed to parse geoip.dat",
       1,
       0,
       {}},
      {"SOCKS inbound never listens",
       [&] { standin.Script("socks_port", "0"); },
       "xray's socks inbound never started listening",
       1,
       1,
       {}},
      {"adapter never appears", [] {}, "the tun interface could not be created", 1, 1, {3}},
  };
  // The envelope asks for both LAN sharing and the hotspot. Without that, the checks for firewall
  // rules and hotspot threads could not fail even if the engine acted too early.
  const std::string lan_share = R"(,{"listen":"0.0.0.0","port":10809,"protocol":"http"})";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset clears the call counts and scripted values of the previous case. The port has to
    // be scripted again after it, and before setup, because one setup replaces it with 0.
    standin.Script("reset", "");
    standin.Script("socks_port", std::to_string(port));
    StateLog seen;
    c.setup();
    std::string error;
    EXPECT_FALSE(engine.Connect(Envelope(SocksConfig(port, lan_share), R"({"shareVpn":true})"),
                                seen.Callback(), &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(seen.Get(), c.states);
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_EQ(standin.Count("runs"), c.runs);
    EXPECT_EQ(standin.Count("stops"), c.stops);
    EXPECT_EQ(standin.Count("outstanding"), 0);
    EXPECT_FALSE(windows.Exists(kConfigPath));
    EXPECT_TRUE(routes.Recorded().empty());
    EXPECT_TRUE(NetshLines().empty()) << "no firewall rule was opened";
    // A zero timeout does not give a thread time to finish: the result is true only if none is
    // outstanding.
    EXPECT_TRUE(engine.WaitForHotspotThreads(0ms)) << "no hotspot thread was started";
    // Stop requests are allowed here, since the teardown of a started core sends one; just calls
    // beginning with "start" are ruled out.
    for (const auto& call : hotspot.Calls()) {
      EXPECT_EQ(call.rfind("start", 0), std::string::npos);
    }
  }
}

TEST_F(XrayEngineTest, SecondConnectWhileRunningChangesNothing) {
  AdapterAppearsAfter(0);
  std::string error;
  ASSERT_TRUE(Connect(Envelope(SocksConfig(port)), &error)) << error;
  // The refusal must come before the cleanup that other failures go through. Otherwise it would
  // delete the configuration file and stop the core of the connection that is still up.
  EXPECT_FALSE(Connect(Envelope(SocksConfig(port)), &error));
  EXPECT_EQ(error, "a connection is already running");
  EXPECT_EQ(standin.Count("runs"), 1);
  EXPECT_TRUE(engine.IsRunning());
  EXPECT_TRUE(windows.Exists(kConfigPath));
}

TEST_F(XrayEngineTest, LibraryProblems) {
  struct Case {
    const char* name;
    bool installed;
    const char* host_path;
    std::string error;
  } cases[] = {
      {"missing", false, LIBXRAY_STANDIN_PATH, "could not load libxray.dll"},
      {"without LibXrayStopXray", true, LIBXRAY_STANDIN_NOSTOP_PATH,
       "libxray.dll is missing expected exports"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate machine and engine are built for each case, because the fixture already has a
    // complete library installed.
    SimWindows sim;
    host_test::CapturingLog log;
    host::Routes r(sim, log.log);
    host::LanShareFirewall f(sim, log.log);
    host_test::ScriptedHotspot h;
    host::XrayEngine subject(sim, log.log, r, f, h);
    if (c.installed) sim.InstallLibrary(kLibraryPath, c.host_path);
    std::string error;
    // No state callback is passed: a library problem ends the connect before any state would be
    // reported.
    EXPECT_FALSE(subject.Connect(Envelope(SocksConfig(port)), nullptr, &error));
    EXPECT_EQ(error, c.error);
    // 10000 is the value that stands for a failed delay test, whatever the cause.
    EXPECT_EQ(subject.RealPing("{}", "http://x"), 10000);
    EXPECT_FALSE(sim.Exists(kConfigPath));
  }
}

TEST_F(XrayEngineTest, LanShareInboundsOpenTheFirewallAndStopClosesIt) {
  AdapterAppearsAfter(0);
  std::string error;
  ASSERT_TRUE(Connect(
      Envelope(SocksConfig(port, R"(,{"listen":"0.0.0.0","port":10809,"protocol":"http"})")),
      &error));
  const auto lines = NetshLines();
  // Three netsh runs belong to opening one port, and the stop below adds exactly one more. A
  // change to the number of commands in the firewall class has to be reflected in both counts.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find(u"protocol=TCP localport=10809"), std::u16string::npos);
  EXPECT_TRUE(LogHas("[orvanta/xray] opening firewall for LAN share inbounds"));
  EXPECT_TRUE(firewall.RulesInstalled());
  engine.Stop();
  EXPECT_FALSE(firewall.RulesInstalled());
  EXPECT_EQ(NetshLines().size(), 4u);
}

TEST_F(XrayEngineTest, StopWhileIdleOnlyLogs) {
  // Unlike the stop of a running engine, this one contacts neither the hotspot nor netsh.
  engine.Stop();
  EXPECT_TRUE(LogHas("[orvanta/xray] stop: nothing running"));
  EXPECT_TRUE(hotspot.Calls().empty());
  EXPECT_TRUE(NetshLines().empty());
}

// The member must be a real JSON boolean. The text "true" and the number 1 do not start the
// hotspot, but the connect itself still succeeds.
TEST_F(XrayEngineTest, ShareVpnOnlyForTheBooleanTrue) {
  struct Case {
    const char* share;
    bool starts;
  } cases[] = {{R"({"shareVpn":true})", true},
               {R"({"shareVpn":"true"})", false},
               {R"({"shareVpn":1})", false},
               {R"({"shareVpn":false})", false}};
  // Scheduled once for all cases: the simulated adapter stays in place when the engine stops, so
  // the later connects find it too.
  AdapterAppearsAfter(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    hotspot.calls.clear();
    std::string error;
    ASSERT_TRUE(Connect(Envelope(SocksConfig(port), c.share), &error)) << error;
    // The hotspot starts on a thread of its own after Connect has returned. Reading the calls
    // earlier could miss the start.
    ASSERT_TRUE(engine.WaitForHotspotThreads(10s));
    const auto calls = hotspot.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "start Orvanta"), c.starts ? 1 : 0);
    // Without this stop the next case would be refused because a connection is already running.
    engine.Stop();
  }
}

TEST_F(XrayEngineTest, DeadCoreAfterHotspotStartTearsDownOnlyItsOwnConnection) {
  struct Case {
    const char* name;
    bool newer_connection;
    bool torn_down;
  } cases[] = {{"same connection", false, true}, {"a newer connection came", true, false}};
  host::TunnelState state;
  // Hands the engine the mutex and the generation counter it uses to decide whether a late
  // teardown still concerns the current connection.
  engine.UseConnectLock(state);
  AdapterAppearsAfter(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    states.states.clear();
    // Makes the core deny that it is running when the hotspot thread asks after the start.
    standin.Script("running_answers", "0");
    std::string error;
    {
      std::lock_guard lock(state.connect_mutex);  // as the connect worker holds it
      ++state.connection_generation;
      ASSERT_TRUE(Connect(Envelope(SocksConfig(port), R"({"shareVpn":true})"), &error)) << error;
      // Raised while the mutex is still held, so the hotspot thread cannot check the counter in
      // between. It then finds a generation other than its own and must leave the connection
      // alone.
      if (c.newer_connection) ++state.connection_generation;
    }
    ASSERT_TRUE(engine.WaitForHotspotThreads(10s));
    EXPECT_EQ(engine.IsRunning(), !c.torn_down);
    EXPECT_EQ(windows.Exists(kConfigPath), !c.torn_down);
    // The 32 comes from the hotspot thread, after the connect has already reported success with
    // 31.
    EXPECT_EQ(states.Get(),
              c.torn_down ? (std::vector<int32_t>{3, 31, 32}) : (std::vector<int32_t>{3, 31}));
    engine.Stop();
  }
  // The log is written by its own thread: wait for the line, then count it.
  const std::string teardown =
      "[orvanta/xray] xray core died while the hotspot started; tearing down";
  EXPECT_TRUE(logs.WaitForLine(teardown));
  EXPECT_EQ(logs.CountLines(teardown), 1);
}

TEST_F(XrayEngineTest, CountersComeFromTheAdapterWhileRunning) {
  AdapterAppearsAfter(0);
  int64_t rx = -1, tx = -1;
  // The outputs start at -1 so that the zeros prove they were written while nothing is connected.
  engine.AdapterCounters(&rx, &tx);
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(tx, 0);
  std::string error;
  ASSERT_TRUE(Connect(Envelope(SocksConfig(port)), &error));
  engine.AdapterCounters(&rx, &tx);
  EXPECT_EQ(rx, 1000);
  EXPECT_EQ(tx, 2000);
  // The counters are read from the adapter on each call, so a change there is visible at once.
  // Either output may be null, as the next call shows.
  windows.WithNetwork([](SimNetwork& n) { n.FindInterface(kTunnelLuid)->octets = {5000, 7000}; });
  engine.AdapterCounters(&rx, nullptr);
  EXPECT_EQ(rx, 5000);
  // The engine still counts as running here, but its adapter is gone; the outputs are set to zero
  // and do not keep the 5000 from before.
  windows.WithNetwork([](SimNetwork& n) { n.RemoveInterface(kTunnelLuid); });
  engine.AdapterCounters(&rx, &tx);
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(tx, 0);
  engine.Stop();
  // An adapter with counters exists again, so a zero can only come from the engine being stopped.
  windows.ScheduleInterface({kTunnelLuid, 9, u"Orvanta", true, 5, {1, 2}}, 0);
  engine.AdapterCounters(&rx, &tx);
  EXPECT_EQ(rx, 0) << "not running";
}

TEST_F(XrayEngineTest, RealPingAnswers) {
  struct Case {
    std::string answer;
    int32_t delay;
  } cases[] = {{"123:ok", 123}, {"12a:", 10000}, {"", 10000},
               {"abc", 10000},  {":9", 10000},   {"77:", 77}};
  for (const auto& c : cases) {
    // Malformed answers end in the failure value 10000. "77:" is well formed, because nothing is
    // required after the colon.
    standin.Script("ping_answer", c.answer);
    EXPECT_EQ(engine.RealPing(R"({"outbounds":[]})", "https://cp.example/gen"), c.delay)
        << c.answer;
    const std::string path = standin.Text("config_path");
    // Searching from position 0 and expecting 0 is a prefix check; the part behind the prefix
    // differs from one test to the next.
    EXPECT_EQ(path.rfind("C:\\Program Files\\Orvanta\\protected\\orvanta-ping-4242-", 0), 0u)
        << path;
    EXPECT_FALSE(windows.Exists(host::Utf8ToUtf16(path))) << "the delay-test file is deleted";
  }
  EXPECT_EQ(standin.Count("timeout"), 12);
  EXPECT_EQ(standin.Text("url"), "https://cp.example/gen");
  EXPECT_EQ(standin.Count("outstanding"), 0);
}

// A text the core must not run is refused before anything is written or started.
TEST_F(XrayEngineTest, RefusedConfigurationsLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::string config;
    std::string error;
  } cases[] = {
      {"an inbound on the LAN address",
       SocksConfig(port, R"(,{"listen":"192.168.1.20","port":2080,"protocol":"dokodemo-door"})"),
       "xray config has an inbound that listens beyond loopback at inbounds[1].listen"},
      {"an inbound without listen", SocksConfig(port, R"(,{"port":2080,"protocol":"http"})"),
       "xray config has an inbound that listens beyond loopback at inbounds[1].listen"},
      {"an asset file",
       R"({"inbounds":[{"protocol":"socks","listen":"127.0.0.1","port":)" + std::to_string(port) +
           R"(}],"routing":{"rules":[{"domain":["ext:../x.dat:t"]}]}})",
       "xray config names an asset file of its own at routing.rules[0].domain[0]"},
      {"a redirect to loopback",
       R"({"inbounds":[{"protocol":"socks","listen":"127.0.0.1","port":)" + std::to_string(port) +
           R"(}],"outbounds":[{"protocol":"freedom","settings":{"redirect":"127.0.0.1:22"}}]})",
       "xray config has a value the core may not be given at outbounds[0].settings.redirect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Connect(Envelope(c.config), &error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(LogHas("[orvanta/xray] " + c.error)) << "the refusal is logged";
  }
  EXPECT_TRUE(states.Get().empty());
  EXPECT_FALSE(windows.Exists(kConfigPath));
  EXPECT_EQ(standin.Count("runs"), 0);
  EXPECT_TRUE(NetshLines().empty());
  // Delay tests apply the same kind of refusal: the asset file reference and the text that is not
  // JSON both give 10000, and neither reaches the library.
  EXPECT_EQ(engine.RealPing(R"({"routing":{"rules":[{"ip":["ext-ip:x.dat:t"]}]}})",
                            "https://cp.example/gen"),
            10000);
  EXPECT_EQ(engine.RealPing("{cfg}", "https://cp.example/gen"), 10000);
  EXPECT_EQ(standin.Count("pings"), 0);
}

TEST_F(XrayEngineTest, RealPingWithEmptyConfigTouchesNothing) {
  EXPECT_EQ(engine.RealPing("", "https://cp.example/gen"), 10000);
  EXPECT_EQ(standin.Count("pings"), 0);
  EXPECT_FALSE(windows.Entry(u"C:\\Program Files\\Orvanta\\protected\\orvanta-ping-4242-0.json"));
}

// The core fetches the delay test's URL from the elevated process: a URL to this machine or its
// network, in any spelling, is never fetched.
TEST_F(XrayEngineTest, RealPingRefusesAUrlToThisMachine) {
  for (const char* url : {"http://0x7f000001:8000/admin", "http://127.1/", "https://localhost./",
                          "http://0xa000001/", "file:///C:/x"}) {
    EXPECT_EQ(engine.RealPing("{}", url), 10000) << url;
  }
  EXPECT_EQ(standin.Count("pings"), 0);
  EXPECT_EQ(engine.RealPing("{}", ""), 123);
}

TEST_F(XrayEngineTest, RealPingNeverReplacesAnExistingFile) {
  const std::u16string taken = u"C:\\Program Files\\Orvanta\\protected\\orvanta-ping-4242-0.json";
  windows.AddFile(taken, "someone else's");
  EXPECT_EQ(engine.RealPing("{}", "https://cp.example/gen"), 123);
  EXPECT_EQ(standin.Text("config_path"),
            "C:\\Program Files\\Orvanta\\protected\\orvanta-ping-4242-1.json");
  EXPECT_EQ(windows.Entry(taken)->content, "someone else's");
}

TEST_F(XrayEngineTest, RealPingFileIsProtected) {
  // The library sees the file while it exists: inspect it through a failing delete.
  windows.InjectFault(host::platform::SimFault::kDeleteFile, 5);
  EXPECT_EQ(
      engine.RealPing(R"({"outbounds":[{"protocol":"trojan","secret":"k"}],"api":{"services":)"
                      R"(["HandlerService"]},"reverse":{}})",
                      "https://cp.example/gen"),
      123);
  const auto file =
      windows.Entry(u"C:\\Program Files\\Orvanta\\protected\\orvanta-ping-4242-0.json");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->security, "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
  // The core gets a reduced configuration: the api and reverse sections are dropped, and so is the
  // outbound's member "secret".
  EXPECT_EQ(file->content, R"({"outbounds":[{"protocol":"trojan"}]})") << "only the outbound side";
}

TEST_F(XrayEngineTest, RealPingWithoutTheProtectedFolderFails) {
  // Each fault blocks a different step on the way to the file: first finding the program's own
  // folder, then creating the protected one. Both end before the library is asked.
  windows.InjectFault(host::platform::SimFault::kModulePath, 0);
  EXPECT_EQ(engine.RealPing("{}", "https://cp.example/gen"), 10000);
  windows.InjectFault(host::platform::SimFault::kCreateFolder, 5);
  EXPECT_EQ(engine.RealPing("{}", "https://cp.example/gen"), 10000);
  EXPECT_EQ(standin.Count("pings"), 0);
}

TEST_F(XrayEngineTest, ConcurrentDelayTestsUseTheirOwnFilesAndLoadOnce) {
  std::vector<std::thread> threads;
  // Both counters are atomic because the threads share them. The ready counter acts as a starting
  // gate that makes the first use of the library overlap.
  std::atomic<int> good{0};
  std::atomic<int> ready{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      ++ready;
      while (ready < 4) std::this_thread::yield();  // start together
      good += engine.RealPing("{}", "https://cp.example/gen") == 123;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, 4);
  EXPECT_EQ(standin.Count("pings"), 4);
  EXPECT_EQ(windows.LibraryLoads(), 1) << "concurrent first uses share one load";
  // Numbering starts at 0, so four tests that each take their own number use 0 to 3.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(windows.Exists(u"C:\\Program Files\\Orvanta\\protected\\orvanta-ping-4242-" +
                                host::Utf8ToUtf16(std::to_string(i)) + u".json"));
  }
}

}  // namespace

namespace {

// The dead core's teardown waits for the connect lock: it never runs beside a connect or a
// disconnect that holds it.
TEST_F(XrayEngineTest, DeadCoreTeardownWaitsForTheConnectLock) {
  host::TunnelState state;
  engine.UseConnectLock(state);
  AdapterAppearsAfter(0);
  standin.Script("running_answers", "0");
  std::string error;
  {
    std::lock_guard lock(state.connect_mutex);
    // Raises the generation as a connect worker would, so the hotspot thread belongs to the
    // current connection and is entitled to tear it down.
    ++state.connection_generation;
    ASSERT_TRUE(Connect(Envelope(SocksConfig(port), R"({"shareVpn":true})"), &error)) << error;
    // A bounded wait for something that must not happen while the lock is held.
    EXPECT_FALSE(engine.WaitForHotspotThreads(300ms)) << "the teardown ran under a held lock";
    // The engine goes on counting as running although the core already answers that it is not; the
    // change comes with the teardown.
    EXPECT_TRUE(engine.IsRunning());
  }
  // Leaving the block released the mutex, so the waiting thread can now finish its teardown and
  // report 32.
  ASSERT_TRUE(engine.WaitForHotspotThreads(10s));
  EXPECT_FALSE(engine.IsRunning());
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31, 32}));
}

}  // namespace
