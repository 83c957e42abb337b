
/*
 * Drives the connection, selection, account, emergency and connected-info controllers together
 * over a host channel, loopback HTTP servers and a clock that the test moves. A test arranges
 * state, taps the toggle or feeds in a connection code, drains the pending work, then compares the
 * status, the method names the host received, the recorded UI events and the stored values. Codes
 * mostly go straight into handleConnectionState; sendState is used where the route to the
 * controller counts or a toggle waits for the code. Work handed to the Worker or the network is
 * awaited with runUntil, as draining alone need not finish it.
 */
#include <gtest/gtest.h>

#include "app/core/utils/country/countries.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/worker.h"
#include "app/data/network/api_ports.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/logic/controllers/controller_registration.h"
#include "app/logic/services/connected_time.h"
#include "app/logic/tunnel_bridge/v2ray_templates.h"
#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/support/controllers_access.h"
#include "tests/support/network_threads.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// The Windows program's side answers every call with success and records the methods.
class MainControllerTest : public test::ControllerFixture {
 protected:
  MainControllerTest() : host(bridge.host(), conf::kChannelName) {
    host.SetMethodCallHandler(
        [this](const messaging::MethodCall& call, std::unique_ptr<messaging::MethodResult> result) {
          // Traffic queries are answered but not recorded, so tests can compare the whole list of
          // methods exactly, however many queries a connected state makes.
          if (call.method != "getTunTraffic") methods.push_back(call.method);
          result->Success();
        });
  }
  ~MainControllerTest() override {
    // Pending work runs out while the handler can still answer it. The handler holds `this`, so it
    // is removed before `methods` and `host` are destroyed.
    drain();
    host.SetMethodCallHandler(nullptr);
  }

  // Presses the connect button and runs what follows until nothing more is ready. The toggle may
  // still be waiting for a code from the host when this returns, as it does when one tunnel must
  // stop before the next starts.
  void tap(ToggleVpnArgs args = {}) {
    startDetached(connection().toggleVpn(std::move(args)));
    drain();
  }

  // Status as after a connect to the selected Xray server.
  void connected() {
    selection().setVpnService(xrayServer("de-1", "de1.example"));
    // No toggle has run here, so the tunnel's protocol is set by hand before the 31 is handled.
    // Since the status was not LOADING beforehand, a later failure does not count as a failed
    // connect of the user's.
    arrange(ctx()).activeProtocol() = ProtocolType::v2ray_protocol;
    connection().handleConnectionState(31);
  }

  // From here on the Windows program's side keeps each connect's envelope in `envelopes`.
  void recordEnvelopes(std::vector<std::string>* envelopes) {
    // This replaces the fixture's handler, so `methods` records nothing from here on. The handler
    // keeps the bare pointer, so the vector must live as long as connects can still arrive.
    host.SetMethodCallHandler([envelopes](const messaging::MethodCall& call,
                                          std::unique_ptr<messaging::MethodResult> result) {
      if (call.method == "amneziaConnect")
        envelopes->push_back(
            *std::get<messaging::EncodableList>(call.arguments)[0].As<std::string>());
      result->Success();
    });
  }

  messaging::MethodChannel host;
  std::vector<std::string> methods;
};

// A code is accepted as the first one a new controller sees, with no connect before it. The last
// row is the exception to storing the code: 72 leaves the status INITIAL and lastConnectionState
// reads 12, not 72.
TEST_F(MainControllerTest, FirstCodeAfterStartIsHandled) {
  const struct {
    int code;
    ReqStatus status;
    int last;
  } cases[] = {{3, ReqStatus::LOADING, 3},
               {31, ReqStatus::SUCCESS, 31},
               {32, ReqStatus::FAILED, 32},
               {41, ReqStatus::INITIAL, 41},
               {72, ReqStatus::INITIAL, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A new controller for each row, so that no row starts from the last code of the one before.
    ConnectionController fresh(ctx());
    fresh.handleConnectionState(c.code);
    EXPECT_EQ(fresh.vpnStatus(), c.status);
    EXPECT_EQ(fresh.lastConnectionState(), c.last);
    // The Windows program's 41 ends what the code began (the speed monitor of a 31).
    fresh.handleConnectionState(41);
  }
}

// A controller that goes (quit) while its address lookup and delay probe wait for
// answers takes them along: their connections close at once, well before the lookups' own
// time-outs, and no network thread of theirs runs on into the process's exit.
TEST_F(MainControllerTest, AControllerThatGoesEndsItsLookups) {
  ipServer.setAnswer(test::LoopbackHttp::Answer::never());
  probeServer.setAnswer(test::LoopbackHttp::Answer::never());
  // Counted before the controller exists, so that its own threads stand out. The count can be
  // absent, and then the thread check at the end is skipped.
  const auto threadsBefore = test_support::networkAccessThreads();
  {
    // The lookups of a connection that is up, made by a controller that then goes.
    arrange(ctx()).vpnStatus() = ReqStatus::SUCCESS;
    ConnectedInfoController gone(ctx());
    startDetached(gone.fetchPublicIp());
    startDetached(gone.pingConnectedServer());
    // Both must be waiting on the network before the scope ends. The address lookup has three
    // requests open at once, while the probe sends its requests one after another, so a silent
    // server sees just the first of them.
    ASSERT_TRUE(
        test::runUntil([&] { return ipServer.requests() == 3 && probeServer.requests() == 1; }));
  }
  EXPECT_TRUE(test::runUntil(
      [&] { return ipServer.abandoned() == 3 && probeServer.abandoned() == 1; }, 2s));
  if (threadsBefore) {
    EXPECT_TRUE(test_support::networkAccessThreadsDropTo(*threadsBefore));
  }
}

// A connect that comes up keeps the selection it ran to (chosen without being stored, as fast
// connect's winner is) for a signed-in user; signed out, nothing is stored.
TEST_F(MainControllerTest, AConnectionThatComesUpStoresASignedInUsersSelection) {
  for (const bool signedIn : {true, false}) {
    SCOPED_TRACE(signedIn);
    // Clears the token and selection left by the signed-in pass, so the second pass starts signed
    // out with nothing stored.
    store().clearCache(false);
    if (signedIn) store().setEncryptedToken("stored-token");
    // Written straight into the state, past the selection controller; the assert below confirms
    // that the store is still empty, so whatever is found later was put there by the 31.
    arrange(ctx()).selectedVpnService() = xrayServer("de-1", "de1.example");
    ASSERT_FALSE(getSelectedVpnService(ctx()));
    connection().handleConnectionState(31);
    const auto stored = getSelectedVpnService(ctx());
    EXPECT_EQ(stored ? stored->id : std::nullopt,
              signedIn ? std::optional<std::string>("de-1") : std::nullopt);
    // Ends this connection, so the next pass's 31 is again a connection coming up and not a
    // repeated report.
    connection().handleConnectionState(41);
  }
}

// The connection that comes up answers the failed connect before it: the failure's toast is
// closed; the failure itself closes nothing.
TEST_F(MainControllerTest, AConnectionThatComesUpClosesTheFailuresToast) {
  selection().setVpnService(xrayServer("de-1", "de1.example"));
  tap();
  connection().handleConnectionState(32);
  EXPECT_EQ(ui.errorDismissals, 0);
  // Back to idle, so that the next tap starts a new connect. Only the 31 that ends this second
  // connect raises the dismissal count from 0 to 1.
  connection().handleConnectionState(41);
  tap();
  connection().handleConnectionState(31);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::SUCCESS);
  EXPECT_EQ(ui.errorDismissals, 1);
  // A repeated report of the same connection closes nothing more.
  connection().handleConnectionState(31);
  EXPECT_EQ(ui.errorDismissals, 1);
}

// Follows one connect through LOADING, FAILED and INITIAL. The toast belongs to the 32 that
// arrives during LOADING; the 41 after it resets the status but adds no second event, so the count
// stays at 1.
TEST_F(MainControllerTest, FailedCodeOfAConnectSaysSoAndALater41Idles) {
  selection().setVpnService(xrayServer("de-1", "de1.example"));
  tap();
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::LOADING);
  connection().handleConnectionState(32);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::FAILED);
  EXPECT_EQ(connection().lastConnectionState(), 32);
  EXPECT_EQ(ui.events, std::vector<std::string>{"error:t:connectionFailedMessage"});
  connection().handleConnectionState(41);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(ui.events.size(), 1u);
}

// A connect whose tunnel never created its adapter says so; the plain failed code the program
// may send after it changes nothing more.
TEST_F(MainControllerTest, AnAdapterNeverCreatedSaysSo) {
  selection().setVpnService(xrayServer("de-1", "de1.example"));
  tap();
  connection().handleConnectionState(33);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::FAILED);
  EXPECT_EQ(ui.events, std::vector<std::string>{"error:t:tunnelAdapterNotCreated"});
  // The status is already FAILED and no longer LOADING when this code arrives, so the user sees
  // one toast for one failed connect, the more exact one.
  connection().handleConnectionState(32);
  EXPECT_EQ(ui.events.size(), 1u);
  connection().handleConnectionState(41);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  // While the tunnel was up it was no connect of the user's: no toast.
  connected();
  connection().handleConnectionState(33);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::FAILED);
  EXPECT_EQ(ui.events.size(), 1u);
}

// A tunnel that was up and then fails was no connect of the user's: no toast.
TEST_F(MainControllerTest, FailedCodeWhileConnectedShowsNoToast) {
  connected();
  connection().handleConnectionState(32);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::FAILED);
  EXPECT_TRUE(ui.events.empty());
}

// Without a selection the toggle ends before it changes the status or calls the host, so there is
// no LOADING state left for a later code to clear up.
TEST_F(MainControllerTest, NoSelectedServerDoesNothing) {
  tap();
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_TRUE(methods.empty());
}

TEST_F(MainControllerTest, FastConnectRedirect) {
  // `fastest` and `balancer` are the stored marks, `fastConnectCalls` the argument of each
  // expected fast connect call. A balancer mark of "1" hands over even on the first time. With
  // only the fastest mark, the toggle opens the fast connect screen unless it is the first time or
  // a custom server is given; both of those connect directly, as does a selection with no marks.
  const struct {
    const char* name;
    const char* fastest;
    const char* balancer;
    bool firstTime;
    bool custom;
    std::vector<std::string> events;
    std::vector<bool> fastConnectCalls;
    ReqStatus status;
  } cases[] = {
      {"StoredFastestOpensFastConnect",
       "1",
       "0",
       false,
       false,
       {"toNamed:/FAST_CONNECT_ROUTE"},
       {},
       ReqStatus::INITIAL},
      {"FirstTimeConnects", "1", "0", true, false, {}, {}, ReqStatus::LOADING},
      {"BalancerHandsOver", "1", "1", false, false, {}, {false}, ReqStatus::INITIAL},
      {"BalancerEvenTheFirstTime", "0", "1", true, false, {}, {false}, ReqStatus::INITIAL},
      {"CustomServerConnects", "1", "0", false, true, {}, {}, ReqStatus::LOADING},
      {"NoMarksConnect", "0", "0", false, false, {}, {}, ReqStatus::LOADING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The connect of the case before comes up and goes, as the Windows program reports it (up,
    // the fastest server's connection is remade for the selected one, whose stop is answered).
    connection().handleConnectionState(31);
    // Lets the work begun by the 31 run before the 41 arrives; otherwise the two codes would be
    // handled back to back and the earlier connect could reach into this case.
    drain();
    connection().handleConnectionState(41);
    selection().setVpnService(xrayServer("de-1", "de1.example"));
    // The marks are written after the selection, so the tap finds this case's values in the store
    // whatever selecting a server does to them.
    store().set("isCurrentConfigFastestKey", c.fastest);
    store().set("isCurrentConfigFastestBalancerKey", c.balancer);
    // Cleared only after the codes above have been handled, so the comparison sees what this tap
    // caused and nothing from winding up the previous case.
    ui.events.clear();
    fastConnect->calls.clear();
    ToggleVpnArgs args;
    args.isFastServerFirstTime = c.firstTime;
    if (c.custom) args.customService = xrayServer("nl-1", "nl1.example");
    tap(args);
    EXPECT_EQ(ui.events, c.events);
    EXPECT_EQ(fastConnect->calls, c.fastConnectCalls);
    EXPECT_EQ(connection().vpnStatus(), c.status);
    // Otherwise the next case would find the protocol of this case's tunnel still set as the
    // active one.
    arrange(ctx()).activeProtocol().reset();
  }
}

TEST_F(MainControllerTest, LeavingTheEmergencyConfigurationConnectsTheNormalServer) {
  // The emergency configuration is connected (its codes made the tunnel an Xray one).
  selection().setVpnService(xrayServer("de-1", "de1.example"));
  // This mark is what makes the tap below mean "leave the emergency server". With a plain
  // connected tunnel the same tap would just stop it.
  ctx().get<ProcessValues>().setIsConnectedToForceVpn(true);
  connection().handleConnectionState(31);
  tap();
  // Both marks change during the tap, before the old tunnel has reported its stop, and the status
  // is already LOADING for the normal server.
  EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedToForceVpn());
  EXPECT_TRUE(ctx().get<ProcessValues>().isConnectedNormalVpn());
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::LOADING);
  // The emergency tunnel is stopped first; the normal server's connect follows its 41.
  EXPECT_EQ(methods, std::vector<std::string>{"stopVpnTunnel"});
  // The toggle is suspended at this point with only the stop sent. The 41 is what lets it go on to
  // the labels and the connect, so two tunnels are not asked for at once.
  sendState(41);
  drain();
  EXPECT_EQ(methods,
            (std::vector<std::string>{"stopVpnTunnel", "setNotificationLabels", "amneziaConnect"}));
}

// The label is looked for in a fixed order: the server's name in the app's language, the server's
// English name, the country record's name in that language, the record's English name, then
// "Other" for an unknown code. An empty name is passed over, as in the row with "fa" set to "",
// which gives "Germany (en)".
TEST_F(MainControllerTest, CountryLabel) {
  const Country& germany = ctx().get<Countries>().byAlpha3Code("DEU");
  // Taken from the country table itself, so the expected text follows the table if its wording
  // changes.
  const std::string germanyFa = germany.translations->at("fa");
  const struct {
    const char* name;
    const char* language;
    std::optional<Json> serverTranslations;
    const char* code;
    std::string label;
  } cases[] = {
      {"ServerTranslation", "fa", Json{{"fa", "آلمان"}, {"en", "Germany"}}, "DEU", "آلمان"},
      {"ServerEnglishFallback", "tr", Json{{"en", "Germany (en)"}}, "DEU", "Germany (en)"},
      {"RecordInEnglish", "en", std::nullopt, "DEU", "Germany"},
      {"RecordTranslation", "fa", std::nullopt, "DEU", germanyFa},
      // The table has no Turkish or Chinese entries: the record's English name, never "".
      {"RecordWithoutTheLanguage", "tr", std::nullopt, "DEU", "Germany"},
      {"RecordWithoutTheLanguageZh", "zh", std::nullopt, "NLD", "Netherlands"},
      {"ServerTranslationsWithoutLanguageOrEnglish", "zh", Json{{"fa", "آلمان"}}, "DEU", "Germany"},
      {"EmptyServerTranslation", "fa", Json{{"fa", ""}, {"en", "Germany (en)"}}, "DEU",
       "Germany (en)"},
      {"UnknownCode", "en", std::nullopt, "QQQ", "Other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store().setLanguage(c.language);
    VpnService server = xrayServer("s", "s.example");
    server.countryNameTranslations = c.serverTranslations;
    server.code = c.code;
    selection().setVpnService(server);
    EXPECT_EQ(selection().getCountryName(), c.label);
  }

  store().setLanguage("fa");
  CountryServices group;
  // When a group is passed in, its own translations decide the label. This one has none yet, so
  // the result is "Other".
  EXPECT_EQ(selection().getCountryName(&group), "Other");
  group.countryNameTranslations = Json{{"fa", "هلند"}, {"en", "Netherlands"}};
  EXPECT_EQ(selection().getCountryName(&group), "هلند");
  store().setLanguage("zh");
  // The group has no Chinese name, so its English one is used, the same fallback as for a server.
  EXPECT_EQ(selection().getCountryName(&group), "Netherlands");
  // An empty name in the language counts as none.
  store().setLanguage("fa");
  group.countryNameTranslations = Json{{"fa", ""}, {"en", "Netherlands"}};
  EXPECT_EQ(selection().getCountryName(&group), "Netherlands");
}

// Follows the label out to the host. The language is Turkish, the server brings no names and the
// country table has no Turkish entry, so NLD ends as "Netherlands" in the description.
TEST_F(MainControllerTest, LabelReachesTheEnvelopeDescription) {
  store().setLanguage("tr");
  VpnService server = awgServer();  // NLD, no translations of its own
  selection().setVpnService(server);
  std::vector<std::string> envelopes;
  recordEnvelopes(&envelopes);
  tap();
  // Asserted rather than expected, because reading envelopes[0] from an empty vector would be
  // undefined.
  ASSERT_EQ(envelopes.size(), 1u);
  // A search in the raw text, so it relies on the envelope being written without a space after the
  // colon.
  EXPECT_NE(envelopes[0].find(R"("description":"Connected to Netherlands")"), std::string::npos)
      << envelopes[0];
}

// An answer without a token leaves the known one in force; an answer with a token replaces it both
// in memory and in the store. Opening the screen is tied to its not being open yet, so two answers
// give one route.
TEST_F(MainControllerTest, DeviceLimitKeepsTheTokenAndOpensTheScreenOnce) {
  store().setEncryptedToken("stored-token");
  OverflowDevices answer;
  // The last field is true for the first entry, and that entry is left out of the list: two
  // devices go in and only id "2" is offered.
  answer.devices = {Device{"1", "this pc", "windows", {}, true},
                    Device{"2", "phone", "android", {}, false}};
  account().goForceToRestrictDevice(answer);
  EXPECT_EQ(ctx().get<ProcessValues>().token(), "stored-token");
  EXPECT_EQ(store().getEncryptedToken(), "stored-token");
  ASSERT_TRUE(account().overflowDevices());
  ASSERT_EQ(account().overflowDevices()->devices.size(), 1u);
  EXPECT_EQ(account().overflowDevices()->devices[0].id, "2");
  EXPECT_EQ(ui.routes, (std::vector<std::string>{"/RESTRICT_DEVICES_SCREEN"}));

  // A second answer, with a token, while the screen is open.
  answer.token = "answer-token";
  account().goForceToRestrictDevice(answer);
  EXPECT_EQ(ctx().get<ProcessValues>().token(), "answer-token");
  EXPECT_EQ(store().getEncryptedToken(), "answer-token");
  EXPECT_EQ(ui.routes, (std::vector<std::string>{"/RESTRICT_DEVICES_SCREEN"}));
  // There was no tunnel up, so hitting the limit sends no stop to the host.
  EXPECT_TRUE(methods.empty());
}

// The limit takes down a running tunnel. The status is INITIAL once the work has drained, although
// the test sends no 41: this stop does not wait for the host's code.
TEST_F(MainControllerTest, DeviceLimitWhileConnectedStops) {
  connected();
  account().goForceToRestrictDevice(OverflowDevices{});
  drain();
  EXPECT_EQ(methods, (std::vector<std::string>{"stopVpnTunnel"}));
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
}

TEST_F(MainControllerTest, PortReachesTheController) {
  // The port has to be registered before it can be fetched from the context on the next line.
  registerControllerPorts(ctx());
  auto& port = ctx().get<MainControllerPort>();
  EXPECT_FALSE(port.isVpnConnected());
  int changes = 0;
  // Serves as the context of the connection below. It is declared after `changes`, so it is
  // destroyed first and the lambda cannot run on a counter that is gone.
  QObject receiver;
  // The emergency configuration's arrival reaches the emergency button's controller.
  QObject::connect(&emergency(), &EmergencyConnectController::configArrived, &receiver,
                   [&] { ++changes; });
  port.notifyListeners();
  EXPECT_EQ(changes, 1);
  connected();
  EXPECT_TRUE(port.isVpnConnected());
  // With the tunnel up the port's toggle means stop: one stopVpnTunnel goes out and isVpnConnected
  // turns false.
  port.toggleVpn();
  drain();
  EXPECT_EQ(methods, (std::vector<std::string>{"stopVpnTunnel"}));
  EXPECT_FALSE(port.isVpnConnected());
  port.goForceToRestrictDevice(OverflowDevices{});
  EXPECT_EQ(ui.routes, (std::vector<std::string>{"/RESTRICT_DEVICES_SCREEN"}));
}

Data dashboardWith(std::vector<Protocols> groups) {
  Data data;
  data.services = std::move(groups);
  return data;
}

// Each inner vector becomes one country, so {{a}, {b}} is two countries with one server each and
// {{a, b}} is one country with two.
Protocols group(const std::string& id, std::vector<std::vector<VpnService>> countries) {
  Protocols p;
  p.id = id;
  // Set even when no countries are passed, so that {} gives an empty list and not an absent one.
  p.countries.emplace();
  for (auto& servers : countries) {
    CountryServices country;
    country.servers = std::move(servers);
    p.countries->push_back(std::move(country));
  }
  return p;
}

// Servers are matched by id, not by address. Id "7" stands in g1 as a.example and in g2 as
// b.example; asking for the first selects the second, along with its group g2. The choice is also
// stored and marked as fastest but not as balancer.
TEST_F(MainControllerTest, FastConnectWinnerIsTheLastOccurrence) {
  VpnService a = xrayServer("7", "a.example");
  VpnService b = xrayServer("7", "b.example");
  VpnService other = xrayServer("8", "c.example");
  LoginRp dashboard;
  dashboard.data = dashboardWith({group("g1", {{other, a}}), group("g2", {{b}, {other}})});
  arrange(ctx()).dashboard() = dashboard;
  selection().setSortedVpnService(a);
  ASSERT_TRUE(selection().selectedVpnService());
  EXPECT_EQ(selection().selectedVpnService()->address, "b.example");
  EXPECT_EQ(selection().selectedProtocol()->id, "g2");
  EXPECT_EQ(store().getIsCurrentConfigFastest(), "1");
  EXPECT_EQ(store().getIsCurrentConfigBalancerFastest(), "0");
  EXPECT_EQ(getSelectedVpnService(ctx())->address, "b.example");
}

// The selected group is compared by address, so an equal copy would fail. Sharing the dashboard's
// own group avoids a second copy, but the selection then keeps the whole dashboard alive for as
// long as it holds the group.
TEST_F(MainControllerTest, TheSelectedGroupIsTheAppliedDashboardsOwnNotACopy) {
  const VpnService a = xrayServer("1", "a.example");
  const VpnService b = xrayServer("2", "b.example");
  LoginRp first;
  first.data = dashboardWith({group("g1", {{a}}), group("g2", {{b}})});
  arrange(ctx()).dashboard() = first;
  // Looks the list up anew at each call, because the dashboard is replaced halfway and a pointer
  // kept from before would refer to the old one.
  const auto groups = [this] { return &*account().loginRp()->data->services; };
  selection().restoreSelection();
  EXPECT_EQ(selection().selectedProtocol(), &groups()->at(0));
  selection().setSortedVpnService(b);
  EXPECT_EQ(selection().selectedProtocol(), &groups()->at(1));
  // The shared_ptr points at the group but shares ownership of the whole dashboard, so the group
  // cannot be freed while it is selected.
  selection().setProtocol(
      std::shared_ptr<const Protocols>(account().loginRp().share(), &groups()->at(0)));
  EXPECT_EQ(selection().selectedProtocol(), &groups()->at(0));
  // A new dashboard: the refresh selects its group, and the earlier dashboard is freed.
  const std::weak_ptr<const LoginRp> earlier = account().loginRp().share();
  // Equal content at a new address. Server "1" became the selection through setProtocol above, so
  // the refresh finds it again in the new dashboard's first group.
  arrange(ctx()).dashboard() = LoginRp(first);
  ASSERT_TRUE(selection().refreshSelectedServer(false));
  EXPECT_EQ(selection().selectedProtocol(), &groups()->at(0));
  EXPECT_EQ(selection().selectedVpnService()->id, "1");
  EXPECT_TRUE(test::runUntil([&] { return earlier.expired(); }));
  // A group that is not the dashboard's is shared as it is handed over.
  const auto own = std::make_shared<const Protocols>(group("g3", {{b}}));
  selection().setProtocol(own);
  EXPECT_EQ(selection().selectedProtocol(), own.get());
}

// Choosing a group also chooses and stores the first server of its first country. A group without
// servers still becomes the selected group, but the server chosen before stays.
TEST_F(MainControllerTest, ProtocolSelectsItsFirstServer) {
  selection().setProtocol(std::make_shared<const Protocols>(
      group("g1", {{xrayServer("1", "one.example"), xrayServer("2", "x")}})));
  EXPECT_EQ(selection().selectedVpnService()->id, "1");
  // The group is written out on the Worker.
  ASSERT_TRUE(test::runUntil([&] { return ctx().get<Worker>().idle(); }));
  EXPECT_EQ(getSelectedProtocol(ctx())->id, "g1");
  EXPECT_EQ(getSelectedVpnService(ctx())->id, "1");

  // One country that has no servers, so there is no first server to move to and id "1" remains.
  selection().setProtocol(std::make_shared<const Protocols>(group("g2", {{}})));
  EXPECT_EQ(selection().selectedProtocol()->id, "g2");
  EXPECT_EQ(selection().selectedVpnService()->id, "1");
}

// The selected server is there as soon as initControllers returns, while the group and the
// dashboard follow from the worker. Code that runs right after the start must therefore cope with
// a selection that has no dashboard behind it yet.
TEST_F(MainControllerTest, InitRestoresTheSelectionAndAppliesTheCachedDashboard) {
  setSelectedVpnService(ctx(), xrayServer("de-1", "de1.example"));
  setSelectedProtocol(ctx(), group("g1", {}));
  LoginRp cached;
  cached.data = dashboardWith({group("g1", {{xrayServer("de-1", "de1.example")}})});
  setDashboard(ctx(), cached);
  // A start time left over from an earlier run. No tunnel is up at this start, so it is cleared
  // below and cannot feed a wrong connected time.
  store().setVpnStartTime("2026-01-15T12:00:00.000+00:00");

  initControllers(ctx());
  EXPECT_EQ(selection().selectedVpnService()->id, "de-1");
  // The stored group and the cached dashboard are read on the worker.
  EXPECT_TRUE(selection().readingStoredGroup());
  EXPECT_TRUE(account().readingCachedDashboard());
  EXPECT_FALSE(account().loginRp());
  ASSERT_TRUE(test::runUntil([&] { return !account().readingCachedDashboard(); }));
  ASSERT_TRUE(account().loginRp());
  ASSERT_TRUE(selection().selectedProtocol());
  EXPECT_EQ(selection().selectedProtocol()->id, "g1");
  // Applied as the account's own, with no route and no refresh of the servers.
  EXPECT_TRUE(account().isDashboardLoaded());
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::SUCCESS);
  EXPECT_TRUE(ui.routes.empty());
  EXPECT_EQ(store().getVpnStartTime(), "");

  // The states now reach the controller.
  sendState(31);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::SUCCESS);
}

// The dashboard read from the store at start is applied without being written out again (its
// text made, encrypted and compared with what the store holds); a dashboard that comes later is.
TEST_F(MainControllerTest, TheCachedDashboardIsNotPreparedForTheStoreAgain) {
  LoginRp cached;
  cached.data = dashboardWith({group("g1", {{xrayServer("de-1", "de1.example")}})});
  setDashboard(ctx(), cached);
  // Read after the test's own setDashboard, so that this first write is not counted against the
  // controllers.
  const std::uint64_t changes = store().dashboardChanges();

  initControllers(ctx());
  auto& worker = ctx().get<Worker>();
  // Both conditions are needed: a write queued when the cached dashboard is applied would still be
  // pending once reading has ended, and the comparison below would miss it.
  ASSERT_TRUE(test::runUntil([&] { return !account().readingCachedDashboard() && worker.idle(); }));
  ASSERT_TRUE(account().isDashboardLoaded());
  EXPECT_EQ(store().dashboardChanges(), changes);

  LoginRp fresh;
  fresh.data = dashboardWith({group("g2", {{xrayServer("nl-1", "nl1.example")}})});
  account().handleDashboardStates(false, false, false, false, std::move(fresh));
  ASSERT_TRUE(test::runUntil([&] { return worker.idle(); }));
  EXPECT_EQ(store().dashboardChanges(), changes + 1);
}

// One lookup makes three requests. The count goes from 0 while idle to 3 on connecting and 6 after
// the resume, and stays at 6 once onClose has been called.
TEST_F(MainControllerTest, ResumingLooksUpTheAddressOnlyWhileConnected) {
  initControllers(ctx());
  ctx().get<AppLifecycle>().announce(AppLifecycleState::resumed);
  drain();
  EXPECT_EQ(ipServer.requests(), 0);
  connected();
  ASSERT_TRUE(test::runUntil([&] { return connectedInfo().publicIp().has_value(); }));
  // Emptied so that the wait below can only be met by the lookup that the resume starts, not by
  // the address found on connecting.
  arrange(ctx()).publicIp().reset();
  ctx().get<AppLifecycle>().announce(AppLifecycleState::resumed);
  ASSERT_TRUE(test::runUntil([&] { return connectedInfo().publicIp().has_value(); }));
  EXPECT_EQ(ipServer.requests(), 6);
  connection().onClose();
  arrange(ctx()).publicIp().reset();
  ctx().get<AppLifecycle>().announce(AppLifecycleState::resumed);
  drain();
  EXPECT_EQ(ipServer.requests(), 6);
}

// The 41 arrives while the answer is still 200 ms away. The lookup runs to its end and clears its
// fetching flag, but its address is dropped because the connection is gone.
TEST_F(MainControllerTest, AddressArrivingAfterTheDisconnectIsNotShown) {
  ipServer.setAnswer(test::LoopbackHttp::Answer::slow("203.0.113.9", 200ms));
  connected();
  ASSERT_TRUE(connectedInfo().isFetchingPublicIp());
  connection().handleConnectionState(41);
  ASSERT_TRUE(test::runUntil([&] { return !connectedInfo().isFetchingPublicIp(); }));
  EXPECT_FALSE(connectedInfo().publicIp());
}

// The time shown is the distance from the stored start to now, so it survives a restart of the
// loop. After one tick 306 seconds become 307, shown as 0:05:07, and 359999 become 360000, shown
// as 100:00:00: hours run on past 99 without turning into days.
TEST_F(MainControllerTest, TickerCountsFromTheStoredStartTime) {
  const struct {
    int secondsAgo;
    const char* shown;
  } cases[] = {{0, "0:00:01"},
               {306, "0:05:07"},
               {3599, "1:00:00"},
               {43240, "12:00:41"},
               {359999, "100:00:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    store().setVpnStartTime(connectionStartText(time->now().addSecs(-c.secondsAgo)));
    arrange(ctx()).isTimerRunning() = true;
    // Each loop is started with an id one above the current one. The zero pending timers at the
    // end show that the loops of the earlier rows did not go on ticking beside the new one.
    connectedInfo().timer(std::nullopt, connectedInfo().timerLoopId() + 1);
    time->advance(1s);
    EXPECT_EQ(connectedInfo().connectedTime(), c.shown);
  }
  // An unreadable start time counts from 0; a cleared flag ends the loop at its next tick.
  store().setVpnStartTime("not a time");
  connectedInfo().timer(std::nullopt, connectedInfo().timerLoopId() + 1);
  time->advance(1s);
  EXPECT_EQ(connectedInfo().connectedTime(), "0:00:01");
  arrange(ctx()).isTimerRunning() = false;
  // The loop reads the flag when it ticks, so clearing it has no effect until this second passes.
  // That tick sets the display back to zero and schedules no other.
  time->advance(1s);
  EXPECT_EQ(connectedInfo().connectedTime(), "0:00:00");
  EXPECT_EQ(time->pendingCount(), 0u);
}

// The running flags guard both calls. Each would make three more requests, so counts of 6 would
// mean that a second run had started beside the first.
TEST_F(MainControllerTest, ASecondLookupOrProbeWhileOneRunsDoesNothing) {
  // The delay keeps the lookup open long enough for the second call to meet it still running.
  ipServer.setAnswer(test::LoopbackHttp::Answer::slow("203.0.113.9", 100ms));
  connected();
  ASSERT_TRUE(connectedInfo().isFetchingPublicIp());
  ASSERT_TRUE(connectedInfo().isPingingConnectedServer());
  startDetached(connectedInfo().fetchPublicIp());
  startDetached(connectedInfo().pingConnectedServer());
  ASSERT_TRUE(test::runUntil([&] {
    return !connectedInfo().isFetchingPublicIp() && !connectedInfo().isPingingConnectedServer();
  }));
  EXPECT_EQ(ipServer.requests(), 3);
  EXPECT_EQ(probeServer.requests(), 3);
  EXPECT_EQ(connectedInfo().publicIp(), "203.0.113.9");
}

TEST_F(MainControllerTest, ProbeUsesTheDashboardsConnectivityAddress) {
  test::LoopbackHttp own(test::LoopbackHttp::Answer::code(204));
  LoginRp dashboard;
  dashboard.data.emplace();
  dashboard.data->pingConfig.emplace();
  dashboard.data->pingConfig->connectivity = own.url("/own").toString().toStdString();
  // Set before connected(), because the 31 starts the probe and the probe takes its address from
  // the dashboard.
  arrange(ctx()).dashboard() = dashboard;
  connected();
  ASSERT_TRUE(test::runUntil([&] { return !connectedInfo().isPingingConnectedServer(); }));
  // At least 1 even for an answer over loopback, so a successful probe does not show as 0.
  EXPECT_GE(connectedInfo().connectedServerPing(), 1);
  EXPECT_EQ(own.requests(), 3);
  EXPECT_EQ(probeServer.requests(), 0);
}

// Lets a detached toggle be checked: `out` stays empty until the toggle has ended. The coroutine
// owns the task, but the optional belongs to the caller and must outlive it.
QCoro::Task<> outcomeInto(QCoro::Task<EmergencyOutcome> task,
                          std::optional<EmergencyOutcome>* out) {
  *out = co_await std::move(task);
}

// The configuration is decoded before the status is looked at: text that is not Base64 does
// nothing, even with a tunnel up. Otherwise LOADING and SUCCESS mean stop, INITIAL and FAILED mean
// connect, and the emergency flag ends as true only where an emergency tunnel is wanted.
TEST_F(MainControllerTest, TheEmergencyToggleSaysWhatItDid) {
  // A bare array of outbounds with no object around it, in Base64; the connect accepts this form
  // as well as a complete configuration.
  const QString outbounds =
      QString::fromLatin1(QByteArray(R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[)"
                                     R"({"address":"em.example","port":443}]}}])")
                              .toBase64());
  const struct {
    const char* name;
    QString forceConfig;
    ReqStatus status;
    EmergencyOutcome outcome;
    std::vector<std::string> methods;
    bool flagBefore, flagAfter;  // the emergency flag
  } cases[] = {
      {"not Base64",
       QStringLiteral("%%%"),
       ReqStatus::SUCCESS,
       EmergencyOutcome::nothing,
       {},
       true,
       true},
      {"idle connects",
       outbounds,
       ReqStatus::INITIAL,
       EmergencyOutcome::connected,
       {"setNotificationLabels", "amneziaConnect"},
       false,
       true},
      {"failed connects",
       outbounds,
       ReqStatus::FAILED,
       EmergencyOutcome::connected,
       {"setNotificationLabels", "amneziaConnect"},
       false,
       true},
      {"connecting stops",
       outbounds,
       ReqStatus::LOADING,
       EmergencyOutcome::stopped,
       {"stopVpnTunnel"},
       true,
       false},
      {"connected stops",
       outbounds,
       ReqStatus::SUCCESS,
       EmergencyOutcome::stopped,
       {"stopVpnTunnel"},
       true,
       false},
      // A failed emergency connect leaves no emergency tunnel marked as made.
      {"no configuration",
       QString(),
       ReqStatus::INITIAL,
       EmergencyOutcome::connectFailed,
       {},
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ctx().get<ApiSession>().forceConfig = c.forceConfig;
    ctx().get<ProcessValues>().setIsConnectedToForceVpn(c.flagBefore);
    arrange(ctx()).vpnStatus() = c.status;
    methods.clear();
    std::optional<EmergencyOutcome> outcome;
    startDetached(outcomeInto(emergency().toggleEmergencyVpn(), &outcome));
    drain();
    // An empty optional is not equal to any outcome, so a toggle that has not finished after the
    // drain fails here too.
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(methods, c.methods);
    EXPECT_EQ(ctx().get<ProcessValues>().isConnectedToForceVpn(), c.flagAfter);
    EXPECT_FALSE(emergency().busy());
  }
}

// The emergency configuration is outside text like a server's: its own inbounds and API never
// reach the core.
TEST_F(MainControllerTest, AnEmergencyConfigurationSendsOnlyItsClientMembers) {
  // A complete configuration with its own inbounds, API and reverse bridge beside the outbounds,
  // so that each of these members has something to lose.
  ctx().get<ApiSession>().forceConfig = QString::fromLatin1(
      QByteArray(
          R"({"inbounds":[{"listen":"0.0.0.0","port":2080,"protocol":"dokodemo-door","settings":{"address":"127.0.0.1"}}],"api":{"tag":"api","services":["HandlerService"]},"reverse":{"bridges":[{"tag":"b","domain":"r.example"}]},"outbounds":[{"protocol":"freedom","tag":"proxy"}],"routing":{"rules":[]}})")
          .toBase64());
  std::vector<std::string> envelopes;
  recordEnvelopes(&envelopes);
  std::optional<EmergencyOutcome> outcome;
  startDetached(outcomeInto(emergency().toggleEmergencyVpn(), &outcome));
  drain();
  ASSERT_EQ(envelopes.size(), 1u);
  // The core's configuration travels as a JSON string inside the envelope's JSON, hence the two
  // parses.
  const Json config =
      json::parse(json::parse(envelopes[0])["xray_config_data"]["config"].get<std::string>());
  // The inbounds are the app's own template, so the listener on port 2080 from the supplied text
  // is replaced, not merged. The outbounds pass through unchanged.
  EXPECT_EQ(config["inbounds"], v2rayInBound());
  EXPECT_FALSE(config.contains("api"));
  EXPECT_FALSE(config.contains("reverse"));
  EXPECT_EQ(json::dump(config["outbounds"]), R"([{"protocol":"freedom","tag":"proxy"}])");
}

TEST_F(MainControllerTest, AnEmergencyToggleWhileOneRunsIsIgnored) {
  ctx().get<ApiSession>().forceConfig =
      QString::fromLatin1(QByteArray(R"([{"protocol":"freedom","tag":"proxy"}])").toBase64());
  std::optional<EmergencyOutcome> first, second, third;
  startDetached(outcomeInto(emergency().toggleEmergencyVpn(), &first));
  EXPECT_TRUE(emergency().busy());
  startDetached(outcomeInto(emergency().toggleEmergencyVpn(), &second));
  // Checked before the drain: a refused toggle ends at once and does not queue up behind the
  // running one.
  EXPECT_EQ(second, EmergencyOutcome::ignored);
  drain();
  EXPECT_EQ(first, EmergencyOutcome::connected);
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "amneziaConnect"), 1);
  // Once it has ended a toggle counts again: the emergency connect is under way, so this press
  // stops it.
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::LOADING);
  startDetached(outcomeInto(emergency().toggleEmergencyVpn(), &third));
  drain();
  EXPECT_EQ(third, EmergencyOutcome::stopped);
  // Still one connect after three presses: the second was dropped and the third became the single
  // stop.
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "amneziaConnect"), 1);
  EXPECT_EQ(std::count(methods.begin(), methods.end(), "stopVpnTunnel"), 1);
}

}  // namespace
}  // namespace app
