// The AmneziaWG protocol through the real tunnel channel: production engines on the simulated
// Windows side, whose tunnel service runs the tunnel-service mode against the stand-in
// tunnel library.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "host/awg/awg_service.h"
#include "host/platform/sim/sim_windows.h"
#include "host/production_engines.h"
#include "tests/host/channel_harness.h"
#include "tests/host/tunnel_standin.h"
#include "tests/support/gate.h"

namespace {

using host::platform::SimWindows;
using host_test::kSimConfigPath;
using messaging::EncodableList;
using messaging::EncodableValue;
using namespace std::chrono_literals;

// The zero handshake time is what the engine takes for a peer that never answered. The counts come
// back in its log as "rx=0 tx=148", so the watchdog test depends on these exact numbers.
const std::string kNoHandshake =
    "private_key=00\npublic_key=11\nendpoint=203.0.113.7:51820\nlast_handshake_time_sec=0\n"
    "rx_bytes=0\ntx_bytes=148\nerrno=0\n\n";
// The engine's teardown line word for word. Some tests wait for it, others expect to count it zero
// times; if the engine's wording changed and this text did not, the zero counts would go on
// passing and prove nothing.
const std::string kTeardown =
    "[orvanta/chan] AWG peer never completed a handshake -- tearing down. The endpoint is "
    "unreachable or the key is not accepted.";

// hostName and dns1 stand at the root, the keys, address and port inside awg_config_data. No mtu
// is given, so the expected config carries the default 1280.
std::string AwgEnvelope() {
  nlohmann::ordered_json envelope = {{"protocol", "AWG"},
                                     {"hostName", "awg.example"},
                                     {"dns1", "1.1.1.1"},
                                     {"awg_config_data",
                                      {{"client_priv_key", "PRIVATE"},
                                       {"server_pub_key", "PUBLIC"},
                                       {"client_ip", "10.8.0.2/32"},
                                       {"port", 51820},
                                       {"Jc", 4}}}};
  return envelope.dump();
}

struct SimSide {
  SimWindows windows;
  host_test::CapturingLog engine_logs;
  host_test::TunnelStandIn standin{TUNNEL_STANDIN_PATH, windows};
  host::ProductionEngines engines{windows, engine_logs.log};
  // Before the standin: the engine's watchdogs end before the service side goes.
  ~SimSide() { engines.awg().WaitForWatchdogs(30s); }
};

EncodableValue Envelope() { return EncodableList{EncodableValue(AwgEnvelope())}; }

TEST(AwgChannel, ConnectWithHandshakeThenDisconnect) {
  SimSide sim;
  host_test::ChannelHarness h(sim.engines.engines());
  // The startup cleanup removes the tunnel service and the config file it finds, the same ones a
  // connect makes, so the connect waits until the cleanup is over.
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));

  h.Call("amneziaConnect", Envelope());
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31}));
  ASSERT_TRUE(sim.engines.awg().WaitForWatchdogs(10s));
  h.Tick();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 31})) << "the monitor sees the service run";

  // The text the service process handed over, and its file gone.
  EXPECT_EQ(sim.standin.Text("config"),
            "[Interface]\nPrivateKey = PRIVATE\nAddress = 10.8.0.2/32\nDNS = 1.1.1.1\n"
            "MTU = 1280\nJc = 4\n\n[Peer]\nPublicKey = PUBLIC\nAllowedIPs = 0.0.0.0/0\n"
            "Endpoint = awg.example:51820\n");
  EXPECT_FALSE(sim.windows.Exists(kSimConfigPath));
  for (const char* line :
       {"[orvanta/chan] AWG config written; starting the tunnel service",
        "[orvanta/chan] AWG connected (adapter up)",
        "[orvanta/chan] AWG status: peers=1 endpoint=set handshake=yes rx=4096 tx=1024"}) {
    EXPECT_TRUE(sim.engine_logs.WaitForLine(line, 2s)) << line;
  }
  EXPECT_EQ(sim.standin.Count("uapi_requests"), 1 + 1) << "one status question, one traffic";
  EXPECT_EQ(sim.engine_logs.CountLines(kTeardown), 0);

  const auto traffic = h.Call("getTunTraffic");
  const auto* list = std::get<EncodableValue>(traffic).As<EncodableList>();
  ASSERT_TRUE(list);
  EXPECT_EQ(*(*list)[0].As<int64_t>(), 4096);
  EXPECT_EQ(*(*list)[1].As<int64_t>(), 1024);

  h.Call("stopVpnTunnel");
  h.Settle();
  EXPECT_EQ(h.states().back(), 41);
  EXPECT_TRUE(sim.windows.WaitForServicePrograms(10s));
  EXPECT_FALSE(sim.windows.FindService(u"OrvantaTunnel"));
  h.Tick();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 31, 41, 41}))
      << "the monitor reports its own change too";
}

// The connect gives 3 and 31, the first Tick the second 31, the watchdog's teardown 32, and the
// last Tick 41 once the service is gone. Without the gate the watchdog could finish its questions
// and tear down before the first Tick looks.
TEST(AwgChannel, WatchdogTearsDownAfterEightQuestionsWithoutHandshake) {
  SimSide sim;
  sim.standin.Script("uapi_reply", kNoHandshake);
  // Holds the watchdog at its first question while the monitor looks once.
  test_support::Gate first_question;
  std::atomic<int> answers{0};
  sim.standin.before_answer = [&] {
    // The post-increment holds the first request alone. The traffic query made at the Tick comes
    // later and passes while the gate is still closed.
    if (answers++ == 0) first_question.Pass();
  };
  host_test::ChannelHarness h(sim.engines.engines());
  const std::uint64_t start = sim.windows.ElapsedMs();
  h.Call("amneziaConnect", Envelope());
  h.Settle();
  ASSERT_TRUE(first_question.WaitForArrivals(1));
  h.Tick();
  first_question.Open();
  ASSERT_TRUE(sim.engines.awg().WaitForWatchdogs(10s));
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 31, 32}));
  EXPECT_EQ(sim.standin.Count("uapi_requests"), 8 + 1) << "eight questions, one traffic query";
  // Counted on the simulated clock: 16000 ms over eight questions is 2000 ms for each on average.
  EXPECT_GE(sim.windows.ElapsedMs() - start, 16000u);
  EXPECT_TRUE(sim.engine_logs.WaitForLine(
      "[orvanta/chan] AWG status: peers=1 endpoint=set handshake=NEVER rx=0 tx=148", 2s));
  EXPECT_TRUE(sim.engine_logs.WaitForLine(kTeardown, 2s));
  EXPECT_TRUE(sim.windows.WaitForServicePrograms(10s));
  EXPECT_FALSE(sim.windows.FindService(u"OrvantaTunnel"));
  h.Tick();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 31, 32, 41}));
}

// A service that runs but never brings up its adapter: the application hears of the adapter,
// not only of a failed connect; nothing follows it and nothing is left behind.
TEST(AwgChannel, AnAdapterThatNeverAppearsIsReportedAsSuch) {
  SimSide sim;
  sim.standin.Script("adapter_after_ms", "-1");
  host_test::ChannelHarness h(sim.engines.engines());
  h.Call("amneziaConnect", Envelope());
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, messaging::tunnel_contract::kStateAdapterFailed}));
  EXPECT_TRUE(sim.engine_logs.WaitForLine(
      "[orvanta/chan] AWG tunnel failed: the tunnel service started but never created its "
      "adapter -- see awg.log next to the config",
      2s));
  EXPECT_FALSE(sim.windows.Exists(kSimConfigPath));
  EXPECT_TRUE(sim.windows.WaitForServicePrograms(10s));
  EXPECT_FALSE(sim.windows.FindService(u"OrvantaTunnel"));
  // A wait of no length can only succeed when no watchdog is running at this moment.
  EXPECT_TRUE(sim.engines.awg().WaitForWatchdogs(0s)) << "no watchdog for a tunnel never up";
  h.Settle();
  EXPECT_EQ(h.states().size(), 2u) << "no plain failure after it";

  // The next failure of another kind reads as a failed connect again.
  h.states().clear();
  // The adapter is given back first, so a service that never runs is the only cause left for the
  // plain 32.
  sim.standin.Script("adapter_after_ms", "0");
  sim.standin.Script("never_running", "1");
  h.Call("amneziaConnect", Envelope());
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 32}));
  EXPECT_TRUE(sim.windows.WaitForServicePrograms(10s));
  EXPECT_FALSE(sim.windows.FindService(u"OrvantaTunnel"));
}

// A stop that comes while the service waits for its adapter waits for the connect: its 41 is
// the last word, after the adapter's failure.
TEST(AwgChannel, AStopDuringTheAdapterWaitHasTheLastWord) {
  SimSide sim;
  sim.standin.Script("adapter_after_ms", "-1");
  test_support::Gate service_gate;
  sim.standin.before_service = [&] { service_gate.Pass(); };
  host_test::ChannelHarness h(sim.engines.engines());
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));

  h.Call("amneziaConnect", Envelope());
  ASSERT_TRUE(service_gate.WaitForArrivals(1)) << "the connect is starting the service";
  // The stop is sent while the gate is closed, so it arrives in the middle of the connect. Opening
  // the gate first could let the connect fail before the stop, and the order would no longer be
  // tested.
  h.Call("stopVpnTunnel");
  service_gate.Open();
  h.Settle();
  EXPECT_EQ(h.states(),
            (std::vector<int32_t>{3, messaging::tunnel_contract::kStateAdapterFailed, 41}));
  EXPECT_TRUE(sim.windows.WaitForServicePrograms(10s));
  EXPECT_FALSE(sim.windows.FindService(u"OrvantaTunnel"));
}

TEST(AwgChannel, UnwritableConfigReportsFailureWithoutAService) {
  SimSide sim;
  sim.windows.InjectFault(host::platform::SimFault::kCreateFile, 5);
  host_test::ChannelHarness h(sim.engines.engines());
  h.Call("amneziaConnect", Envelope());
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 32}));
  EXPECT_TRUE(sim.engine_logs.WaitForLine(
      "[orvanta/chan] AWG could not write its config: could not create tunnel config (win32 "
      "error 5)",
      2s));
  EXPECT_FALSE(sim.windows.FindService(u"OrvantaTunnel"));
  // The failure comes before the tunnel library is called at all, yet after the 3, so the connect
  // must still close with a 32.
  EXPECT_EQ(sim.standin.Count("calls"), 0);
}

TEST(AwgChannel, StartupCleanupRemovesALeftoverServiceAndFile) {
  SimSide sim;
  // A tunnel service left running by an earlier run of the program.
  std::string failure;
  // The service needs a config file to start from. Once it runs, a file with other content is put
  // in place, so the cleanup has both a running service and a file to remove, whatever the file
  // holds.
  host_test::AddConfigFile(sim.windows, "[Interface]\n");
  ASSERT_TRUE(host::InstallAndStartTunnelService(sim.windows, kSimConfigPath, &failure)) << failure;
  host_test::AddConfigFile(sim.windows, "{\"left\":\"by xray\"}");
  host_test::ChannelHarness h(sim.engines.engines());
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));
  EXPECT_TRUE(sim.windows.WaitForServicePrograms(10s));
  EXPECT_FALSE(sim.windows.FindService(u"OrvantaTunnel"));
  EXPECT_FALSE(sim.windows.Exists(kSimConfigPath));
  h.Tick();
  // The monitor's first look may have caught the old service running; its last word is idle.
  if (!h.states().empty()) {
    EXPECT_EQ(h.states().back(), 41);
  }
  // Checked apart from the events: if the monitor never saw the old service, the list may stay
  // empty, yet the channel's own state must be 41.
  EXPECT_EQ(h.channel->state().current_connection_state, 41);
}

TEST(AwgChannel, RejectedEnvelopeAnswersBadConfig) {
  SimSide sim;
  host_test::ChannelHarness h(sim.engines.engines());
  // The envelope is refused before the connect begins: the caller gets the reason as an error
  // answer, and not even the first 3 is reported.
  const auto reply =
      h.Call("amneziaConnect",
             EncodableList{EncodableValue(R"({"protocol":"AWG","awg_config_data":{}})")});
  const auto* error = std::get_if<messaging::MethodError>(&reply);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, "bad_config");
  EXPECT_EQ(error->message, "awg_config_data.client_priv_key missing");
  h.Settle();
  EXPECT_TRUE(h.states().empty());
}

TEST(AwgChannel, DisconnectDuringConnectWaitsAndWins) {
  SimSide sim;
  test_support::Gate service_gate;
  sim.standin.before_service = [&] { service_gate.Pass(); };
  host_test::ChannelHarness h(sim.engines.engines());
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));

  h.Call("amneziaConnect", Envelope());
  // Only an arrival at the gate shows that the connect is under way. It is not cut short by the
  // stop: it finishes with its 31, and the 41 follows.
  ASSERT_TRUE(service_gate.WaitForArrivals(1)) << "the connect is starting the service";
  h.Call("stopVpnTunnel");  // answered at once; its worker waits for the connect lock
  service_gate.Open();
  h.Settle();
  ASSERT_TRUE(sim.engines.awg().WaitForWatchdogs(10s));
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 41}));
  EXPECT_TRUE(sim.windows.WaitForServicePrograms(10s));
  EXPECT_FALSE(sim.windows.FindService(u"OrvantaTunnel"));
  EXPECT_EQ(sim.engine_logs.CountLines(kTeardown), 0);
}

// The user disconnects while the watchdog asks its last question: once it has heard no
// handshake it finds the connection gone and reports nothing after the 41.
TEST(AwgChannel, AWatchdogAskingAtADisconnectLeavesItAlone) {
  SimSide sim;
  sim.standin.Script("uapi_reply", kNoHandshake);
  test_support::Gate last_question;
  std::atomic<int> answers{0};
  sim.standin.before_answer = [&] {
    // The pre-increment makes the count reach kWatchdogQuestions exactly at the last question. No
    // Tick is made in this test: its traffic query could be counted too, and the gate would then
    // catch an earlier question.
    if (++answers == host::AwgEngine::kWatchdogQuestions) last_question.Pass();
  };
  host_test::ChannelHarness h(sim.engines.engines());
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));
  h.Call("amneziaConnect", Envelope());
  h.Settle();
  ASSERT_TRUE(last_question.WaitForArrivals(1));
  h.Call("stopVpnTunnel");
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 41}));
  last_question.Open();
  ASSERT_TRUE(sim.engines.awg().WaitForWatchdogs(10s));
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 41}));
  EXPECT_EQ(sim.engine_logs.CountLines(kTeardown), 0);
}

// A connect that fails at once leaves the running tunnel its own: its watchdog still tears it
// down when no handshake comes.
TEST(AwgChannel, AConnectThatFailsAtOnceDoesNotSilenceTheWatchdog) {
  SimSide sim;
  sim.standin.Script("uapi_reply", kNoHandshake);
  test_support::Gate first_question;
  std::atomic<int> answers{0};
  sim.standin.before_answer = [&] {
    if (answers++ == 0) first_question.Pass();
  };
  host_test::ChannelHarness h(sim.engines.engines());
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));
  h.Call("amneziaConnect", Envelope());
  h.Settle();
  ASSERT_TRUE(first_question.WaitForArrivals(1));
  // Both envelopes are refused with a 32 and no 3 before it, while the watchdog is held at its
  // first question. If either took the place of the current connection, the watchdog would find
  // its own gone and leave the tunnel up.
  for (const char* envelope :
       {"{\"protocol\":\"OPENVPN\",\"openvpn_config_data\":{\"config\":\"up x\"}}",
        "{\"protocol\":\"XRAY\"}"}) {
    h.Call("amneziaConnect", EncodableList{EncodableValue(std::string(envelope))});
    h.Settle();
  }
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 32, 32}));
  first_question.Open();
  ASSERT_TRUE(sim.engines.awg().WaitForWatchdogs(10s));
  EXPECT_TRUE(sim.engine_logs.WaitForLine(kTeardown, 2s));
  h.Settle();
  // The third 32 is the watchdog's teardown; the two before it belong to the refused connects.
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 32, 32, 32}));
  EXPECT_TRUE(sim.windows.WaitForServicePrograms(10s));
  EXPECT_FALSE(sim.windows.FindService(u"OrvantaTunnel"));
}

TEST(AwgChannel, StaleWatchdogLeavesTheNewerConnectionAlone) {
  SimSide sim;
  sim.standin.Script("uapi_reply", kNoHandshake);
  // The first watchdog's questions wait at one gate, the newer one's at another.
  test_support::Gate first_gate, newer_gate;
  std::mutex first_mutex;
  // Each watchdog asks from its own thread, so the thread tells them apart. The second connect is
  // made only after the first arrival, so the first thread seen is the first watchdog's.
  std::optional<std::thread::id> first;
  sim.standin.before_answer = [&] {
    bool is_first;
    {
      // Two watchdogs may ask at the same time, so the choice is made under a lock. The lock must
      // end before Pass: held while waiting at the first gate, it would keep the newer watchdog
      // from ever reaching its own.
      std::lock_guard lock(first_mutex);
      if (!first) first = std::this_thread::get_id();
      is_first = *first == std::this_thread::get_id();
    }
    (is_first ? first_gate : newer_gate).Pass();
  };
  host_test::ChannelHarness h(sim.engines.engines());
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));

  h.Call("amneziaConnect", Envelope());
  h.Settle();
  ASSERT_TRUE(first_gate.WaitForArrivals(1)) << "the first watchdog asks its first question";
  h.Call("amneziaConnect", Envelope());  // replaces the service
  h.Settle();
  ASSERT_TRUE(newer_gate.WaitForArrivals(1)) << "the newer watchdog asks too";

  // The first watchdog hears no handshake, but its connection is gone: it must not tear down
  // the newer one.
  first_gate.Open();
  // The 1 lets one watchdog still be running: the newer one is held at its closed gate, so a wait
  // for all of them would time out.
  ASSERT_TRUE(sim.engines.awg().WaitForWatchdogs(10s, 1));
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 3, 31}));
  EXPECT_EQ(sim.engine_logs.CountLines(kTeardown), 0);
  const auto service = sim.windows.FindService(u"OrvantaTunnel");
  ASSERT_TRUE(service) << "the newer connection's service stays";
  EXPECT_EQ(service->state, host::platform::sim_service::kRunning);

  // The newer peer shakes hands: its watchdog ends quietly.
  sim.standin.Script("uapi_reply",
                     "public_key=11\nendpoint=e\nlast_handshake_time_sec=9\nrx_bytes=1\n"
                     "tx_bytes=2\n\n");
  // Opened only after the new reply is in place. With the old one the newer watchdog would hear no
  // handshake, ask on and tear down the tunnel that is expected to stay.
  newer_gate.Open();
  ASSERT_TRUE(sim.engines.awg().WaitForWatchdogs(10s));
  h.Settle();
  EXPECT_EQ(h.states(), (std::vector<int32_t>{3, 31, 3, 31}));
  h.Call("stopVpnTunnel");
  h.Settle();
}

}  // namespace
