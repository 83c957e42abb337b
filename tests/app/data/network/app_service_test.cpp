/*
 * Runs the API service and its repositories against a loopback backend and checks both the
 * requests sent and the results that come back. A test cans an answer for a path, makes the call
 * through AppService or a repository's callbacks, and then looks at the backend's log, the stored
 * token or the recording fakes. The session is shared by the calls of one test, so their order
 * counts: a 401 sets its expiry flag and cancels its token, and a later sign-in clears the flag.
 * Settings such as hosts and time-outs are changed in the context first, and then a new client is
 * built from it. The last two tests do without the fixture and build their own storage and
 * context.
 */
#include "app/data/network/app_service.h"

#include <QTcpServer>
#include <cstddef>
#include <cstring>
#include <new>

#include "app/data/models/model_reading.h"
#include "app/data/network/answer_bounds.h"
#include "app/data/network/repository/app_repository.h"
#include "app/data/network/repository/notification_repository.h"
#include "app/data/storage/shared_store.h"
#include "tests/app/data/network/api_fixture.h"

namespace app::test {
namespace {

using testing::CannedAnswer;
using testing::LoggedRequest;
using namespace std::chrono_literals;

// What a repository call ended in.
struct Outcome {
  int loading = 0;
  int successes = 0;
  int errors = 0;
  // Keeps only the BaseModel part of whichever result came last, such as error, message and code.
  // A test that needs the user or the token has to call the service itself.
  BaseModel last;
};

class AppServiceTest : public ApiFixture {
 protected:
  // Built on first use, since the context can be reached only after SetUp has started the storage,
  // which is later than this object's construction.
  AppRepository& repository() {
    if (!repository_) repository_ = std::make_unique<AppRepository>(ctx());
    return *repository_;
  }
  Outcome login(const std::string& user = "demo", const std::string& password = "secret") {
    Outcome outcome;
    // Waiting here runs the sign-in to its end before the function returns, so the callbacks may
    // refer to the local outcome.
    QCoro::waitFor(repository().login(
        LoginRq{user, password}, [&] { ++outcome.loading; },
        [&](const LoginRp& r) {
          ++outcome.successes;
          outcome.last = r;
        },
        [&](const BaseModel& r) {
          ++outcome.errors;
          outcome.last = r;
        }));
    return outcome;
  }
  // Checks that the path was asked exactly once and returns that request. The check is a non-fatal
  // EXPECT, as gtest's ASSERT cannot be used in a function that returns a value. With no request
  // logged it returns a default one, so the caller's checks fail instead of reading the end of an
  // empty list.
  LoggedRequest only(const QString& path) {
    const auto requests = backend.requestsTo(api(path));
    EXPECT_EQ(requests.size(), 1u) << path.toStdString();
    return requests.empty() ? LoggedRequest{} : requests.back();
  }

  // Belongs to the derived class, so it is destroyed before the base's storage and the context it
  // was built on.
  std::unique_ptr<AppRepository> repository_;
};

TEST_F(AppServiceTest, SignInDecodesThePayloadAndKeepsTheToken) {
  answerPayload("/login", "demo_dashboard.payload");
  const Outcome outcome = login();
  EXPECT_EQ(outcome.loading, 1);
  ASSERT_EQ(outcome.successes, 1);
  EXPECT_EQ(outcome.errors, 0);
  EXPECT_EQ(outcome.last.message, "");

  // Signs in a second time, straight through the service, because the outcome above has lost the
  // user and the token. Two sign-ins are logged from here on, which is why the request below is
  // taken with front() and not with only().
  const LoginRp result = QCoro::waitFor(service().login(LoginRq{"demo", "secret"}));
  ASSERT_TRUE(result.data && result.data->user);
  EXPECT_EQ(result.data->user->username, "demo");
  EXPECT_EQ(result.token, "demo-token");
  // The token has to land in both places: the values of the running process and the local store.
  EXPECT_EQ(ctx().get<ProcessValues>().token(), "demo-token");
  EXPECT_EQ(ctx().get<SharedStore>().getEncryptedToken(), "demo-token");

  const auto request = backend.requestsTo(api("/login")).front();
  EXPECT_EQ(request.method, "POST");
  // Both sides are parsed, so spacing does not matter, but ordered_json keeps the order of members
  // and compares it too. The fixture gives the product name as "Windows 10 Pro", and the request
  // is expected to carry "Windows 10".
  EXPECT_EQ(
      nlohmann::ordered_json::parse(request.body.toStdString()),
      nlohmann::ordered_json::parse(
          R"({"username":"demo","password":"secret","device_name":"Windows 10","device_os":"Windows"})"));
}

// A repository is a controller's member and may go while its sign-in is in flight: the token
// still lands, and nothing of the gone repository (here, memory overwritten since) is read.
TEST_F(AppServiceTest, ASignInOutlivesItsRepository) {
  answerPayload("/login", "demo_dashboard.payload");
  // The repository lives in a buffer of the test's own, so its memory stays valid to overwrite
  // after the destructor has run. The buffer needs the type's alignment for the placement new.
  alignas(AppRepository) std::byte memory[sizeof(AppRepository)];
  auto* gone = new (memory) AppRepository(ctx());
  int successes = 0;
  // A QCoro task starts running at the call and goes on until it first has to wait, so the sign-in
  // is already under way when the repository is destroyed on the next line.
  QCoro::Task<> signingIn =
      gone->login(LoginRq{"demo", "secret"}, {}, [&](const LoginRp&) { ++successes; }, {});
  gone->~AppRepository();
  // Without this, a late read of the repository could still find its old members intact and the
  // test would pass by luck.
  std::memset(memory, 0, sizeof memory);
  QCoro::waitFor(std::move(signingIn));
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(ctx().get<ProcessValues>().token(), "demo-token");
}

// The service itself may go while its sign-in is in flight: the answer is still read, and
// nothing of the gone service (here, memory overwritten since) is read after the await.
TEST_F(AppServiceTest, ASignInOutlivesItsService) {
  answerPayload("/login", "demo_dashboard.payload");
  alignas(AppService) std::byte memory[sizeof(AppService)];
  // An instance of the test's own and not the context's, which the context owns and which must not
  // be destroyed by hand.
  auto* gone = new (memory) AppService(ctx());
  QCoro::Task<LoginRp> signingIn = gone->login(LoginRq{"demo", "secret"});
  gone->~AppService();
  // Zeroed for the same reason as the repository's memory above: a read after the await would meet
  // zeros, not members that still look alive.
  std::memset(memory, 0, sizeof memory);
  const LoginRp result = QCoro::waitFor(std::move(signingIn));
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.token, "demo-token");
}

TEST_F(AppServiceTest, HeaderRules) {
  // Set before the first request, as the lang header is expected to follow the stored language.
  ctx().get<SharedStore>().setLanguage("en");
  answerPayload("/login", "demo_dashboard.payload");
  answerPayload("/dashboard", "demo_dashboard.payload");

  // Run before the sign-in to show the header without a token. It is sent all the same, with
  // nothing after "Bearer", hence the trimmed comparison below.
  QCoro::waitFor(service().fetchDashboard());  // no token yet
  login();
  QCoro::waitFor(service().fetchDashboard());

  const auto dashboards = backend.requestsTo(api("/dashboard"));
  ASSERT_EQ(dashboards.size(), 2u);
  EXPECT_TRUE(dashboards[0].hasHeader("Authorization"));
  EXPECT_EQ(dashboards[0].header("Authorization").trimmed(), "Bearer");
  EXPECT_EQ(dashboards[1].header("Authorization"), "Bearer demo-token");
  EXPECT_EQ(dashboards[1].query.queryItemValue("fcm_token"), "");
  // queryItemValue gives an empty text for a missing item as well, so the item's presence needs
  // its own check.
  EXPECT_TRUE(dashboards[1].query.hasQueryItem("fcm_token"));

  const auto signIn = only("/login");
  // The sign-in goes without the header altogether, unlike the dashboard request made before there
  // was a token.
  EXPECT_FALSE(signIn.hasHeader("Authorization"));
  for (const auto& request : {signIn, dashboards[1]}) {
    EXPECT_EQ(request.header("platform"), "Windows");
    EXPECT_EQ(request.header("lang"), "en");
    EXPECT_EQ(request.header("app-version"), "2.7.3");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_FALSE(request.hasHeader("Cookie"));
  }
}

TEST_F(AppServiceTest, PayloadsThatDoNotDecodeAreFailures) {
  // The first four bodies carry a text in data that fails at successive stages: Base64, padding,
  // gzip, and the shape of what was unpacked. The other four fail earlier, in the envelope around
  // it.
  const std::vector<std::pair<const char*, QByteArray>> bodies = {
      {"bad Base64", R"({"data":")" + testing::payloadFile("bad_base64.payload") + R"("})"},
      {"bad padding", R"({"data":")" + testing::payloadFile("bad_padding.payload") + R"("})"},
      {"not gzip", R"({"data":")" + testing::payloadFile("not_gzip.payload") + R"("})"},
      {"not an object", R"({"data":")" + testing::payloadFile("not_object.payload") + R"("})"},
      {"data not a text", R"({"data":{"token":"x"}})"},
      {"no data", R"({"message":"ok"})"},
      {"body not JSON", "<html>maintenance</html>"},
      {"body not an object", "[1,2]"},
  };
  for (const auto& [name, body] : bodies) {
    SCOPED_TRACE(name);
    // Both paths get the same body, since the sign-in and the dashboard each decode a payload and
    // must fail alike.
    backend.answer(api("/login"), CannedAnswer::json(200, body));
    backend.answer(api("/dashboard"), CannedAnswer::json(200, body));
    const Outcome outcome = login();
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_TRUE(outcome.last.error);
    const LoginRp dashboard = QCoro::waitFor(service().fetchDashboard());
    EXPECT_TRUE(dashboard.error);
    EXPECT_FALSE(dashboard.data);
  }
  // One check after the loop is enough: nothing in it clears the store, so a token kept by any of
  // the sixteen calls would still be there.
  EXPECT_EQ(ctx().get<SharedStore>().getEncryptedToken(), "");
}

TEST_F(AppServiceTest, SignInErrorsAreMapped) {
  struct Case {
    const char* name;
    CannedAnswer answer;
    // An empty optional here means that the result must hold no message or no code, not that the
    // value goes unchecked.
    std::optional<std::string> message;
    std::optional<std::int64_t> code;
  };
  // The "tr:" prefix comes from the fixture's translate function and shows which texts went
  // through it. The device limit's message is a fixed state name and comes untranslated. A 403
  // whose body cannot be read as a device list loses both message and code, where a 500 with an
  // empty object keeps its code.
  const std::vector<Case> cases = {
      {"invalid credentials", CannedAnswer::json(422, R"({"message":"invalid"})"),
       "tr:emailOrPassInvalid", 422},
      {"server error", CannedAnswer::json(500, "{}"), "tr:networkError", 500},
      {"wrong password answered 401", CannedAnswer::json(401, "{}"), "tr:networkError", 401},
      {"device limit", CannedAnswer::json(403, R"({"token":"t2","devices":[{"id":"d1"}]})"),
       "overFlowDevicesState", 403},
      {"device limit without a readable body", CannedAnswer::json(403, "nope"), std::nullopt,
       std::nullopt},
      {"device limit with members of the wrong kind",
       CannedAnswer::json(403, R"({"devices":"many"})"), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.answer(api("/login"), c.answer);
    const Outcome outcome = login();
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_TRUE(outcome.last.error);
    EXPECT_EQ(outcome.last.message, c.message);
    EXPECT_EQ(outcome.last.code, c.code);
  }
  // Of the three 403 cases only the one with a readable list reaches the controller, so there is
  // one entry, with the token and the device from that body.
  ASSERT_EQ(main->restricted.size(), 1u);
  EXPECT_EQ(main->restricted[0].token, "t2");
  ASSERT_EQ(main->restricted[0].devices.size(), 1u);
  EXPECT_EQ(expiry->expiries, 0);  // a 401 to the sign-in is no expired session
  EXPECT_FALSE(session().sessionExpiring);
}

TEST_F(AppServiceTest, RefusedConnectionAndUnknownAuthority) {
  // Listening for a moment gets a free port from the system. Once the server is closed nobody
  // listens there, and a connection to it is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString refused = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  testing::TestBackend stranger;  // its own authority, which nobody trusts
  ASSERT_NE(stranger.start(), 0);
  stranger.answer(api("/login"), CannedAnswer::json(200, "{}"));

  for (const QString& host : {refused, stranger.hostAndPort()}) {
    SCOPED_TRACE(host.toStdString());
    auto& environment = ctx().get<ApiEnvironment>();
    // All three entries name the same host, so whichever one is chosen, the request cannot end up
    // at the fixture's backend.
    environment.baseUrls = {{host, {}}, {host, {}}, {host, {}}};
    // buildHttp is given nothing but the context, so the hosts must be changed there before the
    // new client replaces the session's.
    session().setApiClient(buildHttp(ctx()));
    const Outcome outcome = login();
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.last.message, "tr:networkError");
    // There is no code because no HTTP answer arrived, in contrast to the mapped errors above,
    // which keep their status.
    EXPECT_FALSE(outcome.last.code);
  }
  // The stranger had a 200 ready, and its body would have ended in an error too. Only the empty
  // log shows that the connection failed before the user name and password were sent.
  EXPECT_TRUE(stranger.requests().empty());
}

TEST_F(AppServiceTest, DashboardDeviceLimitHasNoCode) {
  // The list is empty but readable, which still counts as the device limit and is passed on to the
  // controller.
  backend.answer(api("/dashboard"), CannedAnswer::json(403, R"({"devices":[]})"));
  const LoginRp result = QCoro::waitFor(service().fetchDashboard());
  EXPECT_TRUE(result.error);
  EXPECT_EQ(result.message, "overFlowDevicesState");
  // A sign-in refused for the same reason does carry the code 403.
  EXPECT_FALSE(result.code);
  EXPECT_EQ(main->restricted.size(), 1u);

  backend.answer(api("/dashboard"), CannedAnswer::json(500, R"({"message":"x"})"));
  const LoginRp other = QCoro::waitFor(service().fetchDashboard());
  EXPECT_TRUE(other.error);
  // The server's own text "x" is dropped: other dashboard errors come back with neither message
  // nor code.
  EXPECT_FALSE(other.message);
  EXPECT_FALSE(other.code);
}

TEST_F(AppServiceTest, FirstUnauthorizedAnswerEndsTheSessionOnceAndCancelsRequestsInFlight) {
  answerPayload("/login", "demo_dashboard.payload");
  login();
  ASSERT_EQ(ctx().get<SharedStore>().getEncryptedToken(), "demo-token");

  // These two paths never answer, so the requests to them can end only by cancellation or by the
  // fixture's 10 s time-out.
  backend.answer(api("/notifications"), CannedAnswer::never());
  backend.answer(api("/terminate-other-session"), CannedAnswer::never());
  backend.answer(api("/logout"), CannedAnswer::json(200, R"({"message":"bye"})"));
  backend.answer(api("/dashboard"), CannedAnswer::json(401, "{}"));
  backend.answer(api("/refresh-status"), CannedAnswer::json(401, "{}"));

  // Two requests that share the cancellation token hang on the server.
  HttpRequest raw;
  // Built by hand because the raw response tells whether it was cancelled, where a service result
  // only says that it failed.
  raw.url = QUrl(session().baseLink + "/notifications");
  raw.cancelToken = session().cancelToken();
  auto inFlight = apiRequest(session().apiClient(), raw);
  auto terminate = service().terminatedOtherSessions();
  // Both requests must have reached the backend before the 401 arrives. Otherwise the test could
  // pass with requests that were never in flight.
  waitForRequests(api("/notifications"), 1);
  waitForRequests(api("/terminate-other-session"), 1);

  // This 401 is the one that ends the session, and it cancels the token that the two hanging
  // requests hold.
  EXPECT_TRUE(QCoro::waitFor(service().fetchDashboard()).error);
  const HttpResponse cancelled = QCoro::waitFor(std::move(inFlight));
  // A time-out would end the request as well, so the flag is checked to tell the two apart.
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_TRUE(QCoro::waitFor(std::move(terminate)).error);
  EXPECT_TRUE(session().sessionExpiring);
  EXPECT_EQ(expiry->expiries, 1);
  // What follows is decided above this layer.
  EXPECT_TRUE(navigation->routes.empty());
  EXPECT_EQ(main->toggles, 0);

  // A second 401 only fails its own request; requests after the first use a fresh token.
  EXPECT_TRUE(QCoro::waitFor(service().refreshStatus()).error);
  // The answer is a plain 200, so this call would fail only if it still carried the cancelled
  // token.
  EXPECT_FALSE(QCoro::waitFor(service().logout()).error);
  EXPECT_EQ(expiry->expiries, 1);

  // A successful sign-in re-arms the rule.
  login();
  EXPECT_FALSE(session().sessionExpiring);
  // The dashboard is still set to answer 401. With the flag cleared by the sign-in, that counts as
  // a new expiry and brings the total to two.
  QCoro::waitFor(service().fetchDashboard());
  EXPECT_EQ(expiry->expiries, 2);
}

// The update check is an exception to the 401 rule: it fails alone, and the session and its
// listener are left as they were.
TEST_F(AppServiceTest, UnauthorizedUpdateCheckChangesNothing) {
  backend.answer(api("/app-updates"), CannedAnswer::json(401, "{}"));
  const AppUpdateRp result = QCoro::waitFor(service().appUpdate(AppUpdateRq{"windows", "2.7.3"}));
  EXPECT_TRUE(result.error);
  EXPECT_FALSE(session().sessionExpiring);
  EXPECT_EQ(expiry->expiries, 0);
}

TEST_F(AppServiceTest, RequestShapes) {
  for (const char* path : {"/logout", "/change-password", "/refresh-status",
                           "/terminate-other-session", "/terminate-exact-session", "/notifications",
                           "/mark-notification-as-read", "/update-traffic-usage"})
    backend.answer(api(path), CannedAnswer::json(200, R"({"message":"ok"})"));
  // The data member is a plain object here, not the encoded text that the sign-in and the
  // dashboard expect.
  backend.answer(api("/app-updates"),
                 CannedAnswer::json(200, R"({"data":{"version":"2.8.0","is_optional":1}})"));

  QCoro::waitFor(service().logout());
  // The confirmation differs from the new password on purpose, so that swapped or doubled members
  // would show in the body.
  QCoro::waitFor(service().changePassword(ChangePasswordRq{"old", "new", "new2"}));
  QCoro::waitFor(service().refreshStatus());
  QCoro::waitFor(service().terminatedOtherSessions());
  QCoro::waitFor(service().terminateExactSession("42"));
  QCoro::waitFor(service().getAllNotifications());
  QCoro::waitFor(service().markNotificationAsRead("7"));
  QCoro::waitFor(service().sendTrafficToServer(1024, 2048.5));
  const AppUpdateRp update = QCoro::waitFor(service().appUpdate(AppUpdateRq{"windows", "2.7.3"}));

  const std::vector<std::tuple<const char*, const char*, const char*>> expected = {
      {"/logout", "POST", ""},
      {"/change-password", "POST",
       R"({"current_password":"old","password":"new","password_confirmation":"new2"})"},
      {"/refresh-status", "POST", ""},
      {"/terminate-other-session", "POST", ""},
      {"/terminate-exact-session", "POST", R"({"session_id":"42"})"},
      {"/notifications", "GET", ""},
      {"/mark-notification-as-read", "POST", R"({"notification_id":"7"})"},
      {"/update-traffic-usage", "POST",
       R"({"used_uplink_traffic_amount":1024.0,"used_downlink_traffic_amount":2048.5})"},
      {"/app-updates", "GET", ""},
  };
  for (const auto& [path, method, body] : expected) {
    SCOPED_TRACE(path);
    const auto request = only(path);
    EXPECT_EQ(request.method, method);
    // Compared byte for byte, so the order of members and the form of numbers count: the traffic
    // amount 1024 has to be written as 1024.0.
    EXPECT_EQ(request.body, QByteArray(body));
    // Nobody signs in during this test, so the header holds no token.
    EXPECT_EQ(request.header("Authorization").trimmed(), "Bearer");
  }
  const auto check = only("/app-updates");
  EXPECT_EQ(check.query.queryItemValue("type"), "windows");
  EXPECT_EQ(check.query.queryItemValue("version"), "2.7.3");
  EXPECT_FALSE(update.error);
  EXPECT_EQ(update.code, 200);
  EXPECT_EQ(update.version, "2.8.0");
  // The server sent the number 1, not true, and it has to be read as a yes.
  EXPECT_TRUE(update.isOptional);
}

TEST_F(AppServiceTest, RefreshStatusReadsOnlyTheStatus) {
  // Only a 200 is good, whatever its body. Other successes such as 202 and 204 are errors with a
  // message of their own, and a 500 is an error without one.
  const std::vector<std::tuple<CannedAnswer, bool, std::optional<std::string>>> cases = {
      {CannedAnswer::json(200, "not even JSON"), false, "Okay"},
      {CannedAnswer::json(204, ""), true, "Nokay"},
      {CannedAnswer::json(202, "{}"), true, "Nokay"},
      {CannedAnswer::json(500, "{}"), true, std::nullopt},
  };
  for (const auto& [answer, error, message] : cases) {
    backend.answer(api("/refresh-status"), answer);
    const JustMessageRp result = QCoro::waitFor(service().refreshStatus());
    EXPECT_EQ(result.error, error) << answer.status;
    EXPECT_EQ(result.message, message) << answer.status;
  }
}

TEST_F(AppServiceTest, SmallAnswersAndTheirErrors) {
  // The server's own text for a 422 is passed on to the user, unlike the sign-in's 422, which gets
  // a fixed text.
  backend.answer(api("/change-password"),
                 CannedAnswer::json(422, R"({"message":"The password is too short."})"));
  const ChangePasswordRp refused =
      QCoro::waitFor(service().changePassword(ChangePasswordRq{"a", "b", "b"}));
  EXPECT_TRUE(refused.error);
  EXPECT_EQ(refused.message, "The password is too short.");

  backend.answer(api("/change-password"), CannedAnswer::json(500, "<html/>"));
  const ChangePasswordRp broken =
      QCoro::waitFor(service().changePassword(ChangePasswordRq{"a", "b", "b"}));
  EXPECT_TRUE(broken.error);
  EXPECT_FALSE(broken.message);

  // A 200 can still be a refusal: a text in the error member makes the result an error and becomes
  // its message.
  backend.answer(api("/change-password"), CannedAnswer::json(200, R"({"error":"Wrong password"})"));
  const ChangePasswordRp rejected =
      QCoro::waitFor(service().changePassword(ChangePasswordRq{"a", "b", "b"}));
  EXPECT_TRUE(rejected.error);
  EXPECT_EQ(rejected.message, "Wrong password");

  // A logout answer that is not JSON ends in onError (not in an escaping exception).
  backend.answer(api("/logout"), CannedAnswer::json(200, "<html>"));
  Outcome outcome;
  QCoro::waitFor(repository().logout([&] { ++outcome.loading; },
                                     [&](const JustMessageRp&) { ++outcome.successes; },
                                     [&](const BaseModel&) { ++outcome.errors; }));
  EXPECT_EQ(outcome.loading, 1);
  EXPECT_EQ(outcome.errors, 1);
  EXPECT_EQ(outcome.successes, 0);

  // The traffic report has no loading callback.
  backend.answer(api("/update-traffic-usage"), CannedAnswer::json(200, R"({"message":"ok"})"));
  int sent = 0;
  QCoro::waitFor(repository().sendTrafficToServer(
      1, 2, [](const BaseModel&) { FAIL(); },
      [&](const JustMessageRp& r) {
        EXPECT_EQ(r.message, "ok");
        ++sent;
      }));
  // The checks inside the callback prove nothing if it is not called, so the calls are counted
  // too.
  EXPECT_EQ(sent, 1);
}

TEST_F(AppServiceTest, NotificationRepository) {
  NotificationRepository notifications(ctx());
  backend.answer(api("/notifications"), CannedAnswer::json(200, R"({"message":"none"})"));
  int successes = 0;
  QCoro::waitFor(notifications.getNotification([] {},
                                               [&](const NotificationListRp& r) {
                                                 // A missing list is no failure. The result has an
                                                 // absent list, which differs from an empty one.
                                                 EXPECT_FALSE(r.notifications);
                                                 ++successes;
                                               },
                                               [](const BaseModel&) { FAIL(); }));
  EXPECT_EQ(successes, 1);

  backend.answer(api("/mark-notification-as-read"), CannedAnswer::json(500, "{}"));
  int errors = 0;
  QCoro::waitFor(notifications.markNotificationAsRead(
      "n1", [] {}, [](const BaseModel&) { FAIL(); }, [&](const BaseModel&) { ++errors; }));
  EXPECT_EQ(errors, 1);
}

// Each kind of answer is read within its own bound: one byte past it, the answer is cut off and
// the user is told; at the bound, it is read.
TEST_F(AppServiceTest, EachAnswerIsReadWithinTheBoundOfItsKind) {
  // A JSON object body of exactly `bytes`.
  const auto bodyOf = [](qint64 bytes) {
    const QByteArray head = R"({"message":"ok","pad":")";
    // The filler makes up the exact length. The head is 23 bytes and the closing quote and brace
    // are 2, so for 100 bytes it is 75 letters: 23 + 75 + 2 = 100.
    return head + QByteArray(bytes - head.size() - 2, 'x') + "\"}";
  };
  struct Case {
    const char* name;
    const char* path;
    qint64 bytes;
    bool tooLarge;
    // Returning a BaseModel lets calls with different result types share one table, as the test
    // needs only error and message.
    std::function<BaseModel(AppService&)> call;
  };
  const auto notifications = [](AppService& s) -> BaseModel {
    return QCoro::waitFor(s.getAllNotifications());
  };
  const auto sessions = [](AppService& s) -> BaseModel {
    return QCoro::waitFor(s.terminatedOtherSessions());
  };
  const Case cases[] = {
      {"notifications at the bound", "/notifications", answer_bounds::kNotificationListBytes, false,
       notifications},
      {"notifications past it", "/notifications", answer_bounds::kNotificationListBytes + 1, true,
       notifications},
      {"a message at the bound", "/terminate-other-session", answer_bounds::kSmallAnswerBytes,
       false, sessions},
      {"a message past it", "/terminate-other-session", answer_bounds::kSmallAnswerBytes + 1, true,
       sessions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.answer(api(c.path), CannedAnswer::json(200, bodyOf(c.bytes)));
    const BaseModel result = c.call(service());
    // At the bound the closing brace is the last byte allowed, so an answer cut one byte short
    // would not parse and would show as an error here.
    EXPECT_EQ(result.error, c.tooLarge);
    if (c.tooLarge) {
      EXPECT_EQ(result.message, "tr:answerTooLarge");
    }
  }
}

TEST_F(AppServiceTest, SilentServerEndsInAFailureWithinTheTimeOut) {
  // Shortened from the fixture's 10 s, and before the client is rebuilt, so that the new client
  // works with it. The server stays silent, so the time-out is what ends the wait.
  ctx().get<NetTiming>().apiTimeout = 300ms;
  session().setApiClient(buildHttp(ctx()));
  backend.answer(api("/notifications"), CannedAnswer::never());
  const NotificationListRp result = QCoro::waitFor(service().getAllNotifications());
  EXPECT_TRUE(result.error);
}

// The pools of the session's clients, the current one and one it replaced, close with the
// session (its Context at quit), so no request of theirs still in flight runs on into the
// process's exit.
TEST(ApiSessionTest, ThePoolsOfItsClientsCloseWithIt) {
  StorageFixture storage;
  storage.start();
  ApiSession& session = storage.ctx->get<ApiSession>();
  // Both transports are held in local variables so that they can still be asked after the context
  // is gone. The session reference itself must not be used after the reset.
  const auto replaced = session.apiClient()->transport();
  session.setApiClient(buildHttp(*storage.ctx));
  const auto current = session.apiClient()->transport();
  ASSERT_NE(replaced, current);
  // Replacing a client leaves the old pool open, so requests already running on it are not cut off
  // by the change.
  ASSERT_TRUE(replaced->isOpen());
  ASSERT_TRUE(current->isOpen());
  // Destroys the context and the session with it, which is the step that has to close both pools.
  storage.ctx.reset();
  EXPECT_FALSE(replaced->isOpen());
  EXPECT_FALSE(current->isOpen());
}

// Even when the session-expiry step itself fails (here: no controller is registered to
// disconnect), the operation ends in an error result and the repository in onError.
TEST(AppServiceWithoutControllerTest, FailingUpwardCallStillEndsInOnError) {
  // Declared before the storage and so destroyed after it: the backend is still there while the
  // context and its clients go.
  testing::TestBackend backend;
  ASSERT_NE(backend.start(), 0);
  backend.answer("/api/client/dashboard", CannedAnswer::json(401, "{}"));
  StorageFixture storage;
  storage.start();
  Context& ctx = *storage.ctx;
  // Registers only what a request needs to reach the backend. The controller and the
  // session-expiry port, which ApiFixture fakes, are left out on purpose, and no payload key is
  // needed as a 401 has nothing to decode.
  ctx.put(std::make_unique<TrustedAuthorities>(
      TrustedAuthorities{{{backend.authority().caCertificate()}}}));
  ctx.get<ApiEnvironment>().baseUrls = {{backend.hostAndPort(), {}}};
  ctx.get<ApiEnvironment>().apiPathSegment = "api";

  AppRepository repository(ctx);
  int errors = 0;
  QCoro::waitFor(repository.fetchDashboard([] {}, [](const LoginRp&) { FAIL(); },
                                           [&](const BaseModel& r) {
                                             EXPECT_TRUE(r.error);
                                             ++errors;
                                           }));
  // Exactly one call: the failure must neither escape as an exception nor be reported twice.
  EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace app::test
