// The dashboard and account flows of the connection controller against the loopback HTTPS test
// backend and the Windows program's real tunnel channel, on virtual time.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/config/api_environment.h"
#include "app/core/utils/detached_task.h"
#include "app/data/network/answer_bounds.h"
#include "app/data/network/warp/warp_registrar.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/storage_keys.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "tests/app/data/network/payload_sealing.h"
#include "tests/app/logic/controllers/account_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing::CannedAnswer;

// Base of the tests below. Its wait follows the dashboard status rather than a request count,
// because one attempt may send more than one request.
class AccountFlows : public test::AccountFixture {
 protected:
  // Runs until the dashboard request in flight has ended.
  void settleFetch() {
    // An ASSERT inside a helper ends only the helper: after a failed wait the test itself goes on,
    // with the settle() below skipped. The settle lets the work that follows the status change run
    // before a test looks at events or counts.
    ASSERT_TRUE(test::runUntil([&] { return account().dashboardStatus() != ReqStatus::LOADING; }));
    settle();
  }
};

// Each row makes the dashboard request fail and checks when it is tried again. A plain failure is
// retried three times, 1s apart. A stored cache version or a fetch without navigation stretches
// the pauses to 3s. The device limit is not retried, and neither is a failure while connected with
// a stored protocol, which goes to the home screen instead.
TEST_F(AccountFlows, FetchDataRetrySchedule) {
  struct Case {
    const char* name;
    bool cacheVersion;
    bool navigate;
    bool connectedWithProtocol;
    bool deviceLimit;
    std::vector<std::chrono::milliseconds> retries;  // the pauses before each further attempt
    bool home;
  };
  const Case cases[] = {
      {"plain", false, true, false, false, {1s, 1s, 1s}, false},
      {"cache version 2.4.0", true, true, false, false, {3s, 3s, 3s}, false},
      {"without navigation", false, false, false, false, {3s, 3s, 3s}, false},
      {"device limit", false, true, false, true, {}, false},
      {"connected with a stored protocol", false, true, true, false, {}, true},
  };
  signIn();  // retries are for a signed-in account
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = requests("/dashboard");
    ui.events.clear();
    // The rows share one context and one store. The status and both stored keys are cleared first,
    // so that a cache version or protocol set by an earlier row cannot choose the schedule of this
    // one.
    arrange(ctx()).dashboardStatus() = ReqStatus::INITIAL;
    store().remove(storage_keys::kCacheVersion);
    store().remove(storage_keys::kSelectedProtocol);
    if (c.cacheVersion) store().setCacheVersion();
    arrange(ctx()).vpnStatus() = c.connectedWithProtocol ? ReqStatus::SUCCESS : ReqStatus::INITIAL;
    if (c.connectedWithProtocol) store().set(storage_keys::kSelectedProtocol, "x");
    // The device limit is told by a 403 that carries a device list; the other rows get an ordinary
    // server error.
    backend.answer(api("/dashboard"), c.deviceLimit
                                          ? CannedAnswer::json(403, R"({"devices":[]})")
                                          : CannedAnswer::json(500, R"({"message":"down"})"));

    startDetached(account().fetchData({.navigate = c.navigate}));
    settleFetch();
    // The number of requests in one attempt is measured on the first attempt, not assumed, and
    // later counts are multiples of it. With one request per attempt, the plain row ends at 4: the
    // first attempt and three retries.
    const std::size_t perAttempt = requests("/dashboard") - before;
    ASSERT_GT(perAttempt, 0u);
    std::size_t attempts = 1;
    for (auto pause : c.retries) {
      // Stopping 1ms short of the pause and then adding that last millisecond pins the schedule
      // from both sides. For a 3s pause, nothing may go out at 2999ms and the retry must go out at
      // 3000ms.
      advance(pause - 1ms);
      EXPECT_EQ(requests("/dashboard") - before, attempts * perAttempt) << "early retry";
      advance(1ms);
      // Passing the old count shows only that the retry has sent its first request; settleFetch()
      // then waits for the whole attempt to fail before the next pause is measured.
      ASSERT_TRUE(
          test::runUntil([&] { return requests("/dashboard") - before > attempts * perAttempt; }));
      settleFetch();
      ++attempts;
    }
    // No further attempt, however long one waits.
    advance(10s);
    EXPECT_EQ(requests("/dashboard") - before, attempts * perAttempt);
    EXPECT_EQ(account().dashboardStatus(), ReqStatus::FAILED);
    // Only the last event counts, so going home must be the final thing the failed fetch did.
    const bool wentHome = !ui.events.empty() && ui.events.back() == "offAllNamed:/HOME_ROUTE";
    EXPECT_EQ(wentHome, c.home);
  }
  // The last row left the status at SUCCESS with no tunnel behind it, so it is put back before the
  // fixture is taken down.
  arrange(ctx()).vpnStatus() = ReqStatus::INITIAL;
}

// The store is cleared after the first attempt has failed, while its retry is still waiting. The
// 10s that follow outlast both the 1s and the 3s pause, so a retry that did not notice the
// sign-out would raise the request count.
TEST_F(AccountFlows, ASignOutEndsTheDashboardRetries) {
  signIn();
  backend.answer(api("/dashboard"), CannedAnswer::json(500, R"({"message":"down"})"));
  startDetached(account().fetchData());
  settleFetch();
  const std::size_t attempts = requests("/dashboard");
  ASSERT_GT(attempts, 0u);
  store().clearCache();
  advance(10s);
  settleFetch();  // a retry sent meanwhile would be answered by now
  EXPECT_EQ(requests("/dashboard"), attempts);
}

// The sign-in itself is accepted and the dashboard request after it meets the device limit. The
// sign-in must then end as FAILED with the device screen on top, the loading mask gone and no
// toast about a failed refresh covering that screen.
TEST_F(AccountFlows, ASignInStoppedByTheDeviceLimitSaysNothingOverItsScreen) {
  answerPayload("/login", "demo_dashboard.payload");
  backend.answer(api("/dashboard"),
                 CannedAnswer::json(403, R"({"devices":[{"id":"a","device_name":"PC"}]})"));
  session().setSignInInput("demo", "secret");
  startDetached(session().login());
  ASSERT_TRUE(test::runUntil([&] { return session().loginStatus() == ReqStatus::FAILED; }));
  settle();
  EXPECT_EQ(ui.routes.back(), "/RESTRICT_DEVICES_SCREEN");
  EXPECT_EQ(std::find(ui.events.begin(), ui.events.end(), "error:t:failedRefresh"),
            ui.events.end());
  EXPECT_FALSE(ui.loadingShown);
}

// Follows one dashboard through three fetches of the same text. A fetch compares the digest of the
// answer with the digest kept in the held dashboard. If they match, the held object stays; a local
// change empties the held digest, which forces a full read.
TEST_F(AccountFlows, ARefreshThatBringsTheHeldTextAgainKeepsTheHeldDashboard) {
  signIn();
  answerPayload("/dashboard", "demo_dashboard.payload");
  startDetached(account().fetchData());
  settleFetch();
  // Holding the pointer lets the test compare identity, not content. It also keeps the first
  // object alive, so a new dashboard cannot come to lie at the same address and pass for the old
  // one.
  const std::shared_ptr<const LoginRp> held = account().loginRp().share();
  ASSERT_TRUE(held);
  // Without a digest on the held dashboard there would be nothing to match the next answer
  // against, and the check below would not exercise the comparison.
  ASSERT_EQ(held->answerDigest.size(), 64u);

  // The same text: nothing is read, and the screens keep the very dashboard they show.
  startDetached(account().fetchData({.forceFetch = true}));
  settleFetch();
  EXPECT_EQ(requests("/dashboard"), 2u);
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::SUCCESS);
  EXPECT_EQ(account().loginRp().share(), held);

  // Changed here while the answer was on its way (a device signed out): the held dashboard is no
  // longer that text, so the answer is asked for again and read.
  startDetached(account().fetchData({.forceFetch = true}));
  // The request has already been started, so this change falls between asking and answering.
  // Writing through the held value is what drops the digest, as the next line checks.
  ctx().get<ConnectionValues>().dashboard->token = "changed here";
  EXPECT_TRUE(account().loginRp()->answerDigest.empty());
  // One request came from the first fetch and one from the repeat. The third answer no longer fits
  // the changed dashboard, so a fourth request follows within the same fetch.
  ASSERT_TRUE(test::runUntil([&] { return requests("/dashboard") == 4u; }));
  settleFetch();
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::SUCCESS);
  // A different object with the same digest and the server's token: the local change has been
  // replaced by the text that was read again.
  EXPECT_NE(account().loginRp().share(), held);
  EXPECT_EQ(account().loginRp()->answerDigest, held->answerDigest);
  EXPECT_EQ(account().loginRp()->token, held->token);
}

// A fetch made while another is in flight is dropped unless it is forced. The first pair of calls
// therefore sends one request and the second pair sends two, which gives the 3 counted at the end.
TEST_F(AccountFlows, FetchDataGuardAndForce) {
  signIn();  // a failed request would retry
  answerPayload("/dashboard", "demo_dashboard.payload");
  startDetached(account().fetchData());
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::LOADING);
  startDetached(account().fetchData());
  settleFetch();
  EXPECT_EQ(requests("/dashboard"), 1u);
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::SUCCESS);

  // Both go out; only the newer answer takes the user home again, and the older one ends
  // quietly: no error, no retry.
  startDetached(account().fetchData());
  startDetached(account().fetchData({.forceFetch = true}));
  // One of the two moves home belongs to the first fetch and the other to the forced one. A third
  // would mean that the overtaken answer was applied as well.
  ASSERT_TRUE(test::runUntil([&] {
    return std::count(ui.events.begin(), ui.events.end(), "offAllNamed:/HOME_ROUTE") == 2;
  }));
  // Five seconds outlast the 1s and 3s retry pauses, so a retry started by the older fetch would
  // show in the request count.
  advance(5s);
  settleFetch();
  EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "offAllNamed:/HOME_ROUTE"), 2);
  EXPECT_EQ(std::count_if(ui.events.begin(), ui.events.end(),
                          [](const std::string& e) { return e.rfind("error:", 0) == 0; }),
            0);
  EXPECT_EQ(requests("/dashboard"), 3u);
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::SUCCESS);
  EXPECT_TRUE(account().isDashboardLoaded());
  // Two moves home leave a single route, since offAllNamed replaces the open screens instead of
  // adding one.
  EXPECT_EQ(ui.routes, std::vector<std::string>{"/HOME_ROUTE"});
}

// An explicit is_expired flag decides by itself. When it is missing, an empty service list means
// expired, while a missing list does not. The result must reach both the value in memory and the
// stored one.
TEST_F(AccountFlows, ExpiryTable) {
  struct Case {
    const char* name;
    std::function<void(nlohmann::ordered_json&)> edit;
    bool expired;
  };
  const Case cases[] = {
      {"flag true", [](auto& j) { j["User"]["is_expired"] = true; }, true},
      {"flag false", [](auto& j) { j["User"]["is_expired"] = false; }, false},
      {"flag missing, empty service list",
       [](auto& j) {
         j["User"].erase("is_expired");
         j["Services"] = nlohmann::ordered_json::array();
       },
       true},
      {"flag missing, no service list",
       [](auto& j) {
         j["User"].erase("is_expired");
         j.erase("Services");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both copies start as false in each row. Otherwise the true left by the third row would still
    // be there when the fourth expects false.
    arrange(ctx()).isAccountExpired() = false;
    store().setIsExpire(false);
    account().handleDashboardStates(false, false, false, false, demoDashboard(c.edit));
    EXPECT_EQ(account().isAccountExpired(), c.expired);
    EXPECT_EQ(store().getIsExpire(), c.expired);
  }
}

// The expiry arrives with a dashboard while the tunnel is up. It must stop the tunnel exactly
// once, and a later toggle must send no connect and leave the status at INITIAL.
TEST_F(AccountFlows, ExpiredAccountStopsTheTunnelAndRefusesConnects) {
  connect();
  account().handleDashboardStates(false, false, false, false,
                                  demoDashboard([](auto& j) { j["User"]["is_expired"] = true; }));
  settle();
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  // Taken after the stop, because connect() has already sent a connect of its own; only a further
  // one would count as a failure.
  const int connects = calls("amneziaConnect");
  startDetached(connection().toggleVpn());
  settle();
  EXPECT_EQ(calls("amneziaConnect"), connects);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
}

// With neither a protocol nor a service selected, a server refresh ends as FAILED although the
// dashboard can be read. The stored provider type is dropped, and the cache version is written,
// which is the value that slows the retries to 3s in the retry table.
TEST_F(AccountFlows, FailedServerRefreshDropsTheConnectionCache) {
  arrange(ctx()).selectedProtocol().reset();
  arrange(ctx()).selectedVpnService().reset();
  store().set(storage_keys::kInternetProviderType, "x");
  account().handleDashboardStates(false, false, true, false, demoDashboard());
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::FAILED);
  EXPECT_FALSE(store().get(storage_keys::kInternetProviderType));
  EXPECT_EQ(store().getCacheVersion(), "2.4.0");
}

TEST_F(AccountFlows, ServerRefreshTable) {
  using Edit = std::function<void(nlohmann::ordered_json&)>;
  // An empty function, so this row passes the demo dashboard on with no edit.
  const Edit same;
  // The server keeps its id and only its connection settings differ. This shows that the refresh
  // compares the contents of the selected server and does not stop at finding its id.
  const Edit changed = [](auto& j) {
    j["Services"][0]["countries"][0]["servers"][0]["authorization_string"][0]["tag"] = "other";
  };
  // The only server becomes a copy under the id s2, so s1 is gone and the selection has to move.
  // The copy is taken by value before the assignment, because servers refers to the very array
  // that is being replaced.
  const Edit vanished = [](auto& j) {
    auto& servers = j["Services"][0]["countries"][0]["servers"];
    auto copy = servers[0];
    copy["id"] = "s2";
    servers = nlohmann::ordered_json::array({copy});
  };
  struct Case {
    const char* name;
    Edit edit;
    bool connected, reconnectIfPossible;
    int stops;
    bool pending;
    const char* selected;
  };
  // A changed server stops the tunnel only when it is connected and may reconnect; in the other
  // two changed rows the change is kept as a pending reconnect. A vanished server stops the tunnel
  // even when reconnecting is not allowed, and the selection becomes s2.
  const Case cases[] = {
      {"same server", same, true, true, 0, false, "s1"},
      {"changed, connected, may reconnect", changed, true, true, 1, false, "s1"},
      {"changed, may not reconnect", changed, true, false, 0, true, "s1"},
      {"changed, not connected", changed, false, true, 0, true, "s1"},
      {"vanished while connected", vanished, true, false, 1, false, "s2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The selection as stored by an earlier run, read back from the encrypted setting.
    store().remove(storage_keys::kSelectedProtocol);
    store().remove(storage_keys::kSelectedVpnService);
    arrange(ctx()).pendingReconnect() = false;
    arrange(ctx()).vpnStatus() = ReqStatus::INITIAL;
    // With the stored selection removed, this ordinary dashboard makes the controller select s1
    // afresh, which gives each row the same starting point.
    account().handleDashboardStates(false, false, false, false, demoDashboard());
    ASSERT_TRUE(selection().selectedVpnService());
    // The refresh below then compares against a service that has been through storage. A field
    // lost on the way could make an unchanged server look changed and break the first row.
    setSelectedVpnService(ctx(), *selection().selectedVpnService());
    arrange(ctx()).selectedVpnService() = getSelectedVpnService(ctx());
    // The connection is only arranged in the values, with no tunnel started, so a stop can be seen
    // only as a call on the channel.
    if (c.connected) {
      arrange(ctx()).vpnStatus() = ReqStatus::SUCCESS;
      arrange(ctx()).activeProtocol() = ProtocolType::v2ray_protocol;
    }
    // The call counter runs on through all rows, so each row checks the difference.
    const int stops = calls("stopVpnTunnel");
    // The third argument marks a server refresh, unlike the plain call that set up the row, and
    // the fourth carries the row's permission to reconnect.
    account().handleDashboardStates(false, false, true, c.reconnectIfPossible,
                                    demoDashboard(c.edit));
    settle();
    EXPECT_EQ(calls("stopVpnTunnel") - stops, c.stops);
    EXPECT_EQ(connection().pendingReconnect(), c.pending);
    EXPECT_EQ(selection().selectedVpnService()->id, c.selected);
    EXPECT_EQ(account().dashboardStatus(), ReqStatus::SUCCESS);
    arrange(ctx()).activeProtocol().reset();
    arrange(ctx()).vpnStatus() = ReqStatus::INITIAL;
  }
}

// The first call returns both notices and records their ids. The second finds both ids recorded
// and returns a list that is present but empty, which differs from having no list at all.
TEST_F(AccountFlows, NoticeShownOnce) {
  account().handleDashboardStates(
      false, false, false, false, demoDashboard([](auto& j) {
        // The JSON library turns a braced list of pairs with string keys into an object. Naming
        // array() for the outer level keeps the two notices as elements of a list whatever they
        // contain.
        j["notifications"] = nlohmann::ordered_json::array(
            {{{"id", "n1"}, {"title", "A"}}, {{"id", "n2"}, {"title", "B"}}});
      }));
  const auto shown = account().handleInAppNotification();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->size(), 2u);
  // Written through to the settings file, which the next start reads.
  ASSERT_TRUE(storage.storage().prefs().flush());
  QFile file(storage.paths.preferencesFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The ids are kept joined by a comma, so finding the joined text shows that both were recorded,
  // in order.
  EXPECT_NE(file.readAll().indexOf("n1,n2"), -1);
  const auto again = account().handleInAppNotification();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
  EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "notice:n1"), 1);
}

// --- Sign-in ------------------------------------------------------------------------------

TEST_F(AccountFlows, SignInTable) {
  // A row without an answer must be refused before anything is sent, and the expected request
  // count is derived from that. The events are the complete list in order, so an extra toast or a
  // mask that is never dismissed fails the row.
  struct Case {
    const char* name;
    std::string user, password;
    std::optional<CannedAnswer> answer;
    std::vector<std::string> events;
    ReqStatus status;
  };
  // Missing input leaves the status at INITIAL, and with both fields empty nothing is said at all.
  // 422 and 401 both read as wrong credentials, 500 offers the retry sheet, and the remaining
  // failures, including a 200 with a broken body, show the general server error.
  const Case cases[] = {
      {"both empty", "", "", std::nullopt, {}, ReqStatus::INITIAL},
      {"only the password", "", "p", std::nullopt, {"error:t:emailIsRequired"}, ReqStatus::INITIAL},
      {"only the user", "u", "", std::nullopt, {"error:t:passwordIsRequired"}, ReqStatus::INITIAL},
      {"422",
       "u",
       "p",
       CannedAnswer::json(422, R"({"message":"bad"})"),
       {"loading", "error:t:emailOrPassInvalid", "dismissLoading"},
       ReqStatus::FAILED},
      {"500",
       "u",
       "p",
       CannedAnswer::json(500, R"({"message":"x"})"),
       {"loading", "retrySheet", "dismissLoading"},
       ReqStatus::FAILED},
      // Every other failure says what went wrong too.
      {"401",
       "u",
       "p",
       CannedAnswer::json(401, R"({"message":"no"})"),
       {"loading", "error:t:emailOrPassInvalid", "dismissLoading"},
       ReqStatus::FAILED},
      {"404",
       "u",
       "p",
       CannedAnswer::json(404, R"({"message":"gone"})"),
       {"loading", "error:t:serverError", "dismissLoading"},
       ReqStatus::FAILED},
      {"429",
       "u",
       "p",
       CannedAnswer::json(429, R"({"message":"slow down"})"),
       {"loading", "error:t:serverError", "dismissLoading"},
       ReqStatus::FAILED},
      {"502",
       "u",
       "p",
       CannedAnswer::json(502, "<html>bad gateway</html>"),
       {"loading", "error:t:serverError", "dismissLoading"},
       ReqStatus::FAILED},
      {"200 that cannot be read",
       "u",
       "p",
       CannedAnswer::json(200, "{not json"),
       {"loading", "error:t:serverError", "dismissLoading"},
       ReqStatus::FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = requests("/login");
    ui.events.clear();
    arrange(ctx()).loginStatus() = ReqStatus::INITIAL;
    arrange(ctx()).usernameInput() = c.user;
    arrange(ctx()).passwordInput() = c.password;
    if (c.answer) backend.answer(api("/login"), *c.answer);
    startDetached(session().login());
    // For rows refused before sending, the status is not LOADING and this condition holds at once;
    // for the others it waits for the answer.
    ASSERT_TRUE(test::runUntil([&] { return session().loginStatus() != ReqStatus::LOADING; }));
    settle();
    EXPECT_EQ(ui.events, c.events);
    EXPECT_EQ(session().loginStatus(), c.status);
    EXPECT_EQ(requests("/login") - before, c.answer ? 1u : 0u);
  }
}

// A connection that drops before the sign-in is answered: one request per press, and the user
// is told the network failed. The last press goes over a connection kept alive by the answer
// before it.
TEST_F(AccountFlows, ADroppedSignInIsSentOncePerPress) {
  // This server replaces the shared backend because the test needs control over single
  // connections: it can close one without answering and count what arrives.
  test::LoopbackHttp server;
  // The client is built first: building it sets the address that is replaced here.
  auto& api = ctx().get<ApiSession>();
  ASSERT_TRUE(api.apiClient());
  api.baseLink = server.url(QStringLiteral("/api/client")).toString();
  // The answers are used up in order, one per request. A request sent again unasked would take the
  // answer meant for the next press and shift the expected texts as well as the count.
  server.answerInTurn({test::LoopbackHttp::Answer::closed(),
                       test::LoopbackHttp::Answer::text("{}", 422),
                       test::LoopbackHttp::Answer::closed()});
  const char* expected[] = {"error:t:networkError", "error:t:emailOrPassInvalid",
                            "error:t:networkError"};
  for (int press = 0; press < 3; ++press) {
    SCOPED_TRACE(press);
    ui.events.clear();
    arrange(ctx()).usernameInput() = "u";
    arrange(ctx()).passwordInput() = "p";
    startDetached(session().login());
    ASSERT_TRUE(test::runUntil([&] { return session().loginStatus() == ReqStatus::FAILED; }));
    settle();
    // The count runs over all presses: 1, 2, then 3. The third is the telling one, since HTTP
    // clients commonly resend on their own when a reused connection drops.
    EXPECT_EQ(server.requests(), press + 1);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"loading", expected[press], "dismissLoading"}));
    // Otherwise the FAILED of this press could satisfy the wait of the next one before its request
    // has ended.
    arrange(ctx()).loginStatus() = ReqStatus::INITIAL;
  }
}

// A dashboard whose text passes its bound: a small answer that inflates past it.
QByteArray tooLargeDashboardAnswer(const PayloadKey& key) {
  // One byte more than the bound is the smallest text that must be refused. A run of equal spaces
  // packs very small, so the limit that is met is the one on the unpacked text and not one on the
  // size of the body.
  const QByteArray over(static_cast<qsizetype>(answer_bounds::kDashboardTextBytes) + 1, ' ');
  // The raw strings supply the JSON around the sealed text, so the body reads as an object whose
  // data field is that text. It has to be sealed with the key the client currently uses, or the
  // answer would fail to open before its size mattered.
  return R"({"data":")" + test::sealPayload(over, key.key.toUtf8(), key.iv.toUtf8()) + R"("})";
}

// The text says why: an answer too large to use says so, any other failure that the refresh
// failed.
TEST_F(AccountFlows, SignInWhoseDashboardNeverComesReleasesTheMask) {
  const QByteArray tooLarge = tooLargeDashboardAnswer(ctx().get<PayloadKeySource>().current());
  struct Case {
    const char* name;
    CannedAnswer answer;
    const char* shown;
  };
  // In both rows the sign-in request succeeds and only the dashboard after it fails, so the two
  // differ in nothing but the reason the user is shown.
  const Case cases[] = {
      {"server error", CannedAnswer::json(500, R"({"message":"down"})"), "error:t:failedRefresh"},
      {"too large", CannedAnswer::json(200, tooLarge), "error:t:answerTooLarge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answerPayload("/login", "demo_dashboard.payload");
    backend.answer(api("/dashboard"), c.answer);
    arrange(ctx()).loginStatus() = ReqStatus::INITIAL;
    // The first row leaves this at FAILED, which would end the wait of the second row before its
    // sign-in had got as far as the dashboard.
    arrange(ctx()).dashboardStatus() = ReqStatus::INITIAL;
    ui.events.clear();
    arrange(ctx()).usernameInput() = "demo";
    arrange(ctx()).passwordInput() = "secret";
    startDetached(session().login());
    // Four rounds cover the first attempt and the three retries of the plain schedule, each set
    // off by the second advanced at the end of a round. Should a failure bring fewer retries, the
    // status simply stays FAILED and the remaining rounds pass at once.
    for (int attempt = 0; attempt < 4; ++attempt) {
      ASSERT_TRUE(test::runUntil([&] { return account().dashboardStatus() == ReqStatus::FAILED; }));
      settle();
      advance(1s);
    }
    // The sign-in counts as failed although the server accepted the credentials, because it is
    // complete only with a dashboard. The toast must be the last event, after the mask has been
    // released.
    EXPECT_EQ(session().loginStatus(), ReqStatus::FAILED);
    EXPECT_FALSE(ui.loadingShown);
    EXPECT_EQ(ui.events.back(), c.shown);
    EXPECT_TRUE(session().usernameInput().empty());
  }
}

TEST_F(AccountFlows, ARefreshTooLargeToUseSaysSo) {
  signIn();
  backend.answer(
      api("/dashboard"),
      CannedAnswer::json(200, tooLargeDashboardAnswer(ctx().get<PayloadKeySource>().current())));
  // With showToast the outcome is reported through a status of its own, so the wait follows that
  // one instead of the dashboard status.
  startDetached(account().fetchData({.navigate = false, .showToast = true}));
  ASSERT_TRUE(test::runUntil([&] { return account().refreshToastStatus() == ReqStatus::FAILED; }));
  settle();
  // Both checks are needed: the specific text must be shown, and the general one must not appear
  // beside it.
  EXPECT_NE(std::find(ui.events.begin(), ui.events.end(), "error:t:answerTooLarge"),
            ui.events.end());
  EXPECT_EQ(std::find(ui.events.begin(), ui.events.end(), "error:t:failedRefresh"),
            ui.events.end());
}

// The accepted sign-in answers the refusal before it: its toast is closed; a refusal closes
// nothing.
TEST_F(AccountFlows, AnAcceptedSignInClosesTheRefusalsToast) {
  backend.answer(api("/login"), CannedAnswer::json(422, R"({"message":"bad"})"));
  arrange(ctx()).usernameInput() = "u";
  arrange(ctx()).passwordInput() = "p";
  startDetached(session().login());
  ASSERT_TRUE(test::runUntil([&] { return session().loginStatus() == ReqStatus::FAILED; }));
  settle();
  EXPECT_EQ(ui.events.back(), "dismissLoading");
  // The count stays at zero after a refusal and must be exactly one after the accepted sign-in, so
  // the closing is tied to success and not to each attempt.
  EXPECT_EQ(ui.errorDismissals, 0);
  arrange(ctx()).loginStatus() = ReqStatus::INITIAL;
  signInThroughTheForm();
  settle();
  EXPECT_EQ(ui.errorDismissals, 1);
}

// After a complete sign-in, home is the only open route, which means that no way back to the form
// is left, and the typed password is no longer held in memory.
TEST_F(AccountFlows, SignInAppliesTheDashboard) {
  signInThroughTheForm();
  settle();
  EXPECT_EQ(ui.routes, std::vector<std::string>{"/HOME_ROUTE"});
  EXPECT_FALSE(ui.loadingShown);
  EXPECT_TRUE(account().isDashboardLoaded());
  EXPECT_TRUE(session().passwordInput().empty());
}

// --- Update check and session termination -------------------------------------------------

TEST_F(AccountFlows, UpdateCheckComparesVersionsOncePerRunOnceAnswered) {
  signIn();
  // Sets the version on this side of the comparison; the same value must appear in the query that
  // is sent.
  ctx().get<ApiEnvironment>().currentAppVersion = "2.9.5";
  struct Case {
    const char* name;
    int status;
    QByteArray body;
    bool update;
  };
  const Case cases[] = {
      {"a later minor part", 200, R"({"data":{"version":"2.10.0","is_optional":1}})", true},
      {"a later first part", 200, R"({"data":{"version":"3.0.0"}})", true},
      {"equal", 200, R"({"data":{"version":"2.9.5"}})", false},
      {"an earlier last part", 200, R"({"data":{"version":"2.9.4"}})", false},
      {"earlier first, later second", 200, R"({"data":{"version":"1.99.9"}})", false},
      {"more parts", 200, R"({"data":{"version":"2.9.5.1"}})", false},
      {"fewer parts", 200, R"({"data":{"version":"3.0"}})", false},
      {"server error", 500, R"({"message":"down"})", false},
      {"401", 401, R"({"message":"no"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This flag is what limits the check to once per run. Left set by an earlier row, it would
    // keep this row from sending anything.
    arrange(ctx()).appUpdateChecked() = false;
    arrange(ctx()).availableUpdate().reset();
    ui.events.clear();
    backend.clearLog();
    backend.answer(api("/app-updates"), CannedAnswer::json(c.status, c.body));
    std::vector<std::pair<bool, std::optional<AppUpdateRp>>> answers;
    // Collects each callback, so that a check answering twice is noticed as well as one that never
    // answers. It refers to a list local to the row, so the checks have to be over before the row
    // ends.
    const auto record = [&](bool newUpdate, std::optional<AppUpdateRp> update) {
      answers.emplace_back(newUpdate, std::move(update));
    };
    startDetached(account().checkAppUpdate(record));
    ASSERT_TRUE(test::runUntil([&] { return !answers.empty(); }));
    settle();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, c.update);
    EXPECT_EQ(answers[0].second.has_value(), c.update);
    EXPECT_EQ(account().availableUpdate().has_value(), c.update);
    const bool toUpdate =
        std::count(ui.events.begin(), ui.events.end(), "offAllNamed:/UPDATE_ROUTE") == 1;
    EXPECT_EQ(toUpdate, c.update);
    // Routes are not cleared between rows, so a row without an update may still find the update
    // screen of an earlier one there. Those rows are judged by their events alone.
    if (c.update) {
      EXPECT_EQ(ui.routes, std::vector<std::string>{"/UPDATE_ROUTE"});
    }
    const auto sent = backend.requestsTo(api("/app-updates"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query.queryItemValue("type"), "WINDOWS");
    EXPECT_EQ(sent[0].query.queryItemValue("version"), "2.9.5");
    // The answer to this request never signs the user out.
    EXPECT_EQ(store().getEncryptedToken(), "session-token");

    // Once per run once answered: a second check asks nothing and answers nothing. A check the
    // server failed is asked again, or a required update would be missed for the whole run.
    const bool answered = c.status == 200;
    EXPECT_EQ(account().appUpdateChecked(), answered);
    startDetached(account().checkAppUpdate(record));
    // An answered check makes no second callback, so there is nothing to wait for and settle()
    // gives a stray request the chance to show. After a failed check the second callback has to
    // arrive.
    ASSERT_TRUE(test::runUntil([&] { return answered || answers.size() == 2u; }));
    settle();
    EXPECT_EQ(backend.requestsTo(api("/app-updates")).size(), answered ? 1u : 2u);
    EXPECT_EQ(answers.size(), answered ? 1u : 2u);
  }
}

// Covers ending the other sessions, ending one session by its id, and a refusal. The device list
// is edited locally after the server agrees, so the test compares the ids left behind each time.
TEST_F(AccountFlows, SessionTermination) {
  signIn();
  const auto device = [](const char* id, bool active) {
    Device d;
    d.id = id;
    d.isActive = active;
    return d;
  };
  const auto ids = [&] {
    std::vector<std::string> out;
    for (const Device& d : account().overflowDevices()->devices) out.push_back(d.id.value_or(""));
    return out;
  };
  // Puts a fresh list in place of the one left by the step before, so each step starts from known
  // devices.
  const auto list = [&](std::vector<Device> devices) {
    arrange(ctx()).overflowDevices().emplace();
    arrange(ctx()).overflowDevices()->devices = std::move(devices);
  };

  // The others: only the last active device stays; none when no device is active.
  backend.answer(api("/terminate-other-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  // Both a and c are active, and c comes later, so c is the one that stays.
  list({device("a", true), device("b", false), device("c", true), device("d", false)});
  startDetached(account().terminateOtherSessions());
  // The status is LOADING as soon as the call returns, before the request is answered. That is
  // what lets the second call below see it and turn away.
  EXPECT_EQ(account().terminateOtherSessionsStatus(), ReqStatus::LOADING);
  startDetached(account().terminateOtherSessions());  // ignored while one is in flight
  ASSERT_TRUE(test::runUntil(
      [&] { return account().terminateOtherSessionsStatus() == ReqStatus::SUCCESS; }));
  settle();
  EXPECT_EQ(requests("/terminate-other-session"), 1u);
  EXPECT_EQ(ids(), std::vector<std::string>{"c"});
  // The ignored call must not show a mask either, or one would stay up with nothing to dismiss it.
  EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "loading"),
            std::count(ui.events.begin(), ui.events.end(), "dismissLoading"));
  list({device("a", false)});
  startDetached(account().terminateOtherSessions());
  // The earlier SUCCESS cannot satisfy this wait, because the call has already set the status to
  // LOADING.
  ASSERT_TRUE(test::runUntil(
      [&] { return account().terminateOtherSessionsStatus() == ReqStatus::SUCCESS; }));
  settle();
  EXPECT_TRUE(ids().empty());

  // One session: the first device with that id leaves the list.
  backend.answer(api("/terminate-exact-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  // Two entries share the id b and differ only in being active. The inactive one comes first and
  // is removed, so the b that remains must be the active one, as checked below.
  list({device("a", true), device("b", false), device("b", true)});
  startDetached(account().terminateExactSession("b"));
  ASSERT_TRUE(test::runUntil(
      [&] { return account().terminateExactSessionStatus() == ReqStatus::SUCCESS; }));
  settle();
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(account().overflowDevices()->devices[1].isActive, true);
  const auto sent = backend.requestsTo(api("/terminate-exact-session"));
  ASSERT_EQ(sent.size(), 1u);
  // The body is compared as exact text, so the field name, the spacing and the absence of other
  // fields are all fixed.
  EXPECT_EQ(sent[0].body, R"({"session_id":"b"})");

  // A refusal: FAILED, the list untouched, the mask released. (The backend client's failure of
  // this request carries no message, so the toast has no text.)
  backend.answer(api("/terminate-exact-session"),
                 CannedAnswer::json(422, R"({"message":"not yours"})"));
  ui.events.clear();
  startDetached(account().terminateExactSession("a"));
  ASSERT_TRUE(
      test::runUntil([&] { return account().terminateExactSessionStatus() == ReqStatus::FAILED; }));
  settle();
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ui.events, (std::vector<std::string>{"loading", "dismissLoading"}));
}

// --- Sign-out, session expiry and clear-cache while connected ---------------------------------

TEST_F(AccountFlows, SignOutWhileConnectedStopsOnceBeforeClearing) {
  signIn();
  connect();
  backend.answer(api("/logout"), CannedAnswer::json(200, R"({"message":"bye"})"));
  backend.answer(api("/update-traffic-usage"), CannedAnswer::json(200, R"({"message":"ok"})"));
  const int connects = calls("amneziaConnect");
  startDetached(session().logout());
  // INITIAL is excluded too, so the wait ends only on a real outcome and not before the sign-out
  // has set its status.
  ASSERT_TRUE(test::runUntil([&] {
    return session().logoutStatus() != ReqStatus::LOADING &&
           session().logoutStatus() != ReqStatus::INITIAL;
  }));
  settle();
  // A reconnect waits one second after a stop. Six seconds of virtual time give a wrongly
  // scheduled one ample room to appear in the connect count.
  advance(6s);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(calls("amneziaConnect"), connects);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(store().getEncryptedToken(), "");
  EXPECT_EQ(ui.routes, std::vector<std::string>{"/SIGN_IN_ROUTE"});
  // The colours go back to the defaults, so the sign-in screen does not keep the look of the
  // account that has left. The check for an empty list comes first because back() on an empty
  // vector is undefined.
  ASSERT_FALSE(theme->applied.empty());
  EXPECT_EQ(theme->applied.back(), defaultAppColors());
}

// Clearing the cache has to take the tunnel down as well, with one stop and no reconnect, and
// remove the token along with the rest of the account's state.
TEST_F(AccountFlows, ClearCacheWhileConnectedStopsOnce) {
  signIn();
  connect();
  const int connects = calls("amneziaConnect");
  startDetached(connection().stopTunnelAndClearCache());
  settle();
  advance(6s);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(calls("amneziaConnect"), connects);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(store().getEncryptedToken(), "");
  // A later tap starts nothing from the cleared state by itself.
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::INITIAL);
}

TEST_F(AccountFlows, SessionExpiryWhileConnectedStopsOnce) {
  // Stands in for the crash reporter and counts how often the account is removed from it; setting
  // a user is ignored.
  struct CountingCrashReporter : CrashReporterUser {
    void setUser(const std::optional<std::string>&, const std::optional<std::string>&) override {}
    void clearUser() override { ++clears; }
    int clears = 0;
  };
  // The context takes ownership and hands back a reference to the base type. The downcast is valid
  // because the object behind it was created in this very call.
  auto& crash = static_cast<CountingCrashReporter&>(
      ctx().put<CrashReporterUser>(std::make_unique<CountingCrashReporter>()));
  signIn();
  connect();
  const int connects = calls("amneziaConnect");
  backend.answer(api("/refresh-status"), CannedAnswer::json(401, R"({"message":"expired"})"));
  startDetached(account().refreshStatus());
  // An empty token marks the point where the refused session has been dropped; the tunnel stop may
  // still be under way, hence the settling that follows.
  ASSERT_TRUE(test::runUntil([&] { return store().getEncryptedToken().empty(); }));
  settle();
  advance(6s);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
  EXPECT_EQ(calls("amneziaConnect"), connects);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "offAllNamed:/"), 1);
  EXPECT_EQ(crash.clears, 1) << "reports after the expiry must carry no account";

  // A second 401 of the same session changes nothing more.
  signIn();
  startDetached(account().refreshStatus());
  settle();
  advance(6s);
  EXPECT_EQ(std::count(ui.events.begin(), ui.events.end(), "offAllNamed:/"), 1);
  EXPECT_EQ(crash.clears, 1);
  // The token is the clearest sign: handling the second 401 like the first would have cleared it
  // again.
  EXPECT_EQ(store().getEncryptedToken(), "session-token");
}

// Without a session there is nothing to end on the server, so the call returns before it sends
// anything or touches the status.
TEST_F(AccountFlows, SignOutWithoutTokenDoesNothing) {
  startDetached(session().logout());
  settle();
  EXPECT_EQ(requests("/logout"), 0u);
  EXPECT_EQ(session().logoutStatus(), ReqStatus::INITIAL);
}

// --- The end of a session against what is still under way --------------------------------------

class SessionEnd : public AccountFlows {
 protected:
  // The Windows program takes its time over a stop: its 41 waits for the gate.
  void holdTheStop() {
    // The hook runs inside the engine's stop and blocks there until the test opens the gate. A
    // test that calls this has to open it, or the stop never completes.
    peer.engines.xray.during_stop = [this] { stopping.Pass(); };
  }
  // Belongs to the derived class, so it is destroyed before the members of the base fixture. No
  // stop may still be waiting on it when a test ends.
  test_support::Gate stopping;
};

TEST_F(SessionEnd, ASignOutWinsOverTheReconnectSecondAtOnce) {
  signIn();
  connect();
  backend.answer(api("/logout"), CannedAnswer::json(200, R"({"message":"bye"})"));
  backend.answer(api("/update-traffic-usage"), CannedAnswer::json(200, R"({"message":"ok"})"));
  // A server switch: the stop's 41 has come and the reconnect waits its second.
  selection().selectServer(xrayServer("nl-1", "nl1.example"));
  settle();
  // Confirms that the pause is really running; without it the test could pass simply because no
  // reconnect was ever due.
  ASSERT_TRUE(connection().reconnectScheduled());
  const int connects = calls("amneziaConnect");
  // The sign-out has to cancel the waiting reconnect when it starts. Doing so only once the server
  // has answered would be too late, because the pause runs out before that.
  startDetached(session().logout());
  // The second ends while the sign-out's request is on its way.
  time->advance(1s);
  ASSERT_TRUE(test::runUntil([&] { return session().logoutStatus() == ReqStatus::SUCCESS; }));
  settle();
  advance(6s);
  EXPECT_EQ(calls("amneziaConnect"), connects) << "a connect went out during the sign-out";
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(store().getEncryptedToken(), "");
}

// The start route, given after a refused session, finds no token to take for a live session.
TEST_F(SessionEnd, TheStartRouteAfterARefusedSessionFindsNoToken) {
  signIn();
  connect();
  // Set after connecting, so that the stop caused by the refused session is the one held at the
  // gate.
  holdTheStop();
  backend.answer(api("/refresh-status"), CannedAnswer::json(401, R"({"message":"expired"})"));
  startDetached(account().refreshStatus());
  // The stop's 41 is held: the route is given while the stop is still under way.
  ASSERT_TRUE(test::runUntil(
      [&] { return std::count(ui.events.begin(), ui.events.end(), "offAllNamed:/") == 1; }));
  // The token has to be gone before the route is given, not after the stop completes. Otherwise
  // the start screen would find it during a slow stop and carry on with a session the server has
  // refused.
  EXPECT_EQ(store().getEncryptedToken(), "") << "the start route finds the refused token";
  stopping.Open();
  settle();
  advance(6s);
  EXPECT_EQ(calls("stopVpnTunnel"), 1);
}

// Each way an account ends: the user's sign-out, and the tray's clear that signs out.
class AccountEnd : public SessionEnd, public ::testing::WithParamInterface<bool> {};

// Ending an account must release its data and not merely hide it. Both ways out are held to the
// same result: no dashboard, no selection, nothing stored, and the sign-in screen on top.
TEST_P(AccountEnd, FreesTheOldAccountsDashboardAndItsSelection) {
  const bool byTheUser = GetParam();
  signInThroughTheForm();
  ASSERT_TRUE(test::runUntil(
      [&] { return account().loginRp().has_value() && selection().selectedProtocol(); }));
  // A weak pointer watches the dashboard without keeping it alive. It expires only when the last
  // owner lets go, so a forgotten copy in a controller or a suspended task makes the test fail.
  const std::weak_ptr<const LoginRp> dashboard = account().loginRp().share();
  backend.answer(api("/logout"), CannedAnswer::json(200, R"({"message":"bye"})"));
  backend.answer(api("/update-traffic-usage"), CannedAnswer::json(200, R"({"message":"ok"})"));
  startDetached(byTheUser ? session().logout() : session().clearCacheAndSignOut());
  // Freed, not hidden: no one holds the old account's dashboard any more.
  EXPECT_TRUE(test::runUntil([&] {
    settle();
    return dashboard.expired();
  }));
  EXPECT_FALSE(account().loginRp().has_value());
  EXPECT_FALSE(selection().selectedProtocol());
  EXPECT_FALSE(selection().selectedVpnService());
  EXPECT_EQ(store().get(storage_keys::kLoginRp, ""), "");
  EXPECT_EQ(ui.routes.back(), "/SIGN_IN_ROUTE");
}

// Bool() supplies false and true. The name generator turns them into Clear and SignOut, so a
// failure names the way the account ended.
INSTANTIATE_TEST_SUITE_P(SignOutAndClear, AccountEnd, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SignOut" : "Clear"; });

// The clear of the old account is caught halfway, with its tunnel stop held, and a new sign-in is
// completed in between. When the old clear resumes, it must not wipe the token or the dashboard of
// the new session.
TEST_F(SessionEnd, ASignInWhileTheOldStopIsPendingKeepsTheNewSession) {
  signIn();
  connect();
  holdTheStop();
  startDetached(session().clearCacheAndSignOut());
  drain();
  // Waits until the stop has actually reached the gate. Signing in earlier might come before the
  // old clear had begun its stop, and the overlap would not be tested.
  ASSERT_TRUE(stopping.WaitForArrivals(1));
  signInThroughTheForm();
  // Read while the stop is still held, so the later comparison shows whether the rest of the old
  // clear touched it.
  const std::string token = store().getEncryptedToken();
  ASSERT_FALSE(token.empty());
  stopping.Open();
  settle();
  advance(6s);
  EXPECT_EQ(store().getEncryptedToken(), token);
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::SUCCESS);
  EXPECT_TRUE(account().loginRp().has_value());
}

TEST_F(SessionEnd, TheOldAccountsWarpIdentityIsNotStoredAfterTheClear) {
  // Sends the registration to the test backend, where it is answered and counted.
  ctx().get<ApiEnvironment>().warpApi = backend.origin();
  backend.answer(testing::TestBackend::kWarpRegistrationPath,
                 CannedAnswer::json(200, R"({"config":{"peers":[{"public_key":"peer-key"}]}})"));
  signIn();
  VpnService server = awgServer();
  // The key placeholders cannot be used as they stand. They are what makes the connect ask for a
  // registration first, and that opens the gap in which the account can end.
  server.authorizationString = Json{
      {"hostName", "awg.example"}, {"PrivateKey", "$private_key"}, {"PublicKey", "$public_key"}};
  selection().setVpnService(server);
  startDetached(connection().toggleVpn());          // the registration goes out
  startDetached(session().clearCacheAndSignOut());  // and the account ends before it answers
  // The registration answers and the connect that asked for it ends here, not in a later test.
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return backend.requestsTo(testing::TestBackend::kWarpRegistrationPath).size() == 1 &&
           connection().sequencesUnderWay() == 0;
  }));
  advance(6s);
  // The registration was answered with success, so an empty value here means that the answer was
  // discarded because its account had ended.
  EXPECT_EQ(store().getEncrypted(WarpRegistrar::kIdentityKey), "");
  EXPECT_EQ(peer.engines.awg.connects, 0);
}

// A failed sign-out leaves a state the user can act on: the connect it cancelled ends as not
// connected, the session stays, and the user is told the sign-out failed.
TEST_F(SessionEnd, AFailedSignOutEndsTheConnectItCancelledAndSaysSo) {
  ctx().get<ApiEnvironment>().warpApi = backend.origin();
  backend.answer(testing::TestBackend::kWarpRegistrationPath,
                 CannedAnswer::json(200, R"({"config":{"peers":[{"public_key":"peer-key"}]}})"));
  backend.answer(api("/logout"), CannedAnswer::json(500, "{}"));
  backend.answer(api("/update-traffic-usage"), CannedAnswer::json(200, R"({"message":"ok"})"));
  signIn();
  VpnService server = awgServer();
  server.authorizationString = Json{
      {"hostName", "awg.example"}, {"PrivateKey", "$private_key"}, {"PublicKey", "$public_key"}};
  selection().setVpnService(server);
  startDetached(connection().toggleVpn());  // the registration goes out
  // Confirms that the connect is still waiting for its registration, so the sign-out below has
  // something to cancel.
  ASSERT_EQ(connection().vpnStatus(), ReqStatus::LOADING);
  // Drops the events of the sign-in and the connect, so the error found at the end can come only
  // from the sign-out.
  ui.events.clear();
  startDetached(session().logout());  // and the user signs out before it answers
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return session().logoutStatus() == ReqStatus::FAILED &&
           backend.requestsTo(testing::TestBackend::kWarpRegistrationPath).size() == 1;
  }));
  // The registration has answered and the connect it cancelled has ended: nothing of it is left
  // to resume after the test.
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return connection().sequencesUnderWay() == 0;
  }));
  // A long stretch of virtual time, so that any timer left by the cancelled connect would fire
  // before the final checks.
  advance(30s);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(peer.engines.awg.connects, 0);
  EXPECT_EQ(store().getEncryptedToken(), "session-token");
  EXPECT_NE(std::find(ui.events.begin(), ui.events.end(), "error:t:serverError"), ui.events.end());
}

// A session request made while the emergency connect prepares ends that connect before anything
// is sent, and leaves no emergency tunnel marked as made.
class EmergencyOverSession : public SessionEnd {
 protected:
  // Starts the emergency connect and then the given request without letting the event loop run in
  // between, so the request meets a press that is still preparing. It then waits for both to end
  // and checks that the press had no effect.
  void pressEmergencyThen(const std::function<void()>& request) {
    constexpr char outbounds[] =
        R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"em.example","port":443}]}}])";
    // The configuration is held as base64 text of the outbound list. One usable entry is enough
    // for the press to have something to connect to, so that a missing configuration is not what
    // stops it.
    ctx().get<ApiSession>().forceConfig = QString::fromLatin1(QByteArray(outbounds).toBase64());
    std::optional<EmergencyOutcome> outcome;
    // The task and the target are parameters because a coroutine keeps its parameters in its own
    // frame, while captures would stay in the lambda object. The target is a local of this
    // function, so the wait below must see the outcome before returning.
    auto keep = [](QCoro::Task<EmergencyOutcome> press,
                   std::optional<EmergencyOutcome>* out) -> QCoro::Task<> {
      *out = co_await std::move(press);
    };
    startDetached(keep(emergency().toggleEmergencyVpn(), &outcome));
    request();
    // The caller starts only one of the two requests. The status of the other is not LOADING, so
    // the same wait serves both tests.
    ASSERT_TRUE(test::runUntil([&] {
      settle();
      return outcome.has_value() && session().loginStatus() != ReqStatus::LOADING &&
             session().logoutStatus() != ReqStatus::LOADING;
    }));
    advance(6s);
    // Nothing has connected earlier in these tests, so the plain count must be zero and needs no
    // starting value.
    EXPECT_EQ(calls("amneziaConnect"), 0);
    EXPECT_EQ(*outcome, EmergencyOutcome::nothing);
    EXPECT_FALSE(ctx().get<ProcessValues>().isConnectedToForceVpn());
    EXPECT_FALSE(emergency().busy());
  }
};

// The sign-in wins over the press and still completes normally, with its dashboard loaded.
TEST_F(EmergencyOverSession, ASignIn) {
  answerPayload("/login", "demo_dashboard.payload");
  answerPayload("/dashboard", "demo_dashboard.payload");
  backend.answer(api("/notifications"), CannedAnswer::json(200, R"({"notifications":[]})"));
  arrange(ctx()).usernameInput() = "demo";
  arrange(ctx()).passwordInput() = "secret";
  pressEmergencyThen([&] { startDetached(session().login()); });
  EXPECT_EQ(session().loginStatus(), ReqStatus::SUCCESS);
}

// The press is ended by the request itself and not by its success: the server refuses this
// sign-out, and the emergency connect is given up all the same.
TEST_F(EmergencyOverSession, AFailedSignOut) {
  backend.answer(api("/logout"), CannedAnswer::json(500, "{}"));
  backend.answer(api("/update-traffic-usage"), CannedAnswer::json(200, R"({"message":"ok"})"));
  signIn();
  pressEmergencyThen([&] { startDetached(session().logout()); });
  EXPECT_EQ(session().logoutStatus(), ReqStatus::FAILED);
}

// --- Password change -----------------------------------------------------------------------

TEST_F(AccountFlows, PasswordTable) {
  // The fields are optional because a value that was never entered and an empty one are separate
  // states; the first two rows expect the same silence for both.
  struct Case {
    const char* name;
    std::optional<std::string> current, fresh, repeat;
    std::vector<std::string> events;
    bool sent;
  };
  // With no current password, the press is ignored without a word. Two different new passwords
  // give the mismatch error. Two empty ones are equal, so they pass that comparison and are
  // refused as missing instead. Only the accepted row sends a request.
  const Case cases[] = {
      {"empty current", "", "n", "n", {}, false},
      {"missing current", std::nullopt, "n", "n", {}, false},
      {"different new and repeated",
       "c",
       "n1",
       "n2",
       {"error:t:newPassAndConfNewPassIsWrong"},
       false},
      {"empty new password", "c", "", "", {"error:t:passwordIsRequired"}, false},
      {"accepted", "c", "n", "n", {"loading", "offAllNamed:/HOME_ROUTE", "dismissLoading"}, true},
  };
  backend.answer(api("/change-password"), CannedAnswer::json(200, R"({"message":"changed"})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = requests("/change-password");
    ui.events.clear();
    arrange(ctx()).changePasswordStatus() = ReqStatus::INITIAL;
    arrange(ctx()).currentPassword() = c.current;
    arrange(ctx()).newPassword() = c.fresh;
    arrange(ctx()).repeatNewPassword() = c.repeat;
    startDetached(session().changePassword());
    ASSERT_TRUE(
        test::runUntil([&] { return session().changePasswordStatus() != ReqStatus::LOADING; }));
    settle();
    EXPECT_EQ(ui.events, c.events);
    EXPECT_EQ(requests("/change-password") - before, c.sent ? 1u : 0u);
    // The new password and its repetition are emptied after success, while the current password
    // stays as it was typed.
    if (c.sent) {
      EXPECT_EQ(session().changePasswordStatus(), ReqStatus::SUCCESS);
      EXPECT_EQ(session().currentPassword(), "c");
      EXPECT_EQ(session().newPassword(), "");
      EXPECT_EQ(session().repeatNewPassword(), "");
    }
  }
}

// Resetting the controllers returns the statuses to INITIAL and empties the device list, but
// leaves the loaded dashboard and the chosen service in place.
TEST_F(AccountFlows, CleanControllerVarsKeepsDashboardAndSelection) {
  account().handleDashboardStates(false, false, false, false, demoDashboard());
  const auto selected = selection().selectedVpnService();
  arrange(ctx()).overflowDevices() = OverflowDevices{};
  arrange(ctx()).overflowDevices()->devices.push_back(Device{});
  arrange(ctx()).loginStatus() = ReqStatus::FAILED;
  resetControllers(ctx());
  EXPECT_EQ(session().loginStatus(), ReqStatus::INITIAL);
  EXPECT_EQ(account().dashboardStatus(), ReqStatus::INITIAL);
  // The device holder itself is still there and only its list is empty, so code reading through it
  // keeps working after a reset.
  EXPECT_TRUE(account().overflowDevices()->devices.empty());
  EXPECT_TRUE(account().loginRp().has_value());
  EXPECT_EQ(selection().selectedVpnService().has_value(), selected.has_value());
}

}  // namespace
}  // namespace app
