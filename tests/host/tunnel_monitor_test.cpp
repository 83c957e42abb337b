/*
 * Checks the monitor that turns the engines' condition into connection states and traffic totals,
 * and the disconnect that stops all engines. A tick looks at the scripted engines, stores state
 * and totals in the shared TunnelState and sends a changed state through the emitter; it reaches
 * the recorder once the event loop has run. The stored state and the delivered one are checked
 * separately, because they may differ. Several tests are about the connect lock, which the monitor
 * needs for sending and a disconnect holds until its state is on its way.
 */
#include "host/tunnel_monitor.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "messaging/message_bridge.h"
#include "messaging/ui_event_loop.h"
#include "tests/host/capturing_log.h"
#include "tests/host/channel_harness.h"
#include "tests/host/scripted_engines.h"
#include "tests/support/gate.h"

namespace {

using host::AwgTunnel;
using States = std::vector<int32_t>;

// Whether the mutex is held, asked from a thread of its own (so the caller may hold it).
bool HeldElsewhere(std::mutex& mutex) {
  // A thread that already owns a std::mutex must not try to lock it again, so the attempt is made
  // on a new thread and get() waits for its answer. If the mutex was free, it is released again
  // when the lambda returns.
  return std::async(std::launch::async,
                    [&] {
                      std::unique_lock lock(mutex, std::try_to_lock);
                      return !lock.owns_lock();
                    })
      .get();
}

// The monitor driven tick by tick, its states delivered through a real messenger.
class MonitorTest : public ::testing::Test {
 protected:
  // Joins the two ends: the recorder listens on the application side and the emitter sends from
  // the host side, so a state passes through the messenger and the loop.
  MonitorTest() {
    recorder.Listen(bridge.app());
    emitter->Attach(&bridge.host(), loop.Poster());
  }

  // Runs one look of the monitor and delivers what it sent. The loop is run several times, since a
  // task that has been handled may queue another.
  void Tick() {
    monitor.Tick();
    for (int i = 0; i < 3; ++i) loop.RunPending();
  }
  int64_t rx() const { return state.traffic_rx_bytes; }
  int64_t tx() const { return state.traffic_tx_bytes; }

  // The order of these members matters: the bridge posts to the loop, the emitter writes to the
  // log, and the monitor is built from engines, state and emitter, so each must be declared after
  // what it uses.
  messaging::UiEventLoop loop;
  messaging::MessageBridge bridge{loop.Poster()};
  host_test::StateRecorder recorder;
  host_test::CapturingLog logs;
  host_test::ScriptedEngines engines;
  host::TunnelState state;
  std::shared_ptr<host::StateEmitter> emitter = std::make_shared<host::StateEmitter>(logs.log);
  host::TunnelMonitor monitor{engines.engines(), state, *emitter};
};

// The stored state is 41 and the engines are idle, so the tick finds no change and has nothing to
// send.
TEST_F(MonitorTest, FreshStartSendsNothing) {
  Tick();
  EXPECT_TRUE(recorder.states.empty());
  EXPECT_EQ(state.current_connection_state, 41);
  EXPECT_EQ(rx(), 0);
}

TEST_F(MonitorTest, FollowsTheTunnelServiceThroughItsStates) {
  struct Step {
    AwgTunnel::ServiceState service;
    bool traffic_readable;
    // What the service reports as received bytes; the sent bytes are set to half of it.
    int64_t counter;
    int32_t state;
    int64_t total;
  };
  const std::vector<Step> steps = {
      {AwgTunnel::kServicePending, true, 0, 3, 0},
      {AwgTunnel::kServiceRunning, true, 500, 31, 500},
      {AwgTunnel::kServiceRunning, false, 0, 31, 500},   // an unreadable pipe keeps the totals
      {AwgTunnel::kServiceRunning, true, 200, 31, 500},  // counters that restart never lower them
      {AwgTunnel::kServiceAbsentOrStopped, true, 900, 41, 0},  // stop-pending or gone: idle
  };
  // One monitor goes through all steps, so each depends on the one before: the fourth reads 200,
  // but the total stays at the 500 of the second.
  for (const auto& s : steps) {
    engines.awg.service = s.service;
    engines.awg.traffic_readable = s.traffic_readable;
    engines.awg.rx = s.counter;
    engines.awg.tx = s.counter / 2;
    Tick();
    EXPECT_EQ(state.current_connection_state, s.state);
    EXPECT_EQ(rx(), s.total);
    EXPECT_EQ(tx(), s.total / 2);
  }
  // Five ticks give three states, because 31 is sent once although it holds for three ticks.
  EXPECT_EQ(recorder.states, (States{3, 31, 41}));
}

// With both engines running, the numbers come from OpenVPN. The total then never falls: Xray's 5
// is below 700 and changes nothing, its 800 is above and is taken over.
TEST_F(MonitorTest, OpenVpnComesBeforeXrayAndTotalsSurviveASwitch) {
  engines.openvpn.running = true;
  engines.openvpn.rx = 700;
  engines.openvpn.tx = 70;
  engines.xray.running = true;
  engines.xray.rx = 5;
  engines.xray.tx = 5;
  Tick();
  EXPECT_EQ(rx(), 700);
  EXPECT_EQ(tx(), 70);
  engines.openvpn.running = false;  // Xray takes over without an idle tick in between
  Tick();
  EXPECT_EQ(rx(), 700);
  engines.xray.rx = 800;
  Tick();
  EXPECT_EQ(rx(), 800);
  // Both engines count as the same state, so the switch is not reported.
  EXPECT_EQ(recorder.states, States{31});
}

// If another thread holds the connect lock, the tick does not wait for it; it stores the state and
// leaves the sending to a later tick.
TEST_F(MonitorTest, HeldConnectLockDefersTheStateToALaterTick) {
  test_support::Gate release;
  // The lock needs an owner on another thread, since the monitor tries to take it on this one.
  std::thread holder([&] {
    std::lock_guard lock(state.connect_mutex);
    release.Pass();
  });
  // Makes sure that the lock is taken before the tick; otherwise the tick might win it and send.
  ASSERT_TRUE(release.WaitForArrivals(1));
  engines.xray.running = true;
  Tick();
  EXPECT_TRUE(recorder.states.empty());
  EXPECT_EQ(state.current_connection_state, 31) << "the state is stored even when not sent";
  release.Open();
  holder.join();
  // The stored state was 31 already, so sending now shows that the monitor remembers what it still
  // has to send apart from what it has stored.
  Tick();
  EXPECT_EQ(recorder.states, States{31});
}

// A traffic query may take long, and a connect or disconnect must not wait for it.
TEST_F(MonitorTest, TrafficQueriesStayOutsideTheConnectLock) {
  std::vector<bool> lock_held_while_querying;
  engines.awg.during_traffic_query = [&] {
    lock_held_while_querying.push_back(HeldElsewhere(state.connect_mutex));
  };
  engines.awg.service = AwgTunnel::kServiceRunning;
  engines.awg.rx = 300;
  Tick();  // the state changes, so the monitor takes the lock to send it
  EXPECT_EQ(recorder.states, States{31});
  EXPECT_EQ(rx(), 300);
  // One entry also means one query: the second look at the engines, made under the lock, does not
  // ask for traffic again.
  EXPECT_EQ(lock_held_while_querying, std::vector<bool>{false});
}

TEST_F(MonitorTest, DisconnectStopsEveryEngineInOrderAndSends41UnderTheLock) {
  std::mutex journal_mutex;
  std::vector<std::string> journal;
  // Puts the hooks and the poster into one common list, so their order relative to each other can
  // be compared.
  auto note = [&](std::string entry) {
    std::lock_guard lock(journal_mutex);
    journal.push_back(std::move(entry));
  };
  engines.openvpn.during_stop = [&] { note("OpenVPN stopped"); };
  engines.xray.during_stop = [&] { note("Xray stopped"); };
  engines.awg.during_removal = [&] { note("tunnel service removed"); };
  // The poster runs on the emitting thread, where the lock must still be held.
  emitter->Attach(&bridge.host(), [&, post = loop.Poster()](host::UiTask task) {
    note(HeldElsewhere(state.connect_mutex) ? "41 posted, lock held" : "41 posted, lock free");
    post(std::move(task));
  });

  host::DisconnectAll(engines.engines(), state, *emitter, logs.log);
  for (int i = 0; i < 3; ++i) loop.RunPending();

  // Sending 41 under the lock keeps a new connect from putting its own states in front of it.
  EXPECT_EQ(journal, (std::vector<std::string>{"OpenVPN stopped", "Xray stopped",
                                               "tunnel service removed", "41 posted, lock held"}));
  EXPECT_EQ(recorder.states, States{41});
  ASSERT_TRUE(logs.WaitForLine("[orvanta/chan] emit state 41"));
  // The wait above is for the last line, so the list is complete here; equality rules out any
  // further line.
  const auto lines = logs.Lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"[orvanta/chan] disconnect complete",
                                             "[orvanta/chan] emit state 41"}));
}

// Running at the first look, gone once the lock is taken: a whole disconnect slipped in.
struct VanishingXray : host_test::ScriptedXray {
  // Counts the questions: the first makes it 1 and answers running, the second makes it 2 and
  // answers stopped, as does every later one.
  int looks = 0;
  bool IsRunning() override { return ++looks == 1; }
};

TEST(TunnelMonitor, ReReadsTheEnginesAfterTakingTheConnectLock) {
  messaging::UiEventLoop loop;
  messaging::MessageBridge bridge{loop.Poster()};
  host_test::StateRecorder recorder;
  recorder.Listen(bridge.app());
  host_test::CapturingLog logs;
  host_test::ScriptedEngines engines;
  VanishingXray xray;
  // Takes the Xray engine from above and the scripted ones for all the rest.
  host::TunnelEngines set{xray,           engines.openvpn, engines.awg, engines.hotspot,
                          engines.routes, engines.firewall};
  host::TunnelState state;
  auto emitter = std::make_shared<host::StateEmitter>(logs.log);
  emitter->Attach(&bridge.host(), loop.Poster());
  host::TunnelMonitor monitor(set, state, *emitter);

  // The first look gives 31, which differs from 41 and makes the monitor take the lock; the second
  // look under the lock gives 41 again, so nothing is left to send.
  monitor.Tick();
  for (int i = 0; i < 3; ++i) loop.RunPending();
  EXPECT_TRUE(recorder.states.empty()) << "no stale 31 after the disconnect's 41";
  EXPECT_EQ(state.current_connection_state, 41);
}

}  // namespace
