// The connection controller against the Windows program's real tunnel channel, whose scripted
// engines send their states from their own threads, over the real messenger, on virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/core/utils/detached_task.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/settings/settings_controller.h"
#include "host/unavailable_engines.h"
#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class Scenario : public test::WithTunnelPeer<test::ControllerFixture> {
 protected:
  Scenario() {
    // Connected ahead of the controller: at each arrival it sees the controller's announcements
    // up to the code before.
    QObject::connect(&ctx().get<V2rayChannel>().pressureConnectionStream(),
                     &ConnectionStateStream::stateReceived, &receiver, [this](qint64 code) {
                       arrivals.push_back({code, changes});
                     });
    QObject::connect(&connection(), &ConnectionController::connectionChanged, &receiver,
                     [this] { ++changes; });
    initControllers(ctx());
    selection().setVpnService(xrayServer("de-1", "de1.example"));
  }
  // The address lookup and delay probe of the last connect must end inside the test: their
  // HTTP client (and its thread) would otherwise outlive the test's objects, to process end.
  ~Scenario() override {
    EXPECT_TRUE(test::runUntil([&] {
      settle();
      return !connectedInfo().isFetchingPublicIp() && !connectedInfo().isPingingConnectedServer();
    }));
    settle();
  }

  void tap(ToggleVpnArgs args = {}) {
    startDetached(connection().toggleVpn(std::move(args)));
    settle();
  }
  // The home screen's connect button.
  void press() {
    startDetached(connection().pressConnectButton());
    settle();
  }
  void expectState(ReqStatus status, int lastCode) {
    EXPECT_EQ(connection().vpnStatus(), status);
    EXPECT_EQ(connection().lastConnectionState(), lastCode);
  }
  // Connects to the selected Xray server and waits for its address lookup and delay probe.
  void connect() {
    tap();
    expectState(ReqStatus::SUCCESS, 31);
    ASSERT_TRUE(test::runUntil([&] {
      return !connectedInfo().isFetchingPublicIp() && !connectedInfo().isPingingConnectedServer();
    }));
  }

  struct Arrival {
    qint64 code;
    int changesBefore;
  };
  std::vector<Arrival> arrivals;
  int changes = 0;
  QObject receiver;  // ends the test's connections before the fields above go
};

TEST_F(Scenario, Connect) {
  tap();
  // The engine's 3 found 3 already recorded by the tap and changed nothing; its 31 connected.
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[0].code, 3);
  EXPECT_EQ(arrivals[1].code, 31);
  EXPECT_EQ(arrivals[1].changesBefore, arrivals[0].changesBefore);
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_EQ(connection().activeProtocol(), ProtocolType::v2ray_protocol);
  EXPECT_EQ(connectedInfo().connectedTime(), "0:00:00");
  ASSERT_TRUE(test::runUntil([&] { return connectedInfo().publicIp().has_value(); }));
  EXPECT_EQ(connectedInfo().publicIp(), "203.0.113.9");
  ASSERT_TRUE(test::runUntil([&] { return connectedInfo().connectedServerPing() > 0; }));
  EXPECT_FALSE(store().getVpnStartTime().value_or("").empty());

  advance(1s);
  EXPECT_EQ(connectedInfo().connectedTime(), "0:00:01");
  const int lookups = ipServer.requests();
  const int probes = probeServer.requests();
  EXPECT_EQ(lookups, 3);
  const std::size_t pending = time->pendingCount();

  // A second 31 (the monitor's) starts no second ticker, lookup or probe.
  sendState(31);
  EXPECT_EQ(time->pendingCount(), pending);
  advance(1s);
  EXPECT_EQ(connectedInfo().connectedTime(), "0:00:02");
  EXPECT_EQ(ipServer.requests(), lookups);
  EXPECT_EQ(probeServer.requests(), probes);
  expectState(ReqStatus::SUCCESS, 31);
}

TEST_F(Scenario, StopWhileConnected) {
  connect();
  arrivals.clear();
  tap();
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  expectState(ReqStatus::INITIAL, 41);
  EXPECT_FALSE(connection().activeProtocol());
  EXPECT_FALSE(connectedInfo().publicIp());
  EXPECT_EQ(connectedInfo().connectedServerPing(), -2);
  // The Windows program's own 41 found 41 recorded; a duplicate changes nothing either.
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].code, 41);
  const int before = changes;
  sendState(41);
  EXPECT_EQ(changes, before);
  expectState(ReqStatus::INITIAL, 41);
  advance(2s);
  EXPECT_EQ(connectedInfo().connectedTime(), "0:00:00");
  EXPECT_EQ(calls("amneziaConnect"), 1);
}

TEST_F(Scenario, StopWhileConnecting) {
  test_support::Gate engineStarted;
  peer.engines.xray.during_connect = [&] { engineStarted.Pass(); };
  startDetached(connection().toggleVpn());
  drain();  // the labels, then the envelope reach the Windows program
  ASSERT_TRUE(engineStarted.WaitForArrivals(1));
  expectState(ReqStatus::LOADING, 3);

  // The connect holds the connect lock; the stop wins at once and is answered at once.
  startDetached(connection().toggleVpn());
  expectState(ReqStatus::INITIAL, 41);
  drain();
  EXPECT_EQ(calls("stopVpnTunnel"), 1);

  // The late connect reports 3 and 31, which change nothing; the disconnect ends with 41.
  const int changesBefore = changes;
  engineStarted.Open();
  settle();
  std::vector<qint64> codes;
  for (const auto& arrival : arrivals) codes.push_back(arrival.code);
  EXPECT_EQ(codes, (std::vector<qint64>{3, 31, 41}));
  EXPECT_EQ(changes, changesBefore);
  expectState(ReqStatus::INITIAL, 41);
  EXPECT_EQ(peer.engines.xray.stops, 1);
}

TEST_F(Scenario, ReconnectToTheNewlySelectedServer) {
  connect();
  // The caller asks for the reconnect, then selects the new server; the Windows program's 41
  // arrives meanwhile.
  startDetached(connection().toggleVpn({.reconnect = true}));
  selection().setVpnService(xrayServer("nl-1", "nl1.example"));
  settle();
  expectState(ReqStatus::INITIAL, 41);
  EXPECT_FALSE(connection().reconnectAfterStop());
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  advance(999ms);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  advance(1ms);
  EXPECT_EQ(calls("amneziaConnect"), 2);
  expectState(ReqStatus::SUCCESS, 31);
  ASSERT_EQ(peer.engines.xray.envelopes.size(), 2u);
  EXPECT_NE(peer.engines.xray.envelopes[0].find(R"("hostName":"de1.example")"), std::string::npos);
  EXPECT_NE(peer.engines.xray.envelopes[1].find(R"("hostName":"nl1.example")"), std::string::npos);
}

// The host of each envelope the Xray engine was given, in order.
std::vector<std::string> envelopeHosts(host_test::ScriptedXray& xray) {
  const std::string key = R"("hostName":")";
  std::lock_guard lock(xray.mutex);
  std::vector<std::string> hosts;
  for (const auto& envelope : xray.envelopes) {
    const auto at = envelope.find(key) + key.size();
    hosts.push_back(envelope.substr(at, envelope.find('"', at) - at));
  }
  return hosts;
}

// A server chosen while the connect is being made: once that connect succeeds, the tunnel is
// remade for the chosen server; choosing the one being connected changes nothing.
class ChosenWhileConnecting : public Scenario {
 protected:
  ChosenWhileConnecting() {
    peer.engines.xray.during_connect = [this] { engineStarted.Pass(); };
  }
  ~ChosenWhileConnecting() override { engineStarted.Open(); }

  // Starts a connect to de-1 and holds it in the engine while `choose` runs.
  void connectChoosing(const std::function<void()>& choose) {
    startDetached(connection().toggleVpn());
    drain();
    ASSERT_TRUE(engineStarted.WaitForArrivals(1));
    expectState(ReqStatus::LOADING, 3);
    choose();
    engineStarted.Open();
    settle();
  }

  test_support::Gate engineStarted;
};

TEST_F(ChosenWhileConnecting, AnotherServerIsConnectedOnceTheConnectSucceeds) {
  connectChoosing([&] { selection().setVpnService(xrayServer("nl-1", "nl1.example")); });
  // The first connect succeeded to de-1; it is stopped and, 1 s after its 41, nl-1 connects.
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  expectState(ReqStatus::INITIAL, 41);
  advance(999ms);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  advance(1ms);
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_EQ(envelopeHosts(peer.engines.xray),
            (std::vector<std::string>{"de1.example", "nl1.example"}));
  EXPECT_FALSE(connection().connectingServiceId());
  // Connected to the selection: nothing more happens.
  advance(3s);
  EXPECT_EQ(calls("amneziaConnect"), 2);
}

TEST_F(ChosenWhileConnecting, TheSameServerChangesNothing) {
  connectChoosing([&] { selection().setVpnService(xrayServer("de-1", "de1.example")); });
  expectState(ReqStatus::SUCCESS, 31);
  advance(3s);
  EXPECT_EQ(calls("stopVpnTunnel"), 0);
  EXPECT_EQ(envelopeHosts(peer.engines.xray), std::vector<std::string>{"de1.example"});
}

TEST_F(ChosenWhileConnecting, AFailedConnectForgetsTheServerItWasFor) {
  peer.engines.xray.connect_succeeds = false;
  connectChoosing([&] { selection().setVpnService(xrayServer("nl-1", "nl1.example")); });
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::FAILED);
  EXPECT_FALSE(connection().connectingServiceId());
  // A later 31 from the emergency connection reconnects nothing.
  sendState(31);
  advance(3s);
  EXPECT_EQ(calls("amneziaConnect"), 1);
}

TEST_F(Scenario, StaleDisconnectAfterAReconnect) {
  connect();
  tap({.reconnect = true});
  advance(1s);
  expectState(ReqStatus::SUCCESS, 31);
  // A 41 from another sender, late: the connection shows as idle, with no further reconnect.
  sendState(41);
  expectState(ReqStatus::INITIAL, 41);
  EXPECT_FALSE(connection().activeProtocol());
  advance(2s);
  EXPECT_EQ(calls("amneziaConnect"), 2);
  // The next tap connects again rather than stopping.
  tap();
  EXPECT_EQ(calls("amneziaConnect"), 3);
}

TEST_F(Scenario, RejectedAwgConfiguration) {
  selection().setVpnService(awgServer());
  peer.engines.awg.build_succeeds = false;
  tap();
  expectState(ReqStatus::FAILED, 41);
  EXPECT_FALSE(connection().activeProtocol());
  EXPECT_EQ(ui.events, (std::vector<std::string>{"error:t:serverSettingsUnusable"}));
  EXPECT_EQ(peer.engines.awg.connects, 0);
  // A stray 41 is ignored; the next tap connects.
  sendState(41);
  expectState(ReqStatus::FAILED, 41);
  peer.engines.awg.build_succeeds = true;
  tap();
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_EQ(connection().activeProtocol(), ProtocolType::amneziawg_protocol);
  EXPECT_EQ(peer.engines.awg.connects, 1);
}

TEST_F(Scenario, ExpiredAccountRefusesPlainToggles) {
  arrange(ctx()).isAccountExpired() = true;
  tap();
  press();  // nothing runs, so nothing to stop
  expectState(ReqStatus::INITIAL, 12);
  EXPECT_EQ(calls("amneziaConnect"), 0);

  arrange(ctx()).isAccountExpired() = false;
  connect();
  arrange(ctx()).isAccountExpired() = true;
  tap();
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_EQ(calls("stopVpnTunnel"), 0);
  press();
  expectState(ReqStatus::INITIAL, 41);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
}

TEST_F(Scenario, UnknownProtocolIsAFailedConnect) {
  VpnService odd = xrayServer("odd", "odd.example");
  odd.protocolType = ProtocolType::unknown;
  selection().setVpnService(odd);
  tap();
  expectState(ReqStatus::FAILED, 41);
  EXPECT_FALSE(connection().activeProtocol());
  EXPECT_EQ(ui.events, (std::vector<std::string>{"error:t:connectionFailedMessage"}));
  EXPECT_EQ(calls("setNotificationLabels"), 0);
  // Not stuck: another server connects with the next tap.
  selection().setVpnService(xrayServer("de-1", "de1.example"));
  tap();
  expectState(ReqStatus::SUCCESS, 31);
}

TEST_F(Scenario, ConnectedTimeSurvivesAQuickReconnect) {
  // 31, 41 and 31 within one second: the first loop must end at its tick, leaving one loop.
  tap();
  const std::size_t oneLoop = time->pendingCount();
  advance(200ms);
  sendState(41);
  sendState(31);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::SUCCESS);
  advance(800ms);  // the first loop's tick
  EXPECT_EQ(connectedInfo().connectedTime(), "0:00:00");
  advance(200ms);  // the second loop's tick
  EXPECT_EQ(connectedInfo().connectedTime(), "0:00:01");
  EXPECT_EQ(time->pendingCount(), oneLoop);
}

TEST_F(Scenario, StartTimeIsStoredWithItsOffset) {
  tap();
  const std::string stored = store().getVpnStartTime().value_or("");
  ASSERT_GE(stored.size(), 6u);
  const std::string zone = stored.substr(stored.size() - 6);
  EXPECT_TRUE(zone[0] == '+' || zone[0] == '-') << stored;
  EXPECT_EQ(zone[3], ':') << stored;
}

// --- A stop, a cancel or a sign-out always wins over a connect in progress ------------------

constexpr char kEmergencyOutbounds[] =
    R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"em.example","port":443}]}}])";

class Overlap : public Scenario {
 protected:
  // Switches the connected tunnel to nl-1: the stop's 41 arrives and the reconnect waits its
  // second.
  void switchServer() {
    selection().selectServer(xrayServer("nl-1", "nl1.example"));
    settle();
    expectState(ReqStatus::INITIAL, 41);
    ASSERT_TRUE(connection().reconnectScheduled());
  }
  // Brings the emergency tunnel up through the emergency button's path.
  void connectEmergency() {
    ctx().get<ApiSession>().forceConfig =
        QString::fromLatin1(QByteArray(kEmergencyOutbounds).toBase64());
    auto press = emergency().toggleEmergencyVpn();
    settle();
    ASSERT_TRUE(ctx().get<ProcessValues>().isConnectedToForceVpn());
    expectState(ReqStatus::SUCCESS, 31);
  }
  // Runs a stop routine to its end and tells whether it ended without virtual time moving.
  bool endsWithoutTimePassing(QCoro::Task<> task) {
    bool done = false;
    auto run = [](QCoro::Task<> task, bool* done) -> QCoro::Task<> {
      co_await std::move(task);
      *done = true;
    };
    startDetached(run(std::move(task), &done));
    settle();
    return test::runUntil([&] {
      settle();
      return done;
    });
  }
};

TEST_F(Overlap, SignOutInsideTheReconnectSecondBringsNoTunnelUp) {
  connect();
  switchServer();
  startDetached(connection().stopTunnelAndClearCache());
  settle();
  EXPECT_FALSE(connection().reconnectScheduled());
  advance(3s);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  expectState(ReqStatus::INITIAL, 41);
}

TEST_F(Overlap, ATapInsideTheReconnectSecondIsNotUndone) {
  connect();
  switchServer();
  // The user connects at once; the scheduled reconnect must not stop that connect.
  tap();
  expectState(ReqStatus::SUCCESS, 31);
  advance(3s);
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(envelopeHosts(peer.engines.xray),
            (std::vector<std::string>{"de1.example", "nl1.example"}));
}

TEST_F(Overlap, ClearingTheCacheStopsTheEmergencyTunnelInsteadOfConnecting) {
  connectEmergency();
  startDetached(connection().stopTunnelAndClearCache());
  settle();
  advance(6s);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(calls("amneziaConnect"), 1) << "the emergency connect alone";
  expectState(ReqStatus::INITIAL, 41);
  EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedToForceVpn());
}

TEST_F(Overlap, AnExitStopsTheEmergencyTunnelWithNoServerSelectedAndWaitsOnlyForItsStop) {
  arrange(ctx()).selectedVpnService().reset();
  connectEmergency();
  EXPECT_TRUE(endsWithoutTimePassing(connection().stopTunnelAndWait(5s)));
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(peer.engines.xray.stops, 1);
  expectState(ReqStatus::INITIAL, 41);
}

// The stop is sent before the cache is cleared (the cleared status would read as "not
// connected"); the clear then waits for no report, so that nothing of the old account stays
// while the Windows program takes its time.
TEST_F(Overlap, TheCacheIsClearedOnceTheStopIsSentNotWhenItReports) {
  store().setEncryptedToken("session");
  connect();
  // The Windows program takes its time over the stop: its 41 waits for the gate.
  test_support::Gate stopping;
  peer.engines.xray.during_stop = [&] { stopping.Pass(); };
  startDetached(connection().stopTunnelAndClearCache());
  drain();
  ASSERT_TRUE(stopping.WaitForArrivals(1));
  EXPECT_EQ(store().getEncryptedToken(), "") << "the clear waited for the stop's report";
  stopping.Open();
  settle();
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  expectState(ReqStatus::INITIAL, 41);
}

TEST_F(Overlap, AConnectRightAfterAStopGoesOutOnlyAfterTheStopReported) {
  connect();
  // The Windows program takes its time over the stop: its 41 waits for the gate.
  test_support::Gate stopping;
  peer.engines.xray.during_stop = [&] { stopping.Pass(); };
  startDetached(connection().toggleVpn());  // the user disconnects
  drain();
  ASSERT_TRUE(stopping.WaitForArrivals(1));
  startDetached(connection().toggleVpn());  // and connects again at once
  drain();
  EXPECT_EQ(calls("amneziaConnect"), 1) << "the connect went out before the stop's 41";
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::LOADING);
  std::vector<ReqStatus> shown;
  QObject watching;
  QObject::connect(&connection(), &ConnectionController::connectionChanged, &watching,
                   [&] { shown.push_back(connection().vpnStatus()); });
  stopping.Open();
  settle();
  // The stop's 41 ended the old tunnel, unseen by the user; the connect then brought the new one
  // up.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), ReqStatus::INITIAL), 0);
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_EQ(calls("amneziaConnect"), 2);
}

TEST_F(Overlap, AStopWhileConnectingIsAwaitedToo) {
  store().setEncryptedToken("session");
  test_support::Gate engineStarted;
  peer.engines.xray.during_connect = [&] { engineStarted.Pass(); };
  startDetached(connection().toggleVpn());
  drain();
  ASSERT_TRUE(engineStarted.WaitForArrivals(1));
  expectState(ReqStatus::LOADING, 3);
  startDetached(connection().stopTunnelAndClearCache());
  drain();
  EXPECT_EQ(calls("stopVpnTunnel"), 1) << "a connect under way is a tunnel to stop";
  // The clear follows the stop's sending, not its report.
  EXPECT_EQ(store().getEncryptedToken(), "");
  engineStarted.Open();
  settle();
  expectState(ReqStatus::INITIAL, 41);
}

TEST_F(Overlap, AnExitRightAfterAStopWaitsForThatStop) {
  connect();
  test_support::Gate stopping;
  peer.engines.xray.during_stop = [&] { stopping.Pass(); };
  tap();  // the user's stop: idle at once, its 41 still to come
  drain();
  ASSERT_TRUE(stopping.WaitForArrivals(1));
  bool done = false;
  auto exit = [](ConnectionController& c, bool* done) -> QCoro::Task<> {
    auto stopped = c.stopTunnelAndWait(5s);
    co_await std::move(stopped);
    *done = true;
  };
  startDetached(exit(connection(), &done));
  time->advance(1s);
  drain();
  EXPECT_FALSE(done) << "the exit went on while the tunnel was still being stopped";
  stopping.Open();
  settle();
  EXPECT_TRUE(test::runUntil([&] {
    settle();
    return done;
  }));
}

TEST_F(Overlap, TheFirstConnectionsLateAddressIsNotTheNewOnes) {
  // The first connection's lookup answers late with its own address; later lookups at once.
  const auto late = test::LoopbackHttp::Answer::slow("198.51.100.1", 300ms);
  ipServer.answerInTurn({late, late, late, test::LoopbackHttp::Answer::text("203.0.113.9")});
  tap();
  expectState(ReqStatus::SUCCESS, 31);
  ASSERT_TRUE(connectedInfo().isFetchingPublicIp());
  // A quick switch to another server while that lookup is on its way.
  selection().selectServer(xrayServer("nl-1", "nl1.example"));
  settle();
  advance(1s);
  expectState(ReqStatus::SUCCESS, 31);
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return connectedInfo().publicIp().has_value() && !connectedInfo().isFetchingPublicIp();
  }));
  EXPECT_EQ(connectedInfo().publicIp(), "203.0.113.9");
}

TEST_F(Overlap, AStopBeforeTheEnvelopeIsSentSendsNoConnect) {
  // The labels' round trip is under way when the user stops.
  startDetached(connection().toggleVpn());
  expectState(ReqStatus::LOADING, 3);
  startDetached(connection().toggleVpn());
  settle();
  advance(2s);
  EXPECT_EQ(calls("setNotificationLabels"), 1);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(calls("amneziaConnect"), 0);
  expectState(ReqStatus::INITIAL, 41);
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(Overlap, AnAdapterConfirmAfterTheTunnelDroppedConnectsNothing) {
  connect();
  ctx().get<SettingsController>().updateInterfaceAdapterMode(InterfaceAdapterMode::PROXY);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  // The tunnel drops while the question is open.
  sendState(41);
  expectState(ReqStatus::INITIAL, 41);
  ui.dialogs.back()->confirm();
  settle();
  advance(2s);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  EXPECT_EQ(calls("stopVpnTunnel"), 0);
  EXPECT_TRUE(ui.dialogs.back()->closed);
  EXPECT_EQ(store().getInterfaceAdapter(), InterfaceAdapterMode::PROXY);
}

TEST_F(Overlap, AProtocolConfirmAfterTheTunnelDroppedOnlyRefreshes) {
  connect();
  sendState(41);
  selection().confirmProtocolChange();
  settle();
  EXPECT_EQ(calls("stopVpnTunnel"), 0);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  selection().confirmProtocolChange();
  tap();
  expectState(ReqStatus::SUCCESS, 31);
  selection().confirmProtocolChange();
  settle();
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  expectState(ReqStatus::INITIAL, 41);
}

TEST_F(Overlap, ASecondConnectedReportWhileConnectedChangesNothing) {
  connect();
  advance(3s);
  const std::string started = store().getVpnStartTime().value_or("");
  const double down = traffic().downloadTotal, up = traffic().uploadTotal;
  // "Connected" again, under the other code the controller knows for it.
  sendState(state_codes::kConnectedWithoutCode);
  advance(1s);
  advance(1s);
  EXPECT_EQ(store().getVpnStartTime().value_or(""), started);
  EXPECT_EQ(connectedInfo().connectedTime(), "0:00:05");
  EXPECT_GE(traffic().downloadTotal, down);
  EXPECT_GE(traffic().uploadTotal, up);
}

// A connect whose WARP registration, against the loopback test backend, fails late.
TEST_F(Overlap, AConnectTapWhileTheEmergencyConnectIsInTheEngineStopsItFirst) {
  // The engine holds the emergency connect.
  test_support::Gate connecting;
  peer.engines.xray.during_connect = [&] { connecting.Pass(); };
  ctx().get<ApiSession>().forceConfig =
      QString::fromLatin1(QByteArray(kEmergencyOutbounds).toBase64());
  auto press = emergency().toggleEmergencyVpn();
  drain();
  ASSERT_TRUE(connecting.WaitForArrivals(1));
  // The user taps the ordinary connect meanwhile.
  startDetached(connection().toggleVpn());
  drain();
  EXPECT_EQ(calls("stopVpnTunnel"), 1) << "the emergency connect was not stopped";
  EXPECT_EQ(calls("amneziaConnect"), 1) << "a second connect went out beside the emergency one";
  connecting.Open();
  settle();
  advance(6s);
  // The screen's ordinary connection is the engine's.
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedToForceVpn());
  EXPECT_EQ(calls("amneziaConnect"), 2);
  EXPECT_EQ(envelopeHosts(peer.engines.xray).back(), "de1.example");
}

TEST_F(Overlap, AConfirmBeforeTheEnvelopeIsSentSendsNoConnect) {
  // The labels' round trip is under way when the user confirms a disconnecting dialog.
  startDetached(connection().toggleVpn());
  expectState(ReqStatus::LOADING, 3);
  EXPECT_TRUE(connection().disconnectIfStillActive());
  settle();
  advance(6s);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(calls("amneziaConnect"), 0);
  expectState(ReqStatus::INITIAL, 41);
}

TEST_F(Overlap, TheRefusalOfAConnectStoppedInTheEngineIsNotReported) {
  // The engine holds the connect, then refuses it; the user stopped meanwhile.
  test_support::Gate connecting;
  peer.engines.xray.during_connect = [&] { connecting.Pass(); };
  peer.engines.xray.connect_succeeds = false;
  startDetached(connection().toggleVpn());
  drain();
  ASSERT_TRUE(connecting.WaitForArrivals(1));
  startDetached(connection().toggleVpn());
  drain();
  connecting.Open();
  settle();
  advance(6s);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  EXPECT_NE(connection().vpnStatus(), ReqStatus::FAILED);
  EXPECT_TRUE(ui.events.empty()) << ui.events.front();
}

// The outcome of an emergency press, kept for the test to read once the press has ended.
QCoro::Task<> keepOutcome(QCoro::Task<EmergencyOutcome> press,
                          std::optional<EmergencyOutcome>* out) {
  *out = co_await std::move(press);
}

TEST_F(Overlap, AnEmergencyPressRightAfterAStopWaitsForThatStop) {
  connect();
  // The Windows program takes its time over the stop: its 41 waits for the gate.
  test_support::Gate stopping;
  peer.engines.xray.during_stop = [&] { stopping.Pass(); };
  startDetached(connection().toggleVpn());  // the user's stop: idle at once, its 41 to come
  drain();
  ASSERT_TRUE(stopping.WaitForArrivals(1));
  ctx().get<ApiSession>().forceConfig =
      QString::fromLatin1(QByteArray(kEmergencyOutbounds).toBase64());
  std::optional<EmergencyOutcome> outcome;
  startDetached(keepOutcome(emergency().toggleEmergencyVpn(), &outcome));
  drain();
  EXPECT_EQ(calls("amneziaConnect"), 1) << "the emergency connect went out before the stop's 41";
  stopping.Open();
  settle();
  advance(6s);
  EXPECT_EQ(
      peer.countOf("[orvanta/chan] BUSY: another connect/disconnect still in flight; ignoring"), 0);
  EXPECT_EQ(calls("amneziaConnect"), 2);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, EmergencyOutcome::connected);
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_TRUE(peer.engines.xray.running);
  EXPECT_TRUE(ctx().get<ProcessValues>().isConnectedToForceVpn());
}

TEST_F(Overlap, AnEmergencyConnectStoppedBeforeItIsSentReportsNothing) {
  ctx().get<ApiSession>().forceConfig =
      QString::fromLatin1(QByteArray(kEmergencyOutbounds).toBase64());
  std::optional<EmergencyOutcome> outcome;
  startDetached(keepOutcome(emergency().toggleEmergencyVpn(), &outcome));
  // The user's exit stops it while its labels are on their way.
  startDetached(connection().stopTunnelAndWait(5s));
  settle();
  advance(6s);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, EmergencyOutcome::nothing);
  EXPECT_EQ(calls("amneziaConnect"), 0);
  EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedToForceVpn());
}

TEST_F(Overlap, TheDelayOfAConnectionThatHasGoneIsNotShown) {
  // The first connection's probe answers late; later probes at once.
  const test::LoopbackHttp::Answer late{204, {}, 300ms};
  probeServer.answerInTurn({late, late, late, test::LoopbackHttp::Answer::code(204)});
  tap();
  expectState(ReqStatus::SUCCESS, 31);
  ASSERT_TRUE(connectedInfo().isPingingConnectedServer());
  // A quick switch to another server while that probe is on its way.
  selection().selectServer(xrayServer("nl-1", "nl1.example"));
  settle();
  advance(1s);
  expectState(ReqStatus::SUCCESS, 31);
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return !connectedInfo().isPingingConnectedServer() && connectedInfo().connectedServerPing() > 0;
  }));
  EXPECT_EQ(probeServer.requests(), 6) << "the delay shown was measured for the first connection";
}

// --- Reports that belong to an earlier request, and stops that outlast their bound -----------

// The Windows program takes its time over a stop: its report waits for the test.
class SlowStop : public Overlap {
 protected:
  SlowStop() {
    peer.engines.xray.during_stop = [this] { stopping.Pass(); };
  }
  ~SlowStop() override {
    stopping.Open();
    connecting.Open();
    settle();
  }
  // A tap handled as far as it goes while the Windows program holds its work.
  void tapNow() {
    startDetached(connection().toggleVpn());
    drain();
  }
  // Connected, then the user's stop, its report held.
  void connectThenStop() {
    connect();
    tapNow();
    ASSERT_TRUE(stopping.WaitForArrivals(1));
  }
  void pressEmergency(std::optional<EmergencyOutcome>* outcome) {
    ctx().get<ApiSession>().forceConfig =
        QString::fromLatin1(QByteArray(kEmergencyOutbounds).toBase64());
    startDetached(keepOutcome(emergency().toggleEmergencyVpn(), outcome));
    drain();
  }
  test_support::Gate stopping, connecting;
};

TEST_F(SlowStop, AnEmergencyConnectQueuedPastTheStopsBoundFailsAndIsNotReportedMade) {
  connectThenStop();
  std::optional<EmergencyOutcome> outcome;
  pressEmergency(&outcome);
  EXPECT_EQ(connection().queuedStep(), QueuedStep::emergencyConnect);
  // The stop outlasts its bound: the Windows program still holds its lock and would refuse the
  // connect, so it never goes out.
  time->advance(6s);
  drain();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, EmergencyOutcome::connectFailed);
  EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedToForceVpn());
  EXPECT_EQ(calls("amneziaConnect"), 1);
  stopping.Open();
  settle();
  advance(6s);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  EXPECT_FALSE(peer.engines.xray.running);
  expectState(ReqStatus::INITIAL, 41);
  EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedToForceVpn());
}

TEST_F(SlowStop, AConnectQueuedPastTheStopsBoundFailsAndSaysSo) {
  connectThenStop();
  tapNow();
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::LOADING);
  time->advance(6s);
  drain();
  EXPECT_EQ(ui.events, std::vector<std::string>{"error:t:connectionFailedMessage"});
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedNormalVpn()) << "the emergency button hides";
  stopping.Open();
  settle();
  advance(6s);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  EXPECT_EQ(
      peer.countOf("[orvanta/chan] BUSY: another connect/disconnect still in flight; ignoring"), 0);
  expectState(ReqStatus::INITIAL, 41);
}

TEST_F(SlowStop, ARepeatedDisconnectedReportLeavesTheQueuedConnectShownAndStoppedAtExit) {
  connectThenStop();
  tapNow();  // the connect waits behind the stop
  // The new connect will stay in the engine until the test lets it go.
  peer.engines.xray.during_connect = [this] { connecting.Pass(); };
  stopping.Open();
  peer.channel->WaitForWorkers(10s);
  drain();
  ASSERT_TRUE(connecting.WaitForArrivals(1));
  // The monitor's repeat of its last state, sent before the new connect took the lock.
  sendState(41);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::LOADING);
  bool done = false;
  auto exit = [](ConnectionController& c, bool* done) -> QCoro::Task<> {
    auto stopped = c.stopTunnelAndWait(5s);
    co_await std::move(stopped);
    *done = true;
  };
  startDetached(exit(connection(), &done));
  drain();
  EXPECT_EQ(calls("stopVpnTunnel"), 2)
      << "the exit sent no stop while the connect was in the engine";
  connecting.Open();
  settle();
  EXPECT_TRUE(test::runUntil([&] {
    settle();
    return done;
  }));
  EXPECT_FALSE(peer.engines.xray.running) << "the tunnel came up after the exit";
}

TEST_F(SlowStop, AStaleDisconnectedReportDoesNotEndTheStop) {
  connect();
  // The user's stop, and a disconnected report that arrives before the Windows program has even
  // answered it (the monitor's, sent before the stop reached the program): not the stop's end.
  startDetached(connection().toggleVpn());
  sendState(41);
  ASSERT_TRUE(stopping.WaitForArrivals(1));
  tapNow();  // the connect waits behind the stop
  EXPECT_EQ(connection().state(), ConnectionState::stopping);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  stopping.Open();
  settle();
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_EQ(calls("amneziaConnect"), 2);
  EXPECT_EQ(
      peer.countOf("[orvanta/chan] BUSY: another connect/disconnect still in flight; ignoring"), 0);
}

TEST_F(SlowStop, ASecondEmergencyPressStopsTheEmergencyConnectInTheEngine) {
  peer.engines.xray.during_connect = [this] { connecting.Pass(); };
  std::optional<EmergencyOutcome> first, second;
  pressEmergency(&first);
  ASSERT_TRUE(connecting.WaitForArrivals(1));
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::LOADING);
  ASSERT_TRUE(first.has_value());
  pressEmergency(&second);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, EmergencyOutcome::stopped);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(calls("amneziaConnect"), 1);
  connecting.Open();
  stopping.Open();
  settle();
  advance(6s);
  EXPECT_FALSE(peer.engines.xray.running) << "the emergency tunnel came up after its stop";
  expectState(ReqStatus::INITIAL, 41);
  EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedToForceVpn());
}

TEST_F(SlowStop, TheDeviceLimitStopsAnEmergencyConnectInTheEngine) {
  peer.engines.xray.during_connect = [this] { connecting.Pass(); };
  std::optional<EmergencyOutcome> outcome;
  pressEmergency(&outcome);
  ASSERT_TRUE(connecting.WaitForArrivals(1));
  connection().cancelForDeviceLimit();
  drain();
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  connecting.Open();
  stopping.Open();
  settle();
  advance(6s);
  EXPECT_FALSE(peer.engines.xray.running);
  EXPECT_NE(connection().vpnStatus(), ReqStatus::SUCCESS);
}

// A connect the Windows program refuses (or that fails in the engine) leaves the normal
// connection unwanted: the emergency button is offered again, and stays offered after a restart.
TEST_F(Overlap, ARefusedConnectOffersTheEmergencyButtonAgain) {
  peer.engines.xray.connect_succeeds = false;
  tap();
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::FAILED);
  EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedNormalVpn());
  // A restart finds neither connection wanted, whatever an older version stored.
  store().setIsConnectedNormalVpn(true);
  store().setIsConnectedToForceVpn(true);
  ConnectionController restarted(ctx());
  restarted.onInit();
  EXPECT_FALSE(store().isConnectedNormalVpn());
  EXPECT_FALSE(store().isConnectedToForceVpn());
}

// A refresh that changes the selected server's configuration while its connect is in the
// engine: once that connect is up, the tunnel is remade with the new configuration.
TEST_F(SlowStop, AConfigurationRefreshedDuringItsConnectIsAppliedOnceUp) {
  peer.engines.xray.during_connect = [this] { connecting.Pass(); };
  startDetached(connection().toggleVpn());
  drain();
  ASSERT_TRUE(connecting.WaitForArrivals(1));
  VpnService refreshed = xrayServer("de-1", "de1-new.example");
  selection().setVpnService(refreshed);
  connection().reconnectForRefreshedServer(false);
  connecting.Open();
  stopping.Open();
  settle();
  advance(2s);
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_EQ(envelopeHosts(peer.engines.xray),
            (std::vector<std::string>{"de1.example", "de1-new.example"}));
}

// A refresh whose dashboard no longer has the selected server's group stops the connection to
// it, as one without the server in its group does.
TEST_F(Overlap, ARefreshWithoutTheSelectedGroupStopsTheTunnel) {
  const VpnService de = xrayServer("de-1", "de1.example");
  Protocols xray;
  xray.id = "g1";
  xray.icon = "xray.svg";
  xray.countries.emplace().emplace_back().servers = std::vector<VpnService>{de};
  LoginRp first;
  first.data.emplace().services = std::vector<Protocols>{xray};
  arrange(ctx()).dashboard() = first;
  const std::shared_ptr<const LoginRp> applied = account().loginRp().share();
  selection().setProtocol(
      std::shared_ptr<const Protocols>(applied, &applied->data->services->front()));
  connect();
  Protocols other = xray;
  other.id = "g2";
  other.icon = "openvpn.svg";
  LoginRp second;
  second.data.emplace().services = std::vector<Protocols>{other};
  arrange(ctx()).dashboard() = second;
  selection().dashboardApplied(/*refreshServers=*/true, /*reconnectIfPossible=*/false);
  settle();
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_FALSE(peer.engines.xray.running);
  expectState(ReqStatus::INITIAL, 41);
}

// The connection's transitions: from a state, one request or report, the state and the queued
// step right after it, and where it all ends once the stop has reported. The Windows program holds
// every stop until the test lets its 41 go.
struct Transition {
  const char* name;
  enum From { idle, connected, stopping, stoppingWithConnect, stoppingWithEmergency } from;
  enum Event { tap, stopReports, boundPasses, cancel, deviceLimit, emergencyPress } event;
  ConnectionState state;
  QueuedStep queued;
  int connectsBefore41;  // connects the Windows program has had when the event has been handled
  ConnectionState finally;
  int connectsFinally;
};

class Transitions : public Overlap, public ::testing::WithParamInterface<Transition> {
 protected:
  Transitions() {
    peer.engines.xray.during_stop = [this] { stopping.Pass(); };
    ctx().get<ApiSession>().forceConfig =
        QString::fromLatin1(QByteArray(kEmergencyOutbounds).toBase64());
  }
  ~Transitions() override {
    stopping.Open();
    settle();
    advance(6s);
  }
  void arrange(Transition::From from) {
    if (from == Transition::idle) return;
    connect();
    if (from == Transition::connected) return;
    tapNow();  // the user's stop, its 41 held
    ASSERT_TRUE(stopping.WaitForArrivals(1));
    if (from == Transition::stoppingWithConnect) tapNow();
    if (from == Transition::stoppingWithEmergency) pressEmergency();
  }
  void pressEmergency() {
    presses.push_back(emergency().toggleEmergencyVpn());
    drain();
  }
  // A tap handled as far as it goes while the stop is held.
  void tapNow() {
    startDetached(connection().toggleVpn());
    drain();
  }
  void apply(Transition::Event event) {
    switch (event) {
      case Transition::tap:
        tapNow();
        break;
      case Transition::stopReports:
        stopping.Open();
        settle();
        break;
      case Transition::boundPasses:
        advance(6s);
        break;
      case Transition::cancel:
        connection().cancelPending();
        drain();
        break;
      case Transition::deviceLimit:
        connection().cancelForDeviceLimit();
        drain();
        break;
      case Transition::emergencyPress:
        pressEmergency();
        break;
    }
  }
  test_support::Gate stopping;
  std::vector<QCoro::Task<EmergencyOutcome>> presses;
};

TEST_P(Transitions, StateAndQueuedStep) {
  const Transition& t = GetParam();
  arrange(t.from);
  apply(t.event);
  EXPECT_EQ(connection().state(), t.state);
  EXPECT_EQ(connection().queuedStep(), t.queued);
  EXPECT_EQ(calls("amneziaConnect"), t.connectsBefore41);
  stopping.Open();
  settle();
  advance(6s);
  settle();
  EXPECT_EQ(connection().state(), t.finally);
  EXPECT_EQ(connection().queuedStep(), QueuedStep::none);
  EXPECT_EQ(calls("amneziaConnect"), t.connectsFinally);
  EXPECT_EQ(
      peer.countOf("[orvanta/chan] BUSY: another connect/disconnect still in flight; ignoring"), 0)
      << "a connect went out while the stop still ran";
}

using S = ConnectionState;
using Q = QueuedStep;
using T = Transition;
INSTANTIATE_TEST_SUITE_P(
    Connection, Transitions,
    ::testing::Values(T{"IdleCancelIsIdle", T::idle, T::cancel, S::idle, Q::none, 0, S::idle, 0},
                      T{"ConnectedTapStops", T::connected, T::tap, S::stopping, Q::none, 1, S::idle,
                        1},
                      T{"StoppingTapQueuesTheConnect", T::stopping, T::tap, S::stopping, Q::connect,
                        1, S::connected, 2},
                      T{"StoppingEmergencyQueuesIt", T::stopping, T::emergencyPress, S::stopping,
                        Q::emergencyConnect, 1, S::connected, 2},
                      T{"StoppingCancelStaysStopping", T::stopping, T::cancel, S::stopping, Q::none,
                        1, S::idle, 1},
                      T{"TheStopsReportRunsTheQueuedConnect", T::stoppingWithConnect,
                        T::stopReports, S::connected, Q::none, 2, S::connected, 2},
                      T{"ACancelDropsTheQueuedConnect", T::stoppingWithConnect, T::cancel,
                        S::stopping, Q::none, 1, S::idle, 1},
                      T{"TheDeviceLimitDropsTheQueuedConnect", T::stoppingWithConnect,
                        T::deviceLimit, S::stopping, Q::none, 1, S::idle, 1},
                      T{"ASecondTapStopsTheQueuedConnect", T::stoppingWithConnect, T::tap,
                        S::stopping, Q::none, 1, S::idle, 1},
                      T{"AnEmergencyPressStopsTheQueuedConnect", T::stoppingWithConnect,
                        T::emergencyPress, S::stopping, Q::none, 1, S::idle, 1},
                      T{"ATapReplacesTheQueuedEmergencyConnect", T::stoppingWithEmergency, T::tap,
                        S::stopping, Q::connect, 1, S::connected, 2},
                      T{"ACancelDropsTheQueuedEmergencyConnect", T::stoppingWithEmergency,
                        T::cancel, S::stopping, Q::none, 1, S::idle, 1}),
    [](const ::testing::TestParamInfo<Transition>& info) { return info.param.name; });

class LateWarpFailure : public Overlap {
 protected:
  LateWarpFailure() {
    EXPECT_NE(backend.start(), 0);
    ctx().put(std::make_unique<TrustedAuthorities>(
        TrustedAuthorities{{{backend.authority().caCertificate()}}}));
    ctx().get<ApiEnvironment>().warpApi = backend.origin();
    ctx().get<NetTiming>().warpTimeout = 20s;  // bounds only a test that fails
    // A registration without the server's key: the connect fails.
    backend.answer(testing::TestBackend::kWarpRegistrationPath,
                   testing::CannedAnswer::json(200, R"({"config":{"peers":[]}})"));
  }
  static VpnService warpAwgServer() {
    VpnService server = awgServer();
    server.authorizationString = Json{
        {"hostName", "awg.example"}, {"PrivateKey", "$private_key"}, {"PublicKey", "$public_key"}};
    return server;
  }
  testing::TestBackend backend;
};

TEST_F(LateWarpFailure, TheFailureOfAnAbandonedConnectReachesNothing) {
  selection().setVpnService(warpAwgServer());
  startDetached(connection().toggleVpn());  // the registration is on its way
  expectState(ReqStatus::LOADING, 3);
  startDetached(connection().toggleVpn());  // the user stops at once
  selection().setVpnService(xrayServer("de-1", "de1.example"));
  tap();  // and connects to another server
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return backend.requestsTo(testing::TestBackend::kWarpRegistrationPath).size() == 1 &&
           connection().vpnStatus() == ReqStatus::SUCCESS;
  }));
  advance(6s);  // the registration's answer (or its time-out) has come by now
  expectState(ReqStatus::SUCCESS, 31);
  EXPECT_TRUE(ui.events.empty()) << ui.events.front();
  EXPECT_EQ(peer.engines.awg.connects, 0);
}

// The program where the tunnel engines do not exist (Linux): its channel takes the connect and
// reports 32 a moment later. The user is told, as for any failed connect.
class WithoutEngines : public test::ControllerFixture {
 protected:
  WithoutEngines() : engines(logs.log) {
    channel.emplace(logs.log, engines.engines(),
                    [this](std::chrono::milliseconds) { monitorGate.Pass(); });
    channel->Register(bridge.host(), test::postToQt);
    monitorGate.WaitForArrivals(1);
    channel->WaitForWorkers(10s);
    initControllers(ctx());
  }
  ~WithoutEngines() override {
    channel->WaitForWorkers(10s);
    monitorGate.Open();
    channel.reset();
  }

  host_test::CapturingLog logs;
  host::UnavailableEngines engines;
  test_support::Gate monitorGate;
  std::optional<host::TunnelControlChannel> channel;
};

TEST_F(WithoutEngines, AConnectFailsAndSaysSo) {
  const struct {
    const char* name;
    VpnService server;
  } cases[] = {{"xray", xrayServer("de-1", "de1.example")}, {"amneziawg", awgServer()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.events.clear();
    selection().setVpnService(c.server);
    startDetached(connection().toggleVpn());
    ASSERT_TRUE(test::runUntil([&] {
      channel->WaitForWorkers(10s);
      drain();
      return connection().vpnStatus() != ReqStatus::LOADING;
    }));
    EXPECT_EQ(connection().vpnStatus(), ReqStatus::FAILED);
    EXPECT_EQ(ui.events, std::vector<std::string>{"error:t:connectionFailedMessage"});
  }
}

// The Xray error reply comes from a peer whose answers the test writes.
class XrayLabelsRefused : public test::ControllerFixture {};

TEST_F(XrayLabelsRefused, ToastAndNoConnect) {
  std::vector<std::string> methods;
  messaging::MethodChannel host(bridge.host(), conf::kChannelName);
  host.SetMethodCallHandler(
      [&](const messaging::MethodCall& call, std::unique_ptr<messaging::MethodResult> result) {
        methods.push_back(call.method);
        if (call.method == "setNotificationLabels") {
          result->Error("bad_args", "labels refused");
        } else {
          result->Success();
        }
      });
  initControllers(ctx());
  selection().setVpnService(xrayServer("de-1", "de1.example"));
  startDetached(connection().toggleVpn());
  ASSERT_TRUE(test::runUntil([&] { return connection().vpnStatus() == ReqStatus::FAILED; }));
  EXPECT_EQ(connection().lastConnectionState(), 41);
  EXPECT_EQ(methods, (std::vector<std::string>{"setNotificationLabels"}));
  EXPECT_EQ(ui.events, (std::vector<std::string>{"error:t:connectionFailedMessage"}));
  host.SetMethodCallHandler(nullptr);
}

// A connect the user stopped while its request was on its way, and which the Windows program
// then refuses (a missing component, a configuration it cannot use): the refusal reaches
// nothing.
TEST_F(XrayLabelsRefused, TheRefusalOfAStoppedConnectsRequestIsNotReported) {
  for (const char* code : {"missing_component", "bad_config"}) {
    SCOPED_TRACE(code);
    std::vector<std::string> methods;
    std::unique_ptr<messaging::MethodResult> held;
    messaging::MethodChannel host(bridge.host(), conf::kChannelName);
    host.SetMethodCallHandler(
        [&](const messaging::MethodCall& call, std::unique_ptr<messaging::MethodResult> result) {
          methods.push_back(call.method);
          if (call.method == "amneziaConnect") {
            held = std::move(result);
          } else {
            result->Success();
          }
        });
    initControllers(ctx());
    ui.events.clear();
    selection().setVpnService(xrayServer("de-1", "de1.example"));
    startDetached(connection().toggleVpn());
    ASSERT_TRUE(test::runUntil([&] { return held != nullptr; }));
    startDetached(connection().toggleVpn());  // the user stops
    drain();
    held->Error(code, "libxray.dll");
    held.reset();
    drain();
    EXPECT_EQ(methods, (std::vector<std::string>{"setNotificationLabels", "amneziaConnect",
                                                 "stopVpnTunnel"}));
    EXPECT_TRUE(ui.events.empty()) << ui.events.front();
    EXPECT_NE(connection().vpnStatus(), ReqStatus::FAILED);
    host.SetMethodCallHandler(nullptr);
    // The stop's report, as the Windows program would send it.
    sendState(41);
  }
}

}  // namespace
}  // namespace app
