// Hammers the tunnel channel from several threads with random calls while the engines fail and
// stall at random. Bounded in time; the seed is printed so a failure can be replayed with
// ORVANTA_STRESS_SEED.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "host/awg/awg_engine.h"
#include "host/openvpn/openvpn_engine.h"
#include "host/platform/sim/sim_windows.h"
#include "host/xray/xray_engine.h"
#include "tests/host/channel_harness.h"
#include "tests/host/libxray_standin.h"
#include "tests/host/openvpn/openvpn_test_support.h"
#include "tests/host/tunnel_standin.h"

namespace {

using namespace std::chrono_literals;
using messaging::EncodableList;
using messaging::EncodableValue;
using messaging::MethodReply;

// A thread-safe source of small random decisions.
class Dice {
 public:
  explicit Dice(uint64_t seed) : engine_(seed) {}
  int Roll(int sides) {
    std::lock_guard lock(mutex_);
    // Gives 0 to sides - 1, so sides must be at least 1. The seed fixes the generator's output,
    // while which thread draws each number depends on scheduling.
    return std::uniform_int_distribution<int>(0, sides - 1)(engine_);
  }
  void MaybeStall() {
    // One call in four sleeps, for 0 to 4 ms. Roll has released the lock by then, so a stalled
    // thread does not hold up the others' rolls.
    if (Roll(4) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(Roll(5)));
  }

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

// The monitor's sleep: short while the test hammers, parked once the test pauses it.
class MonitorPacer {
 public:
  void Sleep() {
    std::unique_lock lock(mutex_);
    if (!paused_) {
      // Sleeping with the lock held would make PauseAndWait and Resume wait for the monitor.
      lock.unlock();
      std::this_thread::sleep_for(1ms);
      return;
    }
    // Set and announced under the lock that the wait then releases, so PauseAndWait cannot return
    // before the monitor is really parked.
    parked_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !paused_; });
    parked_ = false;
  }
  // Returns once the monitor thread is held inside Sleep and stays there until Resume. It has no
  // time limit, so a thread that keeps calling Sleep must exist.
  void PauseAndWait() {
    std::unique_lock lock(mutex_);
    paused_ = true;
    changed_.wait(lock, [this] { return parked_; });
  }
  void Resume() {
    std::lock_guard lock(mutex_);
    paused_ = false;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  bool parked_ = false;
};

// The disconnect that the calling thread runs, once it has reached its last step; 0 elsewhere.
thread_local int t_disconnect = 0;

uint64_t StressSeed() {
  // Read as decimal; text without leading digits gives seed 0.
  if (const char* s = std::getenv("ORVANTA_STRESS_SEED")) return std::strtoull(s, nullptr, 10);
  return std::random_device{}();
}

// The real Xray engine on the simulated Windows side, its core the stand-in library: its
// adapter is there at once and its SOCKS inbound opens with the core.
struct RealXray {
  RealXray() {
    windows.InstallLibrary(u"C:\\Program Files\\Orvanta\\libxray.dll", LIBXRAY_STANDIN_PATH);
    windows.InstallProgram(u"C:\\Windows\\system32\\netsh.exe", [](const std::u16string&) {
      return host::platform::SimProcessOutcome{0, 10};
    });
    windows.ScheduleInterface({0x900, 9, u"Orvanta", true, 5, {10, 20}}, 0);
    port = standin.FreePort();
    standin.Script("socks_port", std::to_string(port));
  }
  // Builds the connect request. The inner configuration is JSON carried as a string inside JSON,
  // which is why its quotes are escaped. Without usable, the socks inbound is swapped for an http
  // one, so the configuration names no SOCKS port at all.
  std::string Envelope(bool usable) const {
    const std::string inbound =
        usable ? R"({\"protocol\":\"socks\",\"listen\":\"127.0.0.1\",\"port\":)" +
                     std::to_string(port) + "}"
               : R"({\"protocol\":\"http\",\"port\":1})";
    return R"({"protocol":"XRAY","shareVpn":true,"xray_config_data":{"config":"{\"inbounds\":[)" +
           inbound + R"(,{\"listen\":\"0.0.0.0\",\"port\":10809,\"protocol\":\"http\"}]}"}})";
  }

  // Declared before routes and firewall, which are built from windows and logs and are destroyed
  // before them.
  host::platform::SimWindows windows;
  host_test::CapturingLog logs;
  host_test::LibXrayStandIn standin{LIBXRAY_STANDIN_PATH};
  host::Routes routes{windows, logs.log};
  host::LanShareFirewall firewall{windows, logs.log};
  int port = 0;
};

// The real OpenVPN engine on the same simulated Windows side: each openvpn.exe it starts gets a
// management peer on a real loopback socket that reports CONNECTED and byte counts, or, now
// and then, none at all.
struct RealOpenVpn {
  // The program functions installed here keep this and dice by reference, so the object must stay
  // where it was built and dice must outlive the launches.
  explicit RealOpenVpn(RealXray& xray, Dice& dice) : windows(xray.windows) {
    windows.InstallJobProgram(host_test::kOpenVpnExe, [this, &dice](const std::u16string& line) {
      // Three launches in four get a peer. In the fourth nothing listens on the management port,
      // and the engine must cope with that silence.
      if (dice.Roll(4) != 0) {
        host_test::ManagementPeer::Script script;
        script.after_commands = {">BYTECOUNT:100,200\r\n", ">STATE:1,CONNECTED,SUCCESS\r\n"};
        auto peer = std::make_unique<host_test::ManagementPeer>(windows, script);
        peer->Listen(host_test::ManagementPort(line));
        peers.push_back(std::move(peer));
      }
      // Exit code 0, and for half the launches an end after 50 ms of virtual time; the others run
      // until something stops them.
      return host::platform::SimChildBehaviour{
          0, dice.Roll(2) == 0 ? std::optional<uint32_t>(50) : std::nullopt};
    });
    windows.InstallJobProgram(host_test::kCloakExe, [](const std::u16string&) {
      return host::platform::SimChildBehaviour{};
    });
  }
  // Kind 0 is a plain configuration, kind 1 adds a base64-encoded Cloak configuration, and the
  // remaining kind carries an up directive, which in OpenVPN names a script to run.
  static std::string Envelope(int kind) {
    switch (kind) {
      case 0:
        return R"({"protocol":"OPENVPN","openvpn_config_data":{"config":"client\nremote 127.0.0.1 1195\n"}})";
      case 1:
        return R"({"protocol":"OPENVPN","openvpn_config_data":{"config":"client\n"},"cloak_config_data":{"config":")" +
               host_test::Base64(R"({"RemoteHost":"203.0.113.9"})") + R"("}})";
      default:
        return R"({"protocol":"OPENVPN","openvpn_config_data":{"config":"up x\n"}})";
    }
  }

  host::platform::SimWindows& windows;
  std::vector<std::unique_ptr<host_test::ManagementPeer>> peers;  // under the sim's lock
};

// The real AmneziaWG engine on a simulated Windows side of its own, whose tunnel service runs
// the tunnel-service mode against the stand-in tunnel library. The channel reaches it through
// a wrapper that marks the disconnect's removal, as the scripted engine does.
struct RealAwg {
  // Forwards every call to the engine unchanged, adding only the hook in RemoveTunnelService. Both
  // members are references, so the engine and the hook must outlive it, and a hook assigned later
  // still takes effect.
  struct Marked : host::AwgTunnel {
    Marked(host::AwgEngine& e, std::function<void()>& hook) : engine(e), during_removal(hook) {}
    bool BuildAwgConfig(const std::string& envelope, std::string* config,
                        std::string* reason) override {
      return engine.BuildAwgConfig(envelope, config, reason);
    }
    bool Connect(const std::string& config, host::ConnectionStateCallback on_state) override {
      return engine.Connect(config, std::move(on_state));
    }
    ServiceState QueryTunnelServiceState() override { return engine.QueryTunnelServiceState(); }
    bool QueryAwgTraffic(int64_t* received, int64_t* sent) override {
      return engine.QueryAwgTraffic(received, sent);
    }
    bool RemoveTunnelService(std::string* error) override {
      // Runs before the removal and on the same thread, so states sent from here on already carry
      // the disconnect's number.
      if (during_removal) during_removal();
      return engine.RemoveTunnelService(error);
    }
    // Forwarded without the hook: clearing a leftover tunnel is not a disconnect and must not be
    // counted as one.
    void RemoveLeftoverTunnel() override { engine.RemoveLeftoverTunnel(); }
    void UseConnectLock(host::TunnelState& state) override { engine.UseConnectLock(state); }
    host::AwgEngine& engine;
    std::function<void()>& during_removal;
  };

  // Gives the watchdogs up to 30 s to finish before the simulated Windows, the log and the engine
  // are destroyed.
  ~RealAwg() { engine.WaitForWatchdogs(30s); }

  static std::string Envelope() {
    return R"({"protocol":"AWG","hostName":"awg.example","awg_config_data":{)"
           R"("client_priv_key":"K","server_pub_key":"P","client_ip":"10.8.0.2/32","port":51820}})";
  }

  host::platform::SimWindows windows;
  host_test::CapturingLog logs;
  host_test::TunnelStandIn standin{TUNNEL_STANDIN_PATH, windows};
  host::Routes routes{windows, logs.log};
  host::AwgEngine engine{windows, logs.log, routes};
  std::function<void()> during_removal;
  // Comes last because it binds to engine and during_removal above.
  Marked marked{engine, during_removal};
};

// Runs in three phases. Four threads send random calls, each waiting for its reply, while this
// thread serves as the UI thread and runs the loop. Then the workers finish, one last stop is sent
// and the monitor is parked. Finally the replies, the states and what the engines left behind are
// checked. The flags choose real engines over the scripted ones; what is not chosen stays
// scripted.
void RunStress(bool real_xray, bool real_awg = false) {
  const uint64_t seed = StressSeed();
  std::cout << "stress seed: " << seed << std::endl;
  ::testing::Test::RecordProperty("seed", std::to_string(seed));
  Dice dice(seed);

  messaging::UiEventLoop loop;
  host_test::CapturingLog logs;
  host_test::ScriptedEngines engines;
  MonitorPacer pacer;
  host_test::StateRecorder recorder;
  std::optional<messaging::MessageBridge> bridge(std::in_place, loop.Poster());
  recorder.Listen(bridge->app());

  auto chaos = [&] { dice.MaybeStall(); };
  engines.xray.during_connect = [&] {
    chaos();
    // Rolled afresh for each connect, after the stall. The scripted engine reads the flag once the
    // hook returns, so about one connect in three fails.
    engines.xray.connect_succeeds = dice.Roll(3) != 0;
  };
  engines.xray.during_ping = chaos;
  engines.openvpn.during_connect = [&] {
    chaos();
    engines.openvpn.connect_succeeds = dice.Roll(3) != 0;
  };
  engines.openvpn.during_stop = chaos;
  engines.awg.during_connect = [&] {
    chaos();
    engines.awg.connect_succeeds = dice.Roll(3) != 0;
  };
  std::atomic<int> disconnects{0};
  // Gives the disconnect its number, starting at 1 because 0 means none, and stores it for the
  // thread that runs it. The poster below reads it from there.
  engines.awg.during_removal = [&] { t_disconnect = ++disconnects; };
  std::optional<RealAwg> awg;
  std::string awg_envelope = "{\"protocol\":\"AWG\"}";
  if (real_awg) {
    awg.emplace();
    awg->during_removal = [&] { t_disconnect = ++disconnects; };
    awg_envelope = RealAwg::Envelope();
  }

  // Which disconnect, if any, sent each state: the channel's poster runs on the emitting thread,
  // and each task it posts sends one state, in the order in which the recorder receives them.
  std::vector<int> senders;  // UI thread only
  // The number is copied when the task is posted, while still on the emitting thread. Read inside
  // the task, it would be the UI thread's own value instead.
  auto poster = [&senders, post = loop.Poster()](host::UiTask task) {
    post([&senders, sender = t_disconnect, task = std::move(task)] {
      senders.push_back(sender);
      task();
    });
  };

  // These are declared before the channel, so they are destroyed after it and the engines outlast
  // the channel that calls them.
  std::optional<RealXray> real;
  std::optional<RealOpenVpn> real_openvpn;
  std::optional<host::OpenVpnTunnelEngine> openvpn;
  std::optional<host::XrayEngine> xray;
  std::optional<host::TunnelEngines> chosen(engines.engines());
  std::string xray_envelope = "{\"protocol\":\"XRAY\"}";
  std::string bad_xray_envelope = xray_envelope;
  if (real_xray) {
    real.emplace();
    xray.emplace(real->windows, logs.log, real->routes, real->firewall, engines.hotspot);
    real_openvpn.emplace(*real, dice);
    openvpn.emplace(real->windows, real->routes);
    // AmneziaWG and the hotspot stay scripted here, so the hooks set above still number the
    // disconnects.
    chosen.emplace(host::TunnelEngines{*xray, *openvpn, engines.awg, engines.hotspot, real->routes,
                                       real->firewall});
    xray_envelope = real->Envelope(true);
    bad_xray_envelope = real->Envelope(false);
  }
  if (awg) {
    // Swaps only the AmneziaWG engine. The new set is complete before emplace discards the old one
    // it reads from.
    chosen.emplace(host::TunnelEngines{chosen->xray, chosen->openvpn, awg->marked, chosen->hotspot,
                                       chosen->routes, chosen->firewall});
  }

  // The monitor's sleep is replaced by the pacer, which ignores the length asked for. That makes
  // ticks frequent during the run and lets the test halt them.
  std::optional<host::TunnelControlChannel> channel(
      std::in_place, logs.log, *chosen, [&](std::chrono::milliseconds) { pacer.Sleep(); });
  channel->Register(bridge->host(), poster);
  messaging::MethodChannel app_side(bridge->app(), host::kTunnelChannelName);

  constexpr int kCallers = 4;
  constexpr int kMaxCallsEach = 2000;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Mixes good calls with ones the channel must still answer: missing arguments, a lower-case
  // protocol name and an unknown method. An entry's {} is a null argument.
  std::vector<std::pair<std::string, EncodableValue>> menu = {
      {"amneziaConnect", EncodableList{xray_envelope}},
      {"amneziaConnect", EncodableList{bad_xray_envelope}},
      {"amneziaConnect", EncodableList{awg_envelope}},
      {"amneziaConnect", EncodableList{"{\"protocol\":\"OPENVPN\"}"}},
      {"amneziaConnect", EncodableList{"{\"protocol\":\"awg\"}"}},
      {"amneziaConnect", {}},
      {"stopVpnTunnel", {}},
      {"amneziaDisconnect", {}},
      {"getTunTraffic", {}},
      {"getRealPing", EncodableList{"v2", "{}", "https://t"}},
      {"getRealPing", {}},
      {"amneziaRequestStatus", {}},
      {"setHotspotEnabled", EncodableList{true}},
      {"setHotspotEnabled", EncodableList{false}},
      {"configureHotspot", EncodableList{"n", "p"}},
      {"getHotspotStatus", {}},
      {"networkConnectionCheck", {}},
      {"unknownMethod", {}},
  };
  if (real_xray) {
    for (int kind = 0; kind < 3; ++kind)
      menu.push_back({"amneziaConnect", EncodableList{RealOpenVpn::Envelope(kind)}});
  }

  // Guards sent_at, replies and both slowest times, which the callers and the UI thread share.
  std::mutex sent_mutex;
  std::map<int, std::chrono::steady_clock::time_point> sent_at;
  std::map<int, int> replies;
  // Every reply but a measured delay's is given at once by the UI thread.
  std::chrono::steady_clock::duration slowest_immediate{}, slowest_ping{};
  std::atomic<int> next_id{0}, stops{0};
  std::atomic<int> callers_done{0};

  // Each caller waits for its call's reply before the next, so latency measures the channel,
  // not a queue the callers overfilled.
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      for (int i = 0; i < kMaxCallsEach && std::chrono::steady_clock::now() < deadline; ++i) {
        const auto& [method, args] = menu[dice.Roll(static_cast<int>(menu.size()))];
        // Counted before sending, since each of these calls must lead to exactly one disconnect,
        // which is checked at the end.
        if (method == "stopVpnTunnel" || method == "amneziaDisconnect") ++stops;
        // A ping without arguments has nothing to measure, so its reply is held to the immediate
        // bound.
        const bool measured = method == "getRealPing" && !args.IsNull();
        int id = next_id++;
        // Shared with the reply handler, because a reply may arrive after the caller has given up
        // and left this round.
        auto answered = std::make_shared<std::promise<void>>();
        auto done = answered->get_future();
        {
          std::lock_guard lock(sent_mutex);
          // Stored before the call goes out; the UI thread may run the reply before InvokeMethod
          // returns.
          sent_at[id] = std::chrono::steady_clock::now();
        }
        app_side.InvokeMethod(method, args, [&, id, measured, answered](MethodReply) {
          std::lock_guard lock(sent_mutex);
          // Setting a promise twice throws, so only the first reply does it. A duplicate is still
          // counted and fails the check for one reply per call.
          if (++replies[id] == 1) answered->set_value();
          auto& slowest = measured ? slowest_ping : slowest_immediate;
          slowest = std::max(slowest, std::chrono::steady_clock::now() - sent_at[id]);
        });
        // A caller that waits 15 s in vain stops calling but still counts itself as done, so the
        // test reports the lost reply instead of hanging.
        if (done.wait_for(15s) != std::future_status::ready) break;
      }
      ++callers_done;
      loop.Post([] {});  // wakes the loop to see it
    });
  }

  auto all_answered = [&] {
    std::lock_guard lock(sent_mutex);
    // Once all the callers are done, next_id no longer grows, so equal sizes mean that every call
    // has at least one reply.
    return callers_done == kCallers && replies.size() == static_cast<size_t>(next_id.load());
  };
  const bool answered = loop.RunUntil(all_answered, 30s);
  // Comes before the assertion, which may leave the function: destroying a thread that was not
  // joined would end the whole program.
  for (auto& t : callers) t.join();
  ASSERT_TRUE(answered) << "some calls were never answered";
  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  std::cout << next_id << " calls; slowest immediate reply "
            << duration_cast<microseconds>(slowest_immediate).count() << " us, slowest delay reply "
            << duration_cast<microseconds>(slowest_ping).count() << " us" << std::endl;
  EXPECT_LT(slowest_immediate, 1s) << "an immediate reply waited past its bound";
  EXPECT_LT(slowest_ping, 10s) << "a delay measurement waited past its bound";

  // Quiesce. First every worker of those calls ends: a connect still before its try-lock would
  // otherwise connect after the last stop. Then one last stop and its disconnect, then one tick
  // of the parked monitor.
  ASSERT_TRUE(channel->WaitForWorkers(30s));
  // The final stop also runs a disconnect, so it has to be in the total that disconnects are
  // compared with.
  ++stops;
  std::optional<MethodReply> last;
  app_side.InvokeMethod("stopVpnTunnel", {}, [&](MethodReply r) { last = std::move(r); });
  ASSERT_TRUE(loop.RunUntil([&] { return last.has_value(); }, 1s));
  ASSERT_TRUE(channel->WaitForWorkers(30s));
  // With the monitor thread parked, the tick below runs on this thread with no other tick beside
  // it, and no later one can change the state under the checks.
  pacer.PauseAndWait();
  channel->monitor().Tick();
  // Delivers what is still queued before the recorder is read; the repeats pick up tasks that were
  // themselves posted by tasks.
  for (int i = 0; i < 4; ++i) loop.RunPending();

  {
    std::lock_guard lock(sent_mutex);
    EXPECT_EQ(replies.size(), static_cast<size_t>(next_id.load()));
    for (const auto& [id, count] : replies) {
      EXPECT_EQ(count, 1) << "call " << id;
    }
  }
  EXPECT_EQ(channel->state().current_connection_state, 41);
  EXPECT_EQ(channel->state().traffic_rx_bytes, 0);
  EXPECT_EQ(channel->state().traffic_tx_bytes, 0);

  const auto& states = recorder.states;
  const std::set<int32_t> allowed{3, 31, 32, 41};
  for (int32_t s : states) {
    EXPECT_TRUE(allowed.count(s)) << "unexpected state " << s;
  }
  // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), 41);

  // Every stop ran its own disconnect to the end, and that disconnect sent one state: 41.
  EXPECT_EQ(disconnects, stops);
  // Every posted task added one sender and should have delivered one state, so the two lists line
  // up by index. Unequal lengths would make the pairing below meaningless.
  ASSERT_EQ(senders.size(), states.size());
  std::map<int, std::vector<int32_t>> sent_by_disconnect;
  for (size_t i = 0; i < states.size(); ++i) {
    // States sent outside a disconnect carry 0 and are left out.
    if (senders[i] != 0) sent_by_disconnect[senders[i]].push_back(states[i]);
  }
  // Walks the numbers rather than the map, so a disconnect that sent nothing appears as an empty
  // list and fails as well.
  for (int d = 1; d <= disconnects; ++d) {
    EXPECT_EQ(sent_by_disconnect[d], std::vector<int32_t>{41}) << "disconnect " << d;
  }
  // Waits for log lines that come late; the exact count after it then rules out extra ones.
  EXPECT_TRUE(logs.WaitForCount("[orvanta/chan] disconnect complete", stops));
  EXPECT_EQ(logs.CountLines("[orvanta/chan] disconnect complete"), stops.load());

  if (real_xray) {
    // After the last stop the real engines must have left nothing behind: no running core, files,
    // firewall rules, child processes, jobs or recorded routes. The two checks for more than zero
    // guard against a run that passes because nothing ever started.
    EXPECT_FALSE(xray->IsRunning());
    EXPECT_TRUE(xray->WaitForHotspotThreads(30s));
    EXPECT_FALSE(real->windows.Exists(u"C:\\Program Files\\Orvanta\\protected\\tunnel.conf"));
    EXPECT_FALSE(real->firewall.RulesInstalled());
    EXPECT_EQ(real->standin.Count("outstanding"), 0);
    EXPECT_GT(real->standin.Count("runs"), 0) << "the core was started at least once";
    EXPECT_FALSE(openvpn->IsRunning());
    // Comes before the checks on files and children, so that no management thread is still at work
    // when they are made.
    EXPECT_TRUE(openvpn->WaitForManagementThreads(30s));
    EXPECT_FALSE(real->windows.Exists(host_test::kPasswordPath));
    EXPECT_FALSE(real->windows.Exists(host_test::kCloakPath));
    EXPECT_EQ(real->windows.LiveChildren(), 0);
    EXPECT_EQ(real->windows.OpenJobHandles(), 0);
    EXPECT_TRUE(real->routes.Recorded().empty());
    EXPECT_GT(real->windows.ChildLaunches().size(), 0u) << "openvpn.exe was started at least once";
    real_openvpn->peers.clear();
  }

  if (awg) {
    // Watchdogs and service programs get time to end first, so the checks for the service and its
    // configuration see the final state.
    EXPECT_TRUE(awg->engine.WaitForWatchdogs(30s));
    EXPECT_TRUE(awg->windows.WaitForServicePrograms(30s));
    EXPECT_FALSE(awg->windows.FindService(u"OrvantaTunnel")) << "the last stop removed it";
    EXPECT_FALSE(awg->windows.Exists(host_test::kSimConfigPath));
    EXPECT_GT(awg->standin.Count("calls"), 0) << "the tunnel service ran at least once";
  }

  // Frees the parked monitor thread before the channel is destroyed. The loop is shut down last,
  // since the channel posts its states to it.
  pacer.Resume();
  channel.reset();
  loop.Shutdown();
}

TEST(TunnelChannelStress, RandomCallsAgainstFailingAndStallingEngines) { RunStress(false); }

TEST(TunnelChannelStress, RandomCallsWithTheRealXrayAndOpenVpnEngines) { RunStress(true); }

// Only the AmneziaWG engine is real here; Xray and OpenVPN stay scripted.
TEST(TunnelChannelStress, RandomCallsWithTheRealAmneziaWgProtocol) { RunStress(false, true); }

}  // namespace
