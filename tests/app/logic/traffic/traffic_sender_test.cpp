#include "app/logic/traffic/traffic_sender.h"

#include <gtest/gtest.h>

#include <deque>

#include "app/data/storage/shared_store.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "tests/app/logic/controllers/controller_fixture.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using messaging::EncodableList;
using messaging::EncodableValue;

// The tunnel's counters, answered by a peer on the Windows program's side of the messenger.
class TrafficTest : public test::ControllerFixture {
 protected:
  TrafficTest() : host(bridge.host(), conf::kChannelName) {
    host.SetMethodCallHandler(
        [this](const messaging::MethodCall& call, std::unique_ptr<messaging::MethodResult> result) {
          ++polls;
          if (call.method != "getTunTraffic" || counters.empty()) {
            result->Error("no_counters", "none scripted");
            return;
          }
          result->Success(counters.front());
          if (counters.size() > 1) counters.pop_front();
        });
  }
  ~TrafficTest() override { host.SetMethodCallHandler(nullptr); }

  static EncodableValue pair(int64_t rx, int64_t tx) {
    return EncodableList{EncodableValue(rx), EncodableValue(tx)};
  }
  // The answers of the next polls; the last one keeps answering.
  void script(std::vector<EncodableValue> answers) {
    counters.assign(answers.begin(), answers.end());
  }
  void second() {
    time->advance(1s);
    drain();
  }
  void expectObservables(double up, double down, int64_t upSpeed, int64_t downSpeed) {
    EXPECT_EQ(traffic().uploadTotal, up);
    EXPECT_EQ(traffic().downloadTotal, down);
    EXPECT_EQ(traffic().uploadSpeed, upSpeed);
    EXPECT_EQ(traffic().downloadSpeed, downSpeed);
  }

  messaging::MethodChannel host;
  std::deque<EncodableValue> counters;
  int polls = 0;
};

TEST_F(TrafficTest, SecondSampleGivesSpeedsAndTotals) {
  script({pair(1000, 500), pair(3000, 800)});
  traffic().startSpeedMonitor();
  drain();
  EXPECT_EQ(polls, 1);  // one sample at once: the baseline
  expectObservables(0, 0, 0, 0);
  second();
  expectObservables(300, 2000, 300, 2000);
  EXPECT_EQ(traffic().lastRxBytes, 3000);
  EXPECT_EQ(traffic().lastTxBytes, 800);
}

TEST_F(TrafficTest, SampleTable) {
  const struct {
    const char* name;
    std::vector<EncodableValue> answers;  // at once, then one a second
    int seconds;
    double up, down;
    int64_t upSpeed, downSpeed;
  } cases[] = {
      // Counters still at zero are baselines; counting starts after the first non-zero one.
      {"ZeroBaselines",
       {pair(0, 0), pair(0, 0), pair(100, 10), pair(250, 30)},
       3,
       20,
       150,
       20,
       150},
      // The engine restarted: that second counts 0 and the lower values are the new reference.
      {"DropRebases",
       {pair(1000, 1000), pair(5000, 3000), pair(200, 100), pair(700, 400)},
       3,
       2300,
       4500,
       300,
       500},
      {"DropSecondShowsZero",
       {pair(1000, 1000), pair(5000, 3000), pair(200, 100)},
       2,
       2000,
       4000,
       0,
       0},
      // Answers that are not two numbers are skipped.
      {"MalformedAnswersIgnored",
       {pair(10, 10), EncodableValue(EncodableList{EncodableValue(int64_t{20})}),
        EncodableValue("20,20"), EncodableList{EncodableValue("a"), EncodableValue(int64_t{1})},
        pair(40, 30)},
       4,
       20,
       30,
       20,
       30},
      {"RealNumbersAreTakenAsIntegers",
       {pair(10, 10), EncodableList{EncodableValue(110.9), EncodableValue(60.2)}},
       1,
       50,
       100,
       50,
       100},
      {"CountersDoNotOverflow",
       {pair(1, 1), pair(std::numeric_limits<int64_t>::max(), 2)},
       1,
       1,
       static_cast<double>(int64_t{1} << 62),
       1,
       int64_t{1} << 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script(c.answers);
    traffic().startSpeedMonitor();
    drain();
    for (int i = 0; i < c.seconds; ++i) second();
    expectObservables(c.up, c.down, c.upSpeed, c.downSpeed);
    traffic().stopSpeedMonitor();
  }
}

TEST_F(TrafficTest, StopZeroesTheObservablesAndEndsThePoll) {
  script({pair(1000, 500), pair(3000, 800)});
  traffic().startSpeedMonitor();
  drain();
  second();
  traffic().stopSpeedMonitor();
  expectObservables(0, 0, 0, 0);
  EXPECT_EQ(traffic().upBytes, 300);
  const int before = polls;
  second();
  second();
  EXPECT_EQ(polls, before);
}

TEST_F(TrafficTest, AnAnswerArrivingAfterTheStopIsDropped) {
  // The poll's answer is still on its way when the tunnel goes idle.
  script({pair(1000, 500), pair(3000, 800)});
  traffic().startSpeedMonitor();
  drain();
  time->advance(1s);  // the second poll is sent, not yet answered
  traffic().stopSpeedMonitor();
  drain();
  expectObservables(0, 0, 0, 0);
}

TEST_F(TrafficTest, EveryTenthSampleStoresTheTotalsAcrossConnections) {
  std::vector<EncodableValue> answers;
  for (int64_t i = 1; i <= 40; ++i) answers.push_back(pair(i * 100, i * 10));
  script(answers);
  traffic().startSpeedMonitor();  // baseline 100/10
  drain();
  for (int i = 0; i < 9; ++i) second();
  EXPECT_EQ(store().getUsageTrafficDown(), 0);  // nine samples
  second();
  EXPECT_EQ(store().getUsageTrafficDown(), 1000);
  EXPECT_EQ(store().getUsageTrafficUp(), 100);

  // Four samples, then a new connection: the count goes on from four.
  for (int i = 0; i < 4; ++i) second();
  traffic().stopSpeedMonitor();
  traffic().startSpeedMonitor();  // baseline again, from zero totals
  drain();
  for (int i = 0; i < 5; ++i) second();
  EXPECT_EQ(store().getUsageTrafficDown(), 1000);
  second();
  EXPECT_EQ(store().getUsageTrafficDown(), 600);  // six samples of this connection
  EXPECT_EQ(store().getUsageTrafficUp(), 60);
}

TEST_F(TrafficTest, StopStoresTheTotals) {
  script({pair(1000, 500), pair(3000, 800)});
  traffic().startSpeedMonitor();
  drain();
  second();
  traffic().stop();
  EXPECT_EQ(store().getUsageTrafficDown(), 2000);
  EXPECT_EQ(store().getUsageTrafficUp(), 300);
  expectObservables(0, 0, 0, 0);
}

TEST_F(TrafficTest, ConnectedAndIdleStatesDriveThePoll) {
  script({pair(1000, 500), pair(3000, 800)});
  connection().handleConnectionState(31);
  drain();
  second();
  expectObservables(300, 2000, 300, 2000);
  connection().handleConnectionState(32);
  expectObservables(0, 0, 0, 0);
  const int before = polls;
  second();
  EXPECT_EQ(polls, before);
}

TEST_F(TrafficTest, StartNeedsTheTrafficFlag) {
  script({pair(1000, 500)});
  traffic().start();
  drain();
  EXPECT_EQ(polls, 0);
  EXPECT_FALSE(traffic().reportTimer);

  ctx().get<ConnectionValues>().needSendTraffic = true;
  store().setUsageTrafficUp(70);
  store().setUsageTrafficDown(90);
  traffic().start();
  drain();
  EXPECT_EQ(polls, 1);
  expectObservables(70, 90, 0, 0);
  // The first report run only notes the time.
  EXPECT_EQ(store().getProxyTrafficLastSyncTime(), time->now());
  traffic().stop();
}

}  // namespace
}  // namespace app
