/*
 * Runs the connected-delay probe against a scripted loopback server and a fake clock, so the
 * expected delays are exact and don't depend on the machine's speed. The probe sends a warm-up
 * request and then up to two timed ones, and reports the smaller timing. Each case also scripts
 * how long the connection lasts, and checks both the result and the number of requests.
 */
#include "app/logic/services/connected_server_probe.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/data/network/http_transport.h"
#include "tests/app/logic/services/loopback_http.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttp;
using Answer = LoopbackHttp::Answer;

// A clock that moves on by the next step at every reading.
struct SteppingClock {
  // Once these are used up the clock stands still.
  std::vector<qint64> steps;
  qint64 now = 1000;
  std::size_t next = 0;
  // Returns the time before moving on, so a step is the gap to the next reading. Steps 35, 5, 20
  // read as 1000, 1035, 1040, 1060: timings of 35 and 20.
  qint64 read() {
    const qint64 value = now;
    if (next < steps.size()) now += steps[next++];
    return value;
  }
};

struct ProbeCase {
  const char* name;
  std::deque<Answer> answers;  // warm-up, first timed, second timed
  std::vector<qint64> steps;   // clock steps: start→end of the first, end→start, start→end
  int connectedReadsBeforeLeaving;  // how many "still connected?" checks answer yes
  // Milliseconds, or -1 for a failed request and -2 when the connection was left meanwhile.
  int delay;
  int requests;
};

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, Delay) {
  const ProbeCase& c = GetParam();
  LoopbackHttp server;
  server.answerInTurn(c.answers);
  // Shared, so that copies of the callbacks advance the same clock, and likewise the same read
  // counter.
  auto clock = std::make_shared<SteppingClock>();
  clock->steps = c.steps;
  auto reads = std::make_shared<int>(0);
  const int connectedReads = c.connectedReadsBeforeLeaving;
  // Waiting runs Qt's event loop, which the server on this same thread needs to answer.
  const int delay = QCoro::waitFor(probeConnectedDelay(
      std::make_shared<HttpTransport>(), server.url("/generate_204"),
      [reads, connectedReads] { return (*reads)++ < connectedReads; },
      [clock] { return clock->read(); }));
  EXPECT_EQ(delay, c.delay);
  EXPECT_EQ(server.requests(), c.requests);
}

// Far more checks than one probe makes.
constexpr int kAlways = 1000;

// A timing of 0 is shown as 1. Leaving the connection outranks a failure: the same 503 gives -1
// while connected and -2 afterwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, Probe,
    ::testing::Values(
        ProbeCase{"SmallerOfTwoTimings",
                  {Answer::code(204), Answer::code(204), Answer::code(204)},
                  {35, 5, 20},
                  kAlways,
                  20,
                  3},
        ProbeCase{"NotFoundCountsAsAnAnswer",
                  {Answer::code(404), Answer::code(404), Answer::code(404)},
                  {12, 0, 40},
                  kAlways,
                  12,
                  3},
        ProbeCase{"ZeroMillisecondsShowsOne",
                  {Answer::code(204), Answer::code(204), Answer::code(204)},
                  {0, 0, 0},
                  kAlways,
                  1,
                  3},
        ProbeCase{"ServerErrorFails", {Answer::code(204), Answer::code(503)}, {10}, kAlways, -1, 2},
        ProbeCase{"ClosedConnectionFails", {Answer::closed()}, {}, kAlways, -1, 2},  // sent twice
        // Disconnected after the first timed GET: no second one, and no delay to show.
        ProbeCase{"LeavingTheConnectedStateGivesMinusTwo",
                  {Answer::code(204), Answer::code(204), Answer::code(204)},
                  {25},
                  0,
                  -2,
                  2},
        ProbeCase{"FailureAfterLeavingGivesMinusTwo",
                  {Answer::code(204), Answer::code(503)},
                  {},
                  0,
                  -2,
                  2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app
