// Reports of used traffic against the loopback test backend.
#include <gtest/gtest.h>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/data/network/api_session.h"
#include "app/data/network/payload_codec.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/traffic/traffic_sender.h"
#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/fixtures/test_backend/test_backend.h"

namespace app {
namespace {

using testing::CannedAnswer;

constexpr char kPath[] = "/api/client/update-traffic-usage";

// Each test starts with 300 bytes up and 2000 down, not yet reported, and a fresh backend.
class TrafficSend : public test::ControllerFixture {
 protected:
  void SetUp() override {
    // The backend must be listening before its host and port are read below.
    ASSERT_NE(backend.start(), 0);
    // The client has to accept the certificate authority that the backend made for itself.
    ctx().put(std::make_unique<TrustedAuthorities>(
        TrustedAuthorities{{{backend.authority().caCertificate()}}}));
    auto& environment = ctx().get<ApiEnvironment>();
    const QString host = backend.hostAndPort();
    // All three addresses lead to the same backend, so a repeat on another address would show in
    // the request count.
    environment.baseUrls = {{host, {}}, {host, {}}, {host, {}}};
    environment.apiPathSegment = "api";
    environment.currentAppVersion = "2.7.3";
    ctx().get<NetTiming>().apiTimeout = std::chrono::seconds(10);
    // The same amounts go into the unreported counters, the shown totals and the store, so a test
    // can tell which of them a send clears.
    traffic().upBytes = 300;
    traffic().downBytes = 2000;
    traffic().uploadTotal = 300;
    traffic().downloadTotal = 2000;
    store().setUsageTrafficUp(300);
    store().setUsageTrafficDown(2000);
  }

  testing::TestBackend backend;
};

TEST_F(TrafficSend, SuccessZeroesTheStoredTotalsButNotTheShownOnes) {
  backend.answer(kPath, CannedAnswer::json(200, R"({"message":"ok"})"));
  QCoro::waitFor(traffic().send());
  ASSERT_EQ(backend.requestsTo(kPath).size(), 1u);
  // Compared as exact text: whole amounts are written with a decimal, 300 as 300.0.
  EXPECT_EQ(backend.requestsTo(kPath)[0].body,
            R"({"used_uplink_traffic_amount":300.0,"used_downlink_traffic_amount":2000.0})");
  EXPECT_EQ(traffic().upBytes, 0);
  EXPECT_EQ(traffic().downBytes, 0);
  EXPECT_EQ(store().getUsageTrafficUp(), 0);
  EXPECT_EQ(store().getUsageTrafficDown(), 0);
  // The clock moves only when a test advances it, so equality is exact.
  EXPECT_EQ(store().getProxyTrafficLastSyncTime(), time->now());
  EXPECT_EQ(traffic().uploadTotal, 300);
  EXPECT_EQ(traffic().downloadTotal, 2000);
}

TEST_F(TrafficSend, FailureKeepsEverything) {
  backend.answer(kPath, CannedAnswer::json(500, R"({"message":"no"})"));
  QCoro::waitFor(traffic().send());
  EXPECT_EQ(traffic().upBytes, 300);
  EXPECT_EQ(traffic().downBytes, 2000);
  EXPECT_EQ(store().getUsageTrafficUp(), 300);
  EXPECT_EQ(store().getUsageTrafficDown(), 2000);
  // A failed report leaves no sync time behind, and the user is shown nothing.
  EXPECT_FALSE(store().getProxyTrafficLastSyncTime());
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(TrafficSend, ReportLoopSendsOnceTheIntervalHasPassed) {
  backend.answer(kPath, CannedAnswer::json(200, R"({"message":"ok"})"));
  // The interval is in minutes: after exactly one minute the next report is due.
  store().setSendTrafficTime(1);
  store().setProxyTrafficLastSyncTime(time->now());
  QCoro::waitFor(traffic()._sendTrafficToServer());  // too early: stores only
  EXPECT_TRUE(backend.requestsTo(kPath).empty());
  time->advance(std::chrono::minutes(1));
  QCoro::waitFor(traffic()._sendTrafficToServer());
  EXPECT_EQ(backend.requestsTo(kPath).size(), 1u);
  EXPECT_EQ(store().getUsageTrafficDown(), 0);
  // Nothing left to report.
  time->advance(std::chrono::minutes(5));
  QCoro::waitFor(traffic()._sendTrafficToServer());
  // Five minutes exceed the interval, so it is the zero amounts that hold the request back.
  EXPECT_EQ(backend.requestsTo(kPath).size(), 1u);
}

}  // namespace
}  // namespace app
