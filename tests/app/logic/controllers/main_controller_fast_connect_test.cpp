// Fast connect through the connection controller: the Windows program's real tunnel channel over
// the messenger answers "getRealPing" from its worker threads, on virtual time.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <random>

#include "app/core/config/api_environment.h"
#include "app/core/utils/detached_task.h"
#include "app/data/network/api_session.h"
#include "app/data/network/warp/warp_registrar.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/logic/controllers/controller_registration.h"
#include "app/logic/tunnel_bridge/real_ping_probe.h"
#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/controllers_access.h"
#include "tests/support/gate.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class FastConnect : public test::WithTunnelPeer<test::ControllerFixture> {
 protected:
  FastConnect() {
    initControllers(ctx());
    // Each configuration's delay by the server's address; unknown servers fail (10000).
    peer.engines.xray.during_ping = [this] {
      std::lock_guard lock(peer.engines.xray.mutex);
      const std::size_t index = peer.engines.xray.pings.size();
      peer.engines.xray.ping = index < delays.size() ? delays[index] : 10000;
    };
  }
  // Nothing the controller started may answer into a destroyed context.
  ~FastConnect() override {
    test::runUntil([&] {
      settle();
      return !connectedInfo().isFetchingPublicIp() && !connectedInfo().isPingingConnectedServer();
    });
    settle();
  }

  // A dashboard with one Xray group whose servers s0..s(n-1) are all marked for provider "mci".
  void applyDashboard(std::size_t count, std::vector<VpnService> extra = {}) {
    Protocols group;
    group.id = "g1";
    group.icon = "v2ray";
    CountryServices country;
    country.servers.emplace();
    for (std::size_t i = 0; i < count; ++i) {
      VpnService server = xrayServer("s" + std::to_string(i), "h" + std::to_string(i));
      server.testIsps = Json{{"mci", true}};
      country.servers->push_back(server);
    }
    for (auto& server : extra) country.servers->push_back(server);
    group.countries = std::vector<CountryServices>{country};
    LoginRp dashboard;
    dashboard.data.emplace();
    dashboard.data->services = std::vector<Protocols>{group};
    arrange(ctx()).dashboard() = dashboard;
    arrange(ctx()).isDashboardLoaded() = true;
    arrange(ctx()).selectedProtocol() = group;
  }
  static ISP mci() {
    ISP isp;
    isp.iconCode = "mci";
    isp.langs = Json{{"en", "MCI"}};
    return isp;
  }
  std::size_t measured() {
    std::lock_guard lock(peer.engines.xray.mutex);
    return peer.engines.xray.pings.size();
  }
  // Runs until `count` measurements were answered and applied.
  void runMeasurements(std::size_t count) {
    advance(1s);
    ASSERT_TRUE(test::runUntil([&] {
      settle();
      return measured() >= count && (fastConnector().pingedCount() >= count ||
                                     fastConnector().fastConnectCandidates().empty());
    }));
    settle();
  }

  std::vector<int32_t> delays;
};

TEST_F(FastConnect, FourteenMarkedMeasuresTheFirstTen) {
  applyDashboard(14);
  delays.assign(14, 10000);
  fastConnector().prepareForCheckingConnection(mci());
  EXPECT_EQ(ui.routes.back(), "/FAST_CONNECT2_ROUTE");
  ASSERT_EQ(fastConnector().fastConnectCandidates().size(), 10u);
  EXPECT_EQ(fastConnector().fastConnectCandidates().back().id, "s9");
  advance(1s);
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return fastConnector().pingProgress() >= 1.0 || measured() >= 10;
  }));
  settle();
  EXPECT_EQ(measured(), 10u);
  // Every one failed: home, and the no-fast-connection toast.
  EXPECT_EQ(ui.routes, std::vector<std::string>{"/HOME_ROUTE"});
  EXPECT_EQ(ui.events.back(), "error:t:noFastConnectionFound");
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
}

TEST_F(FastConnect, FastestWinsAndFailuresAreDropped) {
  applyDashboard(4);
  delays = {120, 10000, 120, 90};
  fastConnector().prepareForCheckingConnection(mci());
  advance(1s);
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return connection().vpnStatus() == ReqStatus::SUCCESS;
  }));
  EXPECT_EQ(selection().selectedVpnService()->id, "s3");
  // The winner left the list; the rest in delay order, equal delays in candidate order.
  std::vector<std::string> rest;
  for (const auto& c : fastConnector().fastConnectCandidates()) rest.push_back(c.id.value_or(""));
  EXPECT_EQ(rest, (std::vector<std::string>{"s0", "s2"}));
  EXPECT_EQ(store().getIsCurrentConfigFastest(), "1");
  EXPECT_EQ(fastConnector().pingProgress(), 1.0);
}

TEST_F(FastConnect, CancelStopsAtOnce) {
  applyDashboard(4);
  delays = {120, 120, 120, 120};
  fastConnector().prepareForCheckingConnection(mci());
  fastConnector().cancelFastConnect();
  EXPECT_TRUE(fastConnector().fastConnectCandidates().empty());
  EXPECT_EQ(fastConnector().pingProgress(), 0);
  ui.events.clear();
  advance(5s);
  EXPECT_EQ(measured(), 0u);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(FastConnect, InternalFailureCountsAsFailedAndTheRunGoesOn) {
  // s1's configuration cannot be built: the probe reports nothing for it.
  VpnService broken = xrayServer("bad", "hb");
  broken.testIsps = Json{{"mci", true}};
  broken.config.coreConfig.reset();
  broken.authorizationString.reset();
  applyDashboard(1, {broken});
  delays = {200};
  fastConnector().prepareForCheckingConnection(mci());
  advance(1s);
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return connection().vpnStatus() == ReqStatus::SUCCESS;
  }));
  EXPECT_EQ(selection().selectedVpnService()->id, "s0");
  EXPECT_EQ(fastConnector().pingedCount(), 2);
}

TEST_F(FastConnect, AMeasurementWhoseWarpRegistrationFailsCountsAsFailed) {
  // The loopback test backend answers the WARP registration without the server's key.
  testing::TestBackend backend;
  ASSERT_NE(backend.start(), 0);
  ctx().put(std::make_unique<TrustedAuthorities>(
      TrustedAuthorities{{{backend.authority().caCertificate()}}}));
  ctx().get<ApiEnvironment>().warpApi = backend.origin();
  backend.answer(testing::TestBackend::kWarpRegistrationPath,
                 testing::CannedAnswer::json(200, R"({"config":{"peers":[]}})"));
  const char* outbounds =
      R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"w.example","port":443,"users":[{"id":"$private_key"}]}]}}])";
  VpnService warp = v2rayServer(outbounds);
  // The probe reads a server as the dashboard gives it: its configuration from here.
  warp.authorizationString = json::parse(outbounds);
  warp.id = "warp";
  warp.address = "w.example";
  warp.testIsps = Json{{"mci", true}};
  VpnService plain = xrayServer("s1", "h1");
  plain.testIsps = Json{{"mci", true}};
  applyDashboard(0, {warp, plain});
  delays = {150};
  fastConnector().prepareForCheckingConnection(mci());
  advance(1s);

  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return connection().vpnStatus() == ReqStatus::SUCCESS;
  }));
  EXPECT_EQ(backend.requestsTo(testing::TestBackend::kWarpRegistrationPath).size(), 1u);
  EXPECT_EQ(selection().selectedVpnService()->id, "s1");
  EXPECT_EQ(fastConnector().pingedCount(), 2);
}

// A measurement waiting for its WARP registration: the search's first, or a country's in the
// server list; and how it ends meanwhile: the user's cancel, the stop and forget a sign-in or
// sign-out asks for, the device-limit answer.
struct EndedMeasurement {
  enum class Kind { search, country } kind;
  enum class End { cancel, stopAndForget, deviceLimit } end;
  const char* name;
};

class FastConnectEnded : public FastConnect,
                         public ::testing::WithParamInterface<EndedMeasurement> {
 protected:
  void end() {
    switch (GetParam().end) {
      case EndedMeasurement::End::cancel:
        fastConnector().cancelFastConnect();
        break;
      case EndedMeasurement::End::stopAndForget:
        connection().cancelPending();
        break;
      case EndedMeasurement::End::deviceLimit:
        account().goForceToRestrictDevice(OverflowDevices{});
        break;
    }
  }
  // Its measurements as they run, held here until they end.
  QCoro::Task<> measure(VpnService warp) {
    if (GetParam().kind == EndedMeasurement::Kind::country) {
      CountryServices country;
      country.servers = std::vector<VpnService>{warp};
      return fastConnector().pingCountry(country);
    }
    VpnService plain = xrayServer("s1", "h1");
    plain.testIsps = Json{{"mci", true}};
    applyDashboard(0, {warp, plain});
    fastConnector().prepareForCheckingConnection(mci());
    return fastConnector().getRealPing();
  }
};

// It ends while the registration is on its way: the answer stores no identity, no delay test is
// sent after it, and nothing is connected.
TEST_P(FastConnectEnded, AMeasurementWaitingForItsWarpRegistrationSendsNothingAfter) {
  testing::TestBackend backend;
  ASSERT_NE(backend.start(), 0);
  ctx().put(std::make_unique<TrustedAuthorities>(
      TrustedAuthorities{{{backend.authority().caCertificate()}}}));
  ctx().get<ApiEnvironment>().warpApi = backend.origin();
  backend.handle(testing::TestBackend::kWarpRegistrationPath, [this](
                                                                  const testing::LoggedRequest&) {
    end();
    return testing::CannedAnswer::json(200, R"({"config":{"peers":[{"public_key":"cGVlcg=="}]}})");
  });
  const char* outbounds =
      R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"w.example","port":443,"users":[{"id":"$private_key"}]}]}}])";
  VpnService warp = v2rayServer(outbounds);
  warp.authorizationString = json::parse(outbounds);
  warp.id = "warp";
  warp.testIsps = Json{{"mci", true}};
  delays = {150, 150};
  bool ended = false;
  auto hold = [](QCoro::Task<> measuring, bool* done) -> QCoro::Task<> {
    co_await std::move(measuring);
    *done = true;
  };
  auto measuring = hold(measure(warp), &ended);
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return ended;
  }));
  advance(15s);
  EXPECT_EQ(backend.requestsTo(testing::TestBackend::kWarpRegistrationPath).size(), 1u);
  EXPECT_EQ(store().getEncrypted(WarpRegistrar::kIdentityKey), "");
  EXPECT_EQ(measured(), 0u);
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> amneziaConnect"), 0);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
}

using Kind = EndedMeasurement::Kind;
using End = EndedMeasurement::End;
INSTANTIATE_TEST_SUITE_P(
    Ends, FastConnectEnded,
    ::testing::Values(EndedMeasurement{Kind::search, End::cancel, "SearchCancelled"},
                      EndedMeasurement{Kind::search, End::stopAndForget, "SearchStopped"},
                      EndedMeasurement{Kind::search, End::deviceLimit, "SearchAtTheDeviceLimit"},
                      EndedMeasurement{Kind::country, End::cancel, "CountryCancelled"}),
    [](const ::testing::TestParamInfo<EndedMeasurement>& info) { return info.param.name; });

TEST_F(FastConnect, NoMarkedServerShowsTheProviderName) {
  applyDashboard(0);
  fastConnector().prepareForCheckingConnection(mci());
  ASSERT_FALSE(ui.events.empty());
  EXPECT_NE(ui.events.back().find("noCompatibleConnectionFound"), std::string::npos);
  advance(2s);
  EXPECT_EQ(measured(), 0u);
}

// Balancer mode through the controller: the connect request the Windows program receives. The
// observatory's addresses are public ones (the core fetches them itself, and the tests'
// connectivity check is a loopback port, which the document refuses); the rest of the first
// case's ping settings are the defaults. The fallback outbound is drawn from a seeded source.
TEST_F(FastConnect, BalancerConnectGoldens) {
  struct Case {
    const char* golden;
    std::size_t candidates;
    PingConfig ping;
    unsigned seed;
  };
  PingConfig addresses;
  addresses.destination = "https://check.example/generate_204";
  addresses.connectivity = "https://check.example/generate_204";
  PingConfig ping = addresses;
  ping.destination = "https://d.example/";
  ping.interval = "1m";
  ping.balancerStrategyType = "random";
  ping.sampling = 5;
  const Case cases[] = {{"balancer_connect_1.json", 1, addresses, 7},
                        {"balancer_connect_3.json", 3, ping, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    std::vector<VpnService> servers;
    for (std::size_t i = 0; i < c.candidates; ++i) {
      VpnService server = xrayServer("b" + std::to_string(i), "b" + std::to_string(i) + ".example");
      server.testIsps = Json{{"mci", true}};
      server.isReadyToApply = false;
      server.authorizationString = json::parse(
          R"([{"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"b)" +
          std::to_string(i) + R"(.example","port":443}]}},{"tag":"direct","protocol":"freedom"}])");
      server.config.coreConfig->customOutbounds = *server.authorizationString;
      servers.push_back(server);
    }
    applyDashboard(0, servers);
    arrange(ctx()).dashboard()->data->metaData =
        std::vector<AppData>{{"speed_check_type", "observatory", {}}};
    arrange(ctx()).dashboard()->data->pingConfig = c.ping;
    auto random = std::make_shared<std::mt19937>(c.seed);
    fastConnector().pickIndex = [random](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(*random);
    };
    const std::size_t before = peer.engines.xray.envelopes.size();
    fastConnector().prepareForCheckingConnection(mci());
    ASSERT_TRUE(test::runUntil([&] {
      settle();
      return connection().vpnStatus() == ReqStatus::SUCCESS;
    }));
    EXPECT_EQ(measured(), 0u);  // the balancer measures by itself
    EXPECT_EQ(store().getIsCurrentConfigFastest(), "1");
    EXPECT_EQ(store().getIsCurrentConfigBalancerFastest(), "1");
    EXPECT_EQ(ui.routes, std::vector<std::string>{"/HOME_ROUTE"});
    ASSERT_EQ(peer.engines.xray.envelopes.size(), before + 1);
    EXPECT_EQ(peer.engines.xray.envelopes.back(), test::golden(c.golden));
    // Back to idle before the next case.
    ASSERT_TRUE(test::runUntil([&] {
      settle();
      return !connectedInfo().isFetchingPublicIp() && !connectedInfo().isPingingConnectedServer();
    }));
    startDetached(connection().toggleVpn());
    ASSERT_TRUE(test::runUntil([&] {
      settle();
      return connection().vpnStatus() == ReqStatus::INITIAL;
    }));
    ui.routes.clear();
  }
}

// The peer holds every measurement until the test opens its gate, and records how many it held
// at once. Shared with its worker threads, which may still be leaving the hook after the test.
struct HeldPings {
  std::atomic<int> inFlight{0}, most{0};
  test_support::Gate gate;

  static std::function<void()> hook(const std::shared_ptr<HeldPings>& held) {
    return [held] {
      const int now = ++held->inFlight;
      int seen = held->most.load();
      while (now > seen && !held->most.compare_exchange_weak(seen, now)) {
      }
      test::postToQt([] {});  // wakes the test's event loop: one more has arrived
      held->gate.Pass();
      --held->inFlight;
    };
  }
};

TEST_F(FastConnect, CountryBatchesOfThreeBoundedAtTwelveSeconds) {
  CountryServices country;
  country.servers.emplace();
  for (int i = 0; i < 5; ++i) country.servers->push_back(xrayServer("c" + std::to_string(i), "h"));
  country.servers->push_back(awgServer());
  const auto ping = [&](int i) { return fastConnector().getServicePing(country.servers->at(i)); };
  auto held = std::make_shared<HeldPings>();
  // Whatever fails, the held workers are let go before the fixture ends.
  struct OpenAtEnd {
    std::shared_ptr<HeldPings> held;
    ~OpenAtEnd() { held->gate.Open(); }
  } openAtEnd{held};
  peer.engines.xray.during_ping = HeldPings::hook(held);
  peer.engines.xray.ping = 70;
  arrange(ctx()).isDashboardLoaded() = true;
  bool done = false;
  auto run = [](FastConnectController& c, CountryServices country, bool& done) -> QCoro::Task<> {
    auto task = c.pingCountry(std::move(country));
    co_await std::move(task);
    done = true;
  };
  startDetached(run(fastConnector(), country, done));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ping(i), 0) << i;
  }
  EXPECT_EQ(fastConnector().getServicePing(awgServer()), -2);

  // The first batch is three, and nothing else starts while they are held.
  ASSERT_TRUE(test::runUntil([&] {
    drain();
    return held->gate.arrived() >= 3;
  }));
  for (int i = 0; i < 20; ++i) drain();
  EXPECT_EQ(held->gate.arrived(), 3);
  time->advance(12s - 1ms);
  drain();
  EXPECT_EQ(ping(0), 0);
  // At the bound the first batch shows as failed and the second is due, but its measurements
  // wait for the held three to end.
  time->advance(1ms);
  for (int i = 0; i < 20; ++i) drain();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ping(i), -1) << i;
  }
  EXPECT_EQ(held->gate.arrived(), 3);
  EXPECT_FALSE(done);
  // The second batch's wait is bounded by 12 s from when it was due.
  time->advance(12s - 1ms);
  drain();
  EXPECT_EQ(ping(3), 0);
  EXPECT_FALSE(done);
  time->advance(1ms);
  drain();
  EXPECT_EQ(ping(3), -1);
  EXPECT_EQ(ping(4), -1);
  EXPECT_TRUE(done);

  // Late answers still overwrite the badges; the waiting two run once slots free.
  held->gate.Open();
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    for (int i = 0; i < 5; ++i)
      if (ping(i) != 70) return false;
    return true;
  }));
  EXPECT_EQ(held->gate.arrived(), 5);
  EXPECT_EQ(held->most.load(), 3);
  EXPECT_EQ(measured(), 5u);
}

TEST_F(FastConnect, CountryAnswersEndTheBatchBeforeTheBound) {
  CountryServices country;
  country.servers.emplace();
  for (int i = 0; i < 7; ++i) country.servers->push_back(xrayServer("c" + std::to_string(i), "h"));
  delays.assign(7, 40);
  arrange(ctx()).isDashboardLoaded() = true;
  bool done = false;
  auto run = [](FastConnectController& c, CountryServices country, bool& done) -> QCoro::Task<> {
    auto task = c.pingCountry(std::move(country));
    co_await std::move(task);
    done = true;
  };
  startDetached(run(fastConnector(), country, done));
  // No virtual time passes: every batch ends with its answers.
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return done;
  }));
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(fastConnector().getServicePing(country.servers->at(i)), 40) << i;
  EXPECT_EQ(measured(), 7u);
  // The answered ones' bounds were withdrawn: nothing turns them into failures later.
  advance(30s);
  EXPECT_EQ(fastConnector().getServicePing(country.servers->at(0)), 40);
}

TEST_F(FastConnect, ASignOutDuringTheSearchEndsItWithoutAWord) {
  applyDashboard(3);
  delays = {300, 200, 100};
  test_support::Gate measuring;
  peer.engines.xray.during_ping = [&] { measuring.Pass(); };
  fastConnector().prepareForCheckingConnection(mci());
  ui.events.clear();
  ui.routes.clear();
  time->advance(1s);
  drain();
  ASSERT_TRUE(measuring.WaitForArrivals(1));
  // Signed out while the first measurement is on its way: the candidates are gone.
  resetControllers(ctx());
  measuring.Open();
  settle();
  advance(5s);
  EXPECT_EQ(measured(), 1u);
  EXPECT_TRUE(ui.routes.empty());
  EXPECT_TRUE(ui.events.empty());
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> amneziaConnect"), 0);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
}

TEST_F(FastConnect, ASearchWithoutADashboardEndsAsOneThatFoundNothing) {
  applyDashboard(2);
  fastConnector().prepareForCheckingConnection(mci());
  arrange(ctx()).isDashboardLoaded() = false;
  ui.events.clear();
  advance(1s);
  EXPECT_EQ(measured(), 0u);
  EXPECT_EQ(ui.routes.back(), "/HOME_ROUTE");
  EXPECT_NE(std::find(ui.events.begin(), ui.events.end(), "error:t:noFastConnectionFound"),
            ui.events.end());
}

TEST_F(FastConnect, ACancelOutlivesACountryMeasuredMeanwhile) {
  applyDashboard(3);
  delays = {300, 200, 100};
  test_support::Gate measuring;
  peer.engines.xray.during_ping = [&] { measuring.Pass(); };
  fastConnector().prepareForCheckingConnection(mci());
  time->advance(1s);
  drain();
  ASSERT_TRUE(measuring.WaitForArrivals(1));
  ui.events.clear();
  fastConnector().cancelFastConnect();
  // The server list measures a country, which clears the flag but not the cancel.
  CountryServices country;
  country.servers = std::vector<VpnService>{xrayServer("c1", "c1.example")};
  startDetached(fastConnector().pingCountry(country));
  measuring.Open();
  settle();
  advance(15s);
  // The cancelled search says nothing more and goes nowhere.
  EXPECT_TRUE(ui.events.empty());
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> amneziaConnect"), 0);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
}

// The device-limit answer while a search measures: the search ends there, connects nothing and
// leaves the limit screen showing.
TEST_F(FastConnect, TheDeviceLimitEndsASearchUnderWay) {
  applyDashboard(3);
  delays = {300, 200, 100};
  test_support::Gate measuring;
  peer.engines.xray.during_ping = [&] { measuring.Pass(); };
  fastConnector().prepareForCheckingConnection(mci());
  time->advance(1s);
  drain();
  ASSERT_TRUE(measuring.WaitForArrivals(1));
  account().goForceToRestrictDevice(OverflowDevices{});
  ASSERT_EQ(ui.routes.back(), "/RESTRICT_DEVICES_SCREEN");
  measuring.Open();
  settle();
  advance(15s);
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> amneziaConnect"), 0);
  EXPECT_EQ(ui.routes.back(), "/RESTRICT_DEVICES_SCREEN");
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
}

// A search started while connected stops the tunnel first: the delays are measured outside it.
TEST_F(FastConnect, ASearchStartedWhileConnectedStopsTheTunnel) {
  applyDashboard(2);
  selection().setVpnService(xrayServer("de-1", "de1.example"));
  startDetached(connection().toggleVpn());
  settle();
  ASSERT_EQ(connection().vpnStatus(), ReqStatus::SUCCESS);
  fastConnector().prepareForCheckingConnection(mci());
  settle();
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> stopVpnTunnel"), 1);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(peer.engines.xray.stops, 1);
}

}  // namespace
}  // namespace app
