// Generated sequences of what a user and the Windows program do, in any order, driving the real
// controllers over the real tunnel channel (scripted engines that may hold a connect or a stop
// inside the Windows program, with its connect lock held, or refuse a connect) on virtual time.
// After each sequence, once everything has run its course, what a user relies on must hold:
// the status is what the engine runs, nothing refused shows as made, no connect went out while a
// stop ran, nothing runs after a stop, a sign-out or an exit, and the emergency button is offered
// whenever nothing is connected.
//
// ORVANTA_CONNECTION_SEQUENCES sets how many sequences run (and ORVANTA_CONNECTION_SEED the first
// seed); a failing sequence prints its steps, ready to become a plain test.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/utils/detached_task.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/logic/controllers/connection_table.h"
#include "tests/app/logic/controllers/controller_fixture.h"

namespace app {
namespace {

using namespace std::chrono_literals;

constexpr char kEmergencyOutbounds[] =
    R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"em.example","port":443}]}}])";

// Holds the engine's connects (or stops) where they stand, the Windows program's connect lock
// held, while enabled; release lets every held one go on.
class Hold {
 public:
  void enable(bool on) {
    std::lock_guard lock(mutex_);
    enabled_ = on;
  }
  void pass() {
    std::unique_lock lock(mutex_);
    if (!enabled_) return;
    ++inside_;
    const int round = round_;
    changed_.wait(lock, [&] { return round_ != round; });
  }
  // The released ones count as held no more at once: they run on as the channel's workers.
  void release() {
    std::lock_guard lock(mutex_);
    ++round_;
    inside_ = 0;
    changed_.notify_all();
  }
  int inside() {
    std::lock_guard lock(mutex_);
    return inside_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool enabled_ = false;
  int inside_ = 0;
  int round_ = 0;
};

enum class Step {
  tap,
  emergencyPress,
  confirmStop,
  signIn,
  signOut,
  deviceLimit,
  selectOther,
  holdConnects,
  holdStops,
  releaseHeld,
  refuseConnects,
  acceptConnects,
  monitorTick,
  deliver,
  aSecond,
  stopBound,
  exit,
};

const char* nameOf(Step step) {
  static const char* const names[] = {
      "tap",         "emergencyPress", "confirmStop",    "signIn",
      "signOut",     "deviceLimit",    "selectOther",    "holdConnects",
      "holdStops",   "releaseHeld",    "refuseConnects", "acceptConnects",
      "monitorTick", "deliver",        "aSecond",        "stopBound",
      "exit"};
  return names[static_cast<int>(step)];
}

// One sequence's world: a fresh Context with its controllers, the Windows program's channel and
// a model of its monitor, which sends what it finds whenever it differs from what it sent last.
class World : public test_support::WithTunnelPeer<test::ControllerFixture> {
 public:
  using test::ControllerFixture::time;
  using test::ControllerFixture::xrayServer;
  using WithTunnelPeer::peer;
  World() {
    peer.engines.xray.during_connect = [this] { connects.pass(); };
    peer.engines.xray.during_stop = [this] {
      {
        std::lock_guard lock(countMutex);
        ++stopsEntered;
      }
      stops.pass();
    };
    initControllers(ctx());
    ctx().get<ApiSession>().forceConfig =
        QString::fromLatin1(QByteArray(kEmergencyOutbounds).toBase64());
    selection().setVpnService(xrayServer("de-1", "de1.example"));
  }
  ~World() override {
    releaseAll();
    deliver();
  }
  void TestBody() override {}

  // What the Windows program was asked has run as far as it can (held work stays held) and
  // what it sent has been delivered.
  void deliver() {
    settleHost();
    for (int i = 0; i < 4; ++i) {
      test_support::drainEvents();
      settleHost();
    }
  }
  // The Windows program's workers have run as far as they can, nothing delivered yet. A worker
  // that is about to reach a hold is waited for until it is there.
  void settleHost() {
    for (;;) {
      const int held = connects.inside() + stops.inside();
      int blocked = 0;
      if (held > 0) {
        std::lock_guard lock(countMutex);
        blocked = stopCalls() - stopsEntered;
      }
      if (peer.channel->WaitForWorkers(2ms, held + blocked)) return;
    }
  }
  int stopCalls() { return peer.calls("stopVpnTunnel"); }
  void releaseAll() {
    connects.enable(false);
    stops.enable(false);
    connects.release();
    stops.release();
  }
  void monitorTick() {
    // The monitor sends only while no connect or stop holds the lock.
    if (connects.inside() + stops.inside() > 0) return;
    const int found = peer.engines.xray.running ? 31 : 41;
    if (found == monitorLast) return;
    monitorLast = found;
    const auto bytes =
        messaging::StandardMethodCodec::EncodeSuccessEnvelope(messaging::EncodableValue(found));
    bridge.host().Send(conf::kConnectionEventStreamV2Ray, bytes.data(), bytes.size());
  }
  // Once everything sent has been delivered: a tunnel the engine is making or runs, which no
  // stop will end, is one the status shows as connecting or connected.
  std::optional<std::string> shownWhileMaking() {
    const bool making = connects.inside() > 0 || peer.engines.xray.running;
    if (!making || stopCalls() > peer.engines.xray.stops) return std::nullopt;
    const ConnectionState state = connection().state();
    if (state == ConnectionState::connecting || state == ConnectionState::connected)
      return std::nullopt;
    return std::string(
               "the engine makes or runs a tunnel no stop will end, while the status shows ") +
           (connection().vpnStatus() == ReqStatus::FAILED ? "failed" : "not connected");
  }
  // A connect the Windows program refused as busy while a connect of ours was still in the
  // engine or a stop we sent had not ended there. (One granted on a stop's report may also reach
  // the program in the moment between that report and the disconnect letting its lock go: the
  // program refuses it, and it is told as failed, never as made. That is not counted here.)
  bool connectMetAnotherOperation() {
    peer.flushLog();
    int stops = 0, stopsEnded = 0, connects = 0, connectsEnded = 0, refusedAsBusy = 0;
    for (const std::string& line : peer.logs.Lines()) {
      if (line == "[orvanta/chan] >> stopVpnTunnel") {
        ++stops;
      } else if (line == "[orvanta/chan] disconnect complete") {
        ++stopsEnded;
      } else if (line == "[orvanta/chan] >> amneziaConnect") {
        ++connects;
      } else if (line == "[orvanta/chan] emit state 32" && refusedAsBusy > 0) {
        --refusedAsBusy;  // the busy connect's own report, counted already
      } else if (line == "[orvanta/chan] emit state 31" || line == "[orvanta/chan] emit state 32" ||
                 line == "[orvanta/chan] emit state 33") {
        ++connectsEnded;
      } else if (line.starts_with("[orvanta/chan] BUSY")) {
        if (stopsEnded < stops || connectsEnded < connects - 1) return true;
        ++connectsEnded;
        ++refusedAsBusy;
      }
    }
    return false;
  }
  std::string runningHost() {
    const std::string key = R"("hostName":")";
    std::lock_guard lock(peer.engines.xray.mutex);
    if (peer.engines.xray.envelopes.empty()) return "";
    const std::string& last = peer.engines.xray.envelopes.back();
    const auto at = last.find(key);
    if (at == std::string::npos) return "em.example";
    return last.substr(at + key.size(), last.find('"', at + key.size()) - at - key.size());
  }

  Hold connects, stops;
  std::mutex countMutex;
  int stopsEntered = 0;
  int monitorLast = 41;
  std::vector<QCoro::Task<EmergencyOutcome>> presses;
};

// Runs one sequence; returns what went wrong, if anything.
std::vector<std::string> runSequence(const std::vector<Step>& steps) {
  World w;
  std::vector<std::string> faults;
  bool exited = false, stoppedLast = false;
  for (Step step : steps) {
    if (exited && step != Step::releaseHeld && step != Step::deliver && step != Step::aSecond &&
        step != Step::monitorTick)
      continue;
    switch (step) {
      case Step::tap:
        startDetached(w.connection().pressConnectButton());
        stoppedLast = false;
        break;
      case Step::emergencyPress:
        w.presses.push_back(w.emergency().toggleEmergencyVpn());
        stoppedLast = false;
        break;
      case Step::confirmStop:
        if (w.connection().disconnectIfStillActive()) stoppedLast = true;
        break;
      case Step::signIn:
        // The sign-in's start; its dashboard restores the selection, which a sign-out cleared.
        w.connection().cancelPending();
        if (!w.selection().selectedVpnService())
          w.selection().setVpnService(World::xrayServer("de-1", "de1.example"));
        break;
      case Step::signOut:
        startDetached(w.connection().stopTunnelAndClearCache());
        stoppedLast = true;
        break;
      case Step::deviceLimit:
        w.connection().cancelForDeviceLimit();
        stoppedLast = true;
        break;
      case Step::selectOther: {
        const bool nl = w.ctx().get<ServerSelectionController>().selectedVpnService() &&
                        w.ctx().get<ServerSelectionController>().selectedVpnService()->id == "nl-1";
        w.selection().selectServer(nl ? World::xrayServer("de-1", "de1.example")
                                      : World::xrayServer("nl-1", "nl1.example"));
        stoppedLast = false;
        break;
      }
      case Step::holdConnects:
        w.connects.enable(true);
        break;
      case Step::holdStops:
        w.stops.enable(true);
        break;
      case Step::releaseHeld:
        w.connects.enable(false);
        w.stops.enable(false);
        w.connects.release();
        w.stops.release();
        w.settleHost();
        break;
      case Step::refuseConnects:
        w.peer.engines.xray.connect_succeeds = false;
        break;
      case Step::acceptConnects:
        w.peer.engines.xray.connect_succeeds = true;
        break;
      case Step::monitorTick:
        w.settleHost();
        w.monitorTick();
        break;
      case Step::deliver:
        w.deliver();
        break;
      case Step::aSecond:
        w.time->advance(1s);
        w.deliver();
        break;
      case Step::stopBound:
        w.time->advance(6s);
        w.deliver();
        break;
      case Step::exit:
        startDetached(w.connection().stopTunnelAndWait(5s));
        exited = true;
        stoppedLast = true;
        break;
    }
    if (step == Step::deliver || step == Step::aSecond || step == Step::stopBound) {
      if (auto fault = w.shownWhileMaking()) {
        faults.push_back(*fault);
        return faults;
      }
    }
    if (w.connectMetAnotherOperation()) {
      faults.push_back("a connect went out while another connect or a stop ran");
      return faults;
    }
  }
  // Everything runs its course: held work goes on, the monitor looks, reconnects and bounds
  // pass.
  w.releaseAll();
  w.deliver();
  for (int i = 0; i < 3; ++i) {
    w.monitorTick();
    w.deliver();
    w.time->advance(6s);
    w.deliver();
  }
  w.monitorTick();
  w.deliver();

  auto& c = w.connection();
  auto& values = w.ctx().get<ProcessValues>();
  const bool running = w.peer.engines.xray.running;
  const ReqStatus status = c.vpnStatus();
  const bool force = values.isConnectedToForceVpn();
  if ((status == ReqStatus::SUCCESS) != running)
    faults.push_back(std::string("the status shows ") +
                     (status == ReqStatus::SUCCESS ? "connected" : "not connected") +
                     " while the engine " + (running ? "runs" : "runs nothing"));
  if (status == ReqStatus::LOADING) faults.push_back("still connecting once everything has run");
  if (force && !(running && w.runningHost() == "em.example"))
    faults.push_back("the emergency tunnel is marked as made while it does not run");
  if (running && !force && status == ReqStatus::SUCCESS) {
    const auto& selected = w.ctx().get<ServerSelectionController>().selectedVpnService();
    if (selected && selected->address && w.runningHost() != *selected->address)
      faults.push_back("connected to " + w.runningHost() + " while " + selected->address->str() +
                       " is selected");
  }
  if ((status == ReqStatus::INITIAL || status == ReqStatus::FAILED) &&
      values.isConnectedNormalVpn() && !force)
    faults.push_back("nothing is connected, but the emergency button is not offered");
  if (stoppedLast && running) faults.push_back("a tunnel runs after a stop, a sign-out or an exit");
  if (c.state() == ConnectionState::stopping)
    faults.push_back("still stopping once everything has run");
  return faults;
}

std::vector<Step> generate(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  // User steps and the Windows program's, weighted so that holds and deliveries interleave
  // with presses.
  const std::vector<std::pair<Step, int>> weights = {{Step::tap, 6},
                                                     {Step::emergencyPress, 3},
                                                     {Step::confirmStop, 2},
                                                     {Step::signIn, 1},
                                                     {Step::signOut, 1},
                                                     {Step::deviceLimit, 1},
                                                     {Step::selectOther, 2},
                                                     {Step::holdConnects, 2},
                                                     {Step::holdStops, 3},
                                                     {Step::releaseHeld, 3},
                                                     {Step::refuseConnects, 1},
                                                     {Step::acceptConnects, 1},
                                                     {Step::monitorTick, 5},
                                                     {Step::deliver, 8},
                                                     {Step::aSecond, 2},
                                                     {Step::stopBound, 1},
                                                     {Step::exit, 2}};
  int total = 0;
  for (const auto& [step, weight] : weights) total += weight;
  std::uniform_int_distribution<int> length(4, 24), pick(0, total - 1);
  std::vector<Step> steps(length(random));
  for (Step& step : steps) {
    int at = pick(random);
    for (const auto& [candidate, weight] : weights) {
      if (at < weight) {
        step = candidate;
        break;
      }
      at -= weight;
    }
  }
  return steps;
}

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string asTest(std::uint64_t seed, const std::vector<Step>& steps) {
  std::ostringstream out;
  out << "seed " << seed << ": {";
  for (std::size_t i = 0; i < steps.size(); ++i)
    out << (i ? ", " : "") << "Step::" << nameOf(steps[i]);
  out << "}";
  return out.str();
}

// Sequences the generator found, each against a fault it once had.
TEST(ConnectionSequences, FoundSequences) {
  using S = Step;
  const struct {
    const char* fault;
    std::vector<Step> steps;
  } found[] = {
      {"a dropped emergency connect left its tunnel marked as made",
       {S::tap, S::tap, S::holdStops, S::holdStops, S::deliver, S::deliver, S::emergencyPress,
        S::releaseHeld, S::holdStops, S::deliver, S::refuseConnects, S::selectOther,
        S::holdConnects, S::deviceLimit, S::holdStops, S::acceptConnects, S::deliver, S::deliver}},
      {"a disconnected report sent before the stop was answered ended it",
       {S::tap,
        S::stopBound,
        S::monitorTick,
        S::emergencyPress,
        S::selectOther,
        S::deliver,
        S::refuseConnects,
        S::emergencyPress,
        S::deliver,
        S::deliver,
        S::acceptConnects,
        S::aSecond,
        S::aSecond,
        S::aSecond,
        S::deliver,
        S::monitorTick,
        S::acceptConnects,
        S::emergencyPress,
        S::deviceLimit,
        S::tap,
        S::monitorTick,
        S::deliver}},
      {"a queued connect pressed away left the normal connection wanted",
       {S::emergencyPress,
        S::deliver,
        S::signIn,
        S::holdStops,
        S::selectOther,
        S::holdStops,
        S::tap,
        S::holdStops,
        S::tap,
        S::selectOther,
        S::deliver,
        S::monitorTick,
        S::emergencyPress,
        S::selectOther,
        S::emergencyPress,
        S::monitorTick,
        S::refuseConnects,
        S::deliver,
        S::deliver,
        S::releaseHeld}},
  };
  for (const auto& f : found) {
    SCOPED_TRACE(f.fault);
    EXPECT_EQ(runSequence(f.steps), std::vector<std::string>{});
  }
}

TEST(ConnectionSequences, WhatAUserReliesOnHoldsInAnyOrder) {
  const std::uint64_t count = fromEnvironment("ORVANTA_CONNECTION_SEQUENCES", 400);
  const std::uint64_t first = fromEnvironment("ORVANTA_CONNECTION_SEED", 1);
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    const std::vector<Step> steps = generate(seed);
    const std::vector<std::string> faults = runSequence(steps);
    if (!faults.empty()) {
      std::string all;
      for (const auto& fault : faults) all += "\n  " + fault;
      FAIL() << asTest(seed, steps) << all;
    }
  }
}

}  // namespace
}  // namespace app
