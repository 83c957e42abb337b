/*
 * A local backend with canned answers plays the configuration host, and these tests check what the
 * client makes of each answer. Attempts are counted from the backend's request log and waits from
 * the recorded pauses. The outcome is then read from the places it has to reach: the process
 * values, the shared store and the API session. Most behaviour tested is about retries and about
 * which answers may replace a value already held.
 */
#include "app/data/network/remote_config.h"

#include "app/data/network/answer_bounds.h"
#include "app/data/storage/shared_store.h"
#include "tests/app/data/network/api_fixture.h"

namespace app::test {
namespace {

using testing::CannedAnswer;
using testing::TestBackend;
using namespace std::chrono_literals;

class RemoteConfigTest : public ApiFixture {
 protected:
  // A new object over the same context on each call, so whatever carries over between calls has to
  // live in the context. The temporary lasts until the end of the full expression, which covers
  // the waitFor around its coroutine.
  RemoteConfig remote() { return RemoteConfig(ctx()); }
  std::size_t hostAttempts() { return backend.requestsTo(TestBackend::kRemoteHostPath).size(); }
};

TEST_F(RemoteConfigTest, PlainGetGivesTheBodyOrMinusOne) {
  const TlsTrust trust{{backend.authority().caCertificate()}};
  backend.answer("/ok", CannedAnswer::text(200, "h\xC3\xA9llo"));
  backend.answer("/created", CannedAnswer::text(201, "x"));
  backend.answer("/broken", CannedAnswer::text(500, "x"));
  const QString origin = backend.origin();
  EXPECT_EQ(QCoro::waitFor(makeGetReq(QUrl(origin + "/ok"), trust, 5s, 1 << 20)),
            QString::fromUtf8("héllo"));
  // 201 is a success status too, yet it gives "-1" just as 500 does.
  EXPECT_EQ(QCoro::waitFor(makeGetReq(QUrl(origin + "/created"), trust, 5s, 1 << 20)), "-1");
  EXPECT_EQ(QCoro::waitFor(makeGetReq(QUrl(origin + "/broken"), trust, 5s, 1 << 20)), "-1");
  // The same address that worked above fails once the test authority is missing from the trust, so
  // the certificate check does apply to this request.
  EXPECT_EQ(QCoro::waitFor(makeGetReq(QUrl(origin + "/ok"), TlsTrust{}, 5s, 1 << 20)), "-1");
  const auto request = backend.requestsTo("/ok").front();
  EXPECT_FALSE(request.hasHeader("Authorization"));
  EXPECT_FALSE(request.hasHeader("platform"));
}

TEST_F(RemoteConfigTest, FailingHostIsTriedElevenTimesThreeSecondsApart) {
  ctx().get<SharedStore>().setRemoteBaseUrl("stored.example.com");
  backend.answer(TestBackend::kRemoteHostPath, CannedAnswer::text(500, "down"));
  QCoro::waitFor(remote().getRemoteEndpointBaseUrl());
  EXPECT_EQ(hostAttempts(), 11u);
  // Eleven attempts have ten gaps between them: a pause follows each failure but the last.
  EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(10, 3000ms));
  // Running out of attempts does not wipe the stored host; it stays in the store and is the one in
  // the process values.
  EXPECT_EQ(ctx().get<ProcessValues>().remoteBase(), "stored.example.com");
  EXPECT_EQ(ctx().get<SharedStore>().getRemoteBaseUrl(), "stored.example.com");
}

TEST_F(RemoteConfigTest, AnswersThatAreNoHostCountAsFailures) {
  // All of these arrive with status 200, so only their content can make them fail: a scheme, a
  // path, a user part, markup, and a port above 65535.
  for (const char* answer : {"https://evil.example/x", "a.example/path", "user@a.example", "<html>",
                             "a.example:99999"}) {
    SCOPED_TRACE(answer);
    // Log and pauses pile up across the loop, so both are emptied for the count of 11 to belong to
    // this answer alone.
    backend.clearLog();
    pauses.clear();
    backend.answer(TestBackend::kRemoteHostPath, CannedAnswer::text(200, answer));
    QCoro::waitFor(remote().getRemoteEndpointBaseUrl());
    EXPECT_EQ(hostAttempts(), 11u);
    EXPECT_EQ(ctx().get<ProcessValues>().remoteBase(), "");
    EXPECT_EQ(ctx().get<SharedStore>().getRemoteBaseUrl(), "");
  }
}

TEST_F(RemoteConfigTest, HostSwitchReachesTheNextRequest) {
  // Sharing the authority lets the client's existing trust cover both servers, while the other
  // port makes the two hosts distinguishable.
  TestBackend second(backend.authority());  // the same authority, another port
  ASSERT_NE(second.start(), 0);
  second.answer(api("/notifications"), CannedAnswer::json(200, R"({"notifications":[]})"));
  backend.answer(api("/notifications"), CannedAnswer::json(200, R"({"notifications":[]})"));

  QCoro::waitFor(service().getAllNotifications());  // fixes nothing: addresses follow the host
  EXPECT_EQ(backend.requestsTo(api("/notifications")).size(), 1u);

  // Failing twice, then a host with blanks around it.
  backend.answerInTurn(TestBackend::kRemoteHostPath,
                       {CannedAnswer::text(502, ""), CannedAnswer::never(),
                        CannedAnswer::text(200, "  " + second.hostAndPort().toUtf8() + "\n")});
  // Only the attempt that is never answered waits out a short time-out; the answered ones keep
  // the long one, however slow the machine.
  auto& timing = ctx().get<NetTiming>();
  // The capture copies the present sleep function before the assignment replaces it, so the new
  // one can still pass the pause on to be recorded.
  timing.sleep = [this, &timing, record = timing.sleep](std::chrono::milliseconds pause) {
    QCoro::Task<> recorded = record(pause);
    // The pause is recorded first, so the count includes it. After the 502 it is 1 and the
    // unanswered second attempt gets 300 ms; after that attempt it is 2 and the third gets 10 s.
    timing.downloadTimeout = pauses.size() == 1 ? 300ms : 10s;
    return recorded;
  };
  QCoro::waitFor(remote().getRemoteEndpointBaseUrl());
  EXPECT_EQ(hostAttempts(), 3u);
  EXPECT_EQ(pauses.size(), 2u);
  // The answer had two blanks in front and a line break behind; the host is kept without them, in
  // memory and in the store.
  EXPECT_EQ(QString::fromStdString(ctx().get<ProcessValues>().remoteBase()), second.hostAndPort());
  EXPECT_EQ(QString::fromStdString(ctx().get<SharedStore>().getRemoteBaseUrl()),
            second.hostAndPort());
  EXPECT_EQ(session().baseLink, second.origin() + "/api/client");

  EXPECT_FALSE(QCoro::waitFor(service().getAllNotifications()).error);
  // The request after the switch went to the second server, and the first still has just the one
  // from before it.
  EXPECT_EQ(second.requestsTo(api("/notifications")).size(), 1u);
  EXPECT_EQ(backend.requestsTo(api("/notifications")).size(), 1u);

  // The same host again changes nothing.
  auto client = session().apiClient();
  backend.answer(TestBackend::kRemoteHostPath,
                 CannedAnswer::text(200, second.hostAndPort().toUtf8()));
  QCoro::waitFor(remote().getRemoteEndpointBaseUrl());
  // An equal client shows that it was kept: a rebuild happens only when the host really changes.
  EXPECT_EQ(session().apiClient(), client);
}

TEST_F(RemoteConfigTest, EmptyHostClearsTheStoredOneWithoutRebuilding) {
  ctx().get<SharedStore>().setRemoteBaseUrl("old.example.com");
  const QString before = session().apiClient()->baseUrl();
  EXPECT_EQ(before, "https://old.example.com/api/client");
  // An empty body with status 200 is a valid answer meaning no host. It clears the stored one,
  // unlike the malformed hosts above, which count as failures.
  backend.answer(TestBackend::kRemoteHostPath, CannedAnswer::text(200, ""));
  QCoro::waitFor(remote().getRemoteEndpointBaseUrl());
  EXPECT_EQ(ctx().get<SharedStore>().getRemoteBaseUrl(), "");
  EXPECT_EQ(ctx().get<ProcessValues>().remoteBase(), "");
  EXPECT_EQ(session().apiClient()->baseUrl(), before);  // until the next rebuild
  // With no remote host left, the rebuilt client falls back to the address the fixture configured.
  session().setApiClient(buildHttp(ctx()));
  EXPECT_EQ(session().baseLink, backend.origin() + "/api/client");
}

TEST_F(RemoteConfigTest, EmergencyConfigurationIsKeptAndAnnounced) {
  backend.answerInTurn(TestBackend::kForceConfigPath,
                       {CannedAnswer::text(500, ""),
                        CannedAnswer::text(200, testing::payloadFile("force_config.txt"))});
  QCoro::waitFor(remote().provideForceConfig());
  EXPECT_EQ(backend.requestsTo(TestBackend::kForceConfigPath).size(), 2u);
  EXPECT_EQ(session().forceConfig.toUtf8(), testing::payloadFile("force_config.txt"));
  // Two attempts were needed, but listeners are told once and one rebuild is asked for, so the
  // failed attempt announced nothing.
  EXPECT_EQ(main->notifies, 1);
  EXPECT_EQ(rebuild->rebuilds, 1);
}

// A configuration past its bound is cut off as it streams and never kept; one at the bound is.
TEST_F(RemoteConfigTest, EmergencyConfigurationIsKeptOnlyWithinItsBound) {
  // The two sizes sit on either side of the bound, so an off-by-one in the comparison fails one of
  // them.
  const struct {
    qint64 bytes;
    bool kept;
  } cases[] = {{answer_bounds::kEmergencyConfigBytes, true},
               {answer_bounds::kEmergencyConfigBytes + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Without this the text kept by the first case would still be there when the second expects
    // none.
    session().forceConfig.clear();
    backend.answer(TestBackend::kForceConfigPath,
                   CannedAnswer::text(200, QByteArray(c.bytes, 'A')));
    // Attempts count from 0, so starting at 10 leaves a single one, and the refused answer ends
    // the call without retries.
    QCoro::waitFor(remote().provideForceConfig(10));  // the last attempt
    EXPECT_EQ(session().forceConfig.size(), c.kept ? c.bytes : 0);
  }
}

TEST_F(RemoteConfigTest, EmergencyConfigurationGivesUpAfterElevenAttempts) {
  backend.answer(TestBackend::kForceConfigPath, CannedAnswer::text(404, ""));
  QCoro::waitFor(remote().provideForceConfig());
  EXPECT_EQ(backend.requestsTo(TestBackend::kForceConfigPath).size(), 11u);
  EXPECT_EQ(pauses.size(), 10u);
  EXPECT_TRUE(session().forceConfig.isEmpty());
  // Giving up is silent: no listener is told, since there is no new configuration to show.
  EXPECT_EQ(main->notifies, 0);
}

}  // namespace
}  // namespace app::test
