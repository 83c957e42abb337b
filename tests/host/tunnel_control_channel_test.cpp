/*
 * Sends method calls to the tunnel control channel from a simulated application side and checks
 * the replies, the state numbers that follow and the log lines. The tests run on a ChannelHarness,
 * whose scripted engines take the place of real tunnels. A reply and a state travel separately: an
 * accepted connect or stop is answered with an empty value, and its outcome arrives later as a
 * state, so tests call Settle or run the loop before they read states(). Where two operations must
 * overlap, an engine hook parks a worker in a Gate; the test waits for its arrival, acts, and
 * opens the Gate before it settles.
 */
#include "host/tunnel_control_channel.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/host/channel_harness.h"

namespace {

using host_test::ChannelHarness;
using messaging::EncodableList;
using messaging::EncodableValue;
using messaging::MethodError;
using messaging::MethodReply;
using messaging::NotImplementedReply;
using test_support::Gate;
using States = std::vector<int32_t>;
using namespace std::chrono_literals;

// Begins with the closing quote, so a test puts the rejected protocol text between "protocol '"
// and this tail. With an empty object that text is empty and the message starts "protocol '' is
// not supported".
const std::string kUnsupportedTail = "' is not supported on Windows (AWG, OPENVPN and XRAY are)";

// One row of the reply table. The alternative held by expected (error, not implemented or value)
// decides which comparison ExpectReply makes; args written as {} is a default value, used by the
// rows that call without an argument.
struct ReplyCase {
  const char* name;
  const char* method;
  EncodableValue args;
  MethodReply expected;
};

// Names the kind of a reply for ExpectReply's failure message. For an error it adds code and
// message; the value of a success is not printed.
std::string Describe(const MethodReply& reply) {
  if (const auto* e = std::get_if<MethodError>(&reply))
    return "error " + e->code + ": " + e->message;
  if (std::holds_alternative<NotImplementedReply>(reply)) return "not implemented";
  return "success";
}

// Compares the kinds first and then the content. Two not-implemented replies are equal by kind
// alone, and the third member of an error is left out of the comparison.
void ExpectReply(const MethodReply& actual, const MethodReply& expected) {
  // Ends this function on a mismatch, because the std::get calls below would throw on the wrong
  // alternative. It ends only this helper, so the calling test goes on with its next statement.
  ASSERT_EQ(actual.index(), expected.index()) << Describe(actual);
  if (const auto* e = std::get_if<MethodError>(&expected)) {
    EXPECT_EQ(std::get<MethodError>(actual).code, e->code);
    EXPECT_EQ(std::get<MethodError>(actual).message, e->message);
  } else if (const auto* v = std::get_if<EncodableValue>(&expected)) {
    EXPECT_EQ(std::get<EncodableValue>(actual), *v);
  }
}

// Runs each row as a single call on a channel of its own. The expected errors fix exact codes and
// messages, so a changed wording fails here as well as a changed decision.
TEST(TunnelControlChannel, AnswersEveryMethodAsItsTableSays) {
  const MethodError bad_connect{"bad_args", "amneziaConnect expects [envelopeJson]", {}};
  const MethodError bad_hotspot{"bad_args", "configureHotspot expects [ssid, pass]", {}};
  const std::vector<ReplyCase> cases = {
      {"connect without argument", "amneziaConnect", {}, bad_connect},
      {"connect with empty list", "amneziaConnect", EncodableList{}, bad_connect},
      {"connect with a number", "amneziaConnect", EncodableList{int32_t{5}}, bad_connect},
      {"connect with empty text", "amneziaConnect", EncodableList{""}, bad_connect},
      {"connect with a bare text", "amneziaConnect", "{\"protocol\":\"XRAY\"}", bad_connect},
      {"empty object", "amneziaConnect", EncodableList{"{}"},
       MethodError{"unsupported_protocol", "protocol '" + kUnsupportedTail, {}}},
      {"not JSON", "amneziaConnect", EncodableList{"not json"},
       MethodError{"unsupported_protocol", "protocol '" + kUnsupportedTail, {}}},
      {"lower-case awg", "amneziaConnect", EncodableList{"{\"protocol\":\"awg\"}"},
       MethodError{"unsupported_protocol", "protocol 'awg" + kUnsupportedTail, {}}},
      {"protocol not a string", "amneziaConnect", EncodableList{"{\"protocol\":3}"},
       MethodError{"unsupported_protocol", "protocol '" + kUnsupportedTail, {}}},
      {"ping without argument", "getRealPing", {}, EncodableValue(int32_t{10000})},
      {"ping with one item", "getRealPing", EncodableList{"v2"}, EncodableValue(int32_t{10000})},
      {"ping with empty config", "getRealPing", EncodableList{"v2", ""},
       EncodableValue(int32_t{10000})},
      {"ping with config", "getRealPing", EncodableList{"v2", "{}", "https://t"},
       EncodableValue(int32_t{42})},
      {"traffic before any tunnel",
       "getTunTraffic",
       {},
       EncodableValue(EncodableList{int64_t{0}, int64_t{0}})},
      {"labels", "setNotificationLabels", EncodableList{"{\"a\":\"b\"}"}, EncodableValue()},
      {"network check", "networkConnectionCheck", {}, EncodableValue(true)},
      {"hotspot status",
       "getHotspotStatus",
       {},
       EncodableValue(EncodableList{int32_t{0}, "OrvantaNet", "s3cret-pass"})},
      {"hotspot enable without argument", "setHotspotEnabled", {}, EncodableValue()},
      {"configure with one text", "configureHotspot", EncodableList{"net"}, bad_hotspot},
      {"configure with a number", "configureHotspot", EncodableList{"net", int32_t{1}},
       bad_hotspot},
      {"configure with empty texts", "configureHotspot", EncodableList{"", ""}, EncodableValue()},
      {"request status", "amneziaRequestStatus", {}, EncodableValue()},
      {"stop", "stopVpnTunnel", {}, EncodableValue()},
      {"disconnect alias", "amneziaDisconnect", {}, EncodableValue()},
      {"unknown method", "somethingElse", {}, NotImplementedReply{}},
      {"method names are case-sensitive", "StopVpnTunnel", {}, NotImplementedReply{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each row keeps the effects of one call, such as a stop or a hotspot
    // setting, out of the next row's reply.
    ChannelHarness h;
    ExpectReply(h.Call(c.method, c.args), c.expected);
    h.Settle();
    // Checked after Settle, so a state sent late by a worker would be seen too. Rows with a
    // success are left out, because a connect or stop may rightly send states.
    if (std::holds_alternative<MethodError>(c.expected)) {
      EXPECT_TRUE(h.states().empty()) << "no state follows an error reply";
    }
  }
}

TEST(TunnelControlChannel, LogsEntryAndExitOfEveryMethodButTraffic) {
  ChannelHarness h;
  // Makes the AWG connect below take its rejected-config path, so the exit line is checked on that
  // early return too.
  h.engines.awg.build_succeeds = false;
  // Every method of the table, on its answering and its error paths, and an unknown name.
  const std::vector<std::pair<std::string, EncodableValue>> calls = {
      {"amneziaConnect", EncodableList{"{\"protocol\":\"XRAY\"}"}},
      {"amneziaConnect", {}},
      {"amneziaConnect", EncodableList{"{}"}},
      {"amneziaConnect", EncodableList{"{\"protocol\":\"AWG\"}"}},
      {"stopVpnTunnel", {}},
      {"amneziaDisconnect", {}},
      {"amneziaRequestStatus", {}},
      {"getTunTraffic", {}},
      {"getRealPing", EncodableList{"v2", "{}", "https://t"}},
      {"getRealPing", {}},
      {"setNotificationLabels", {}},
      {"networkConnectionCheck", {}},
      {"getHotspotStatus", {}},
      {"setHotspotEnabled", EncodableList{false}},
      {"configureHotspot", EncodableList{"net", "pass"}},
      {"configureHotspot", {}},
      {"somethingElse", {}},
  };
  // Built from the same list that drives the calls: each call adds an entry line and an exit line,
  // and the traffic query adds neither.
  std::vector<std::string> expected;
  for (const auto& [method, args] : calls) {
    h.Call(method, args);
    // Skips the expectation, not the call: the method has been invoked by now, and the loop over
    // the log checks that it left no trace.
    if (method == "getTunTraffic") continue;
    expected.push_back("[orvanta/chan] >> " + method);
    expected.push_back("[orvanta/chan] << " + method);
  }
  // The UI thread logs in order: once the last call's exit is written, so is everything before.
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] << somethingElse"));
  std::vector<std::string> entries_and_exits;
  for (const auto& line : h.logs.Lines()) {
    // rfind with position 0 matches only at the start of the line, so this is a prefix test. Other
    // lines, such as the one about a rejected config, are not collected but still go through the
    // check below.
    if (line.rfind("[orvanta/chan] >> ", 0) == 0 || line.rfind("[orvanta/chan] << ", 0) == 0)
      entries_and_exits.push_back(line);
    EXPECT_EQ(line.find("getTunTraffic"), std::string::npos) << line;
  }
  // Comparing whole lists catches a missing, a doubled and a reordered line alike, and also an
  // exit that slips behind the next call's entry.
  EXPECT_EQ(entries_and_exits, expected);
}

// A method name comes from the application side and is written to the log, so a line break in it
// could start what looks like a separate, genuine entry.
TEST(TunnelControlChannel, AMethodNameCannotForgeALogLine) {
  ChannelHarness h;
  const std::string forged = "[orvanta/chan] disconnect complete";
  // After the line break comes a complete stamp and message, so that, written raw, the second half
  // would look like a line of the log's own.
  const std::string name = "x\n" + std::string(host_test::CapturingLog::kStamp) + forged;
  ExpectReply(h.Call(name), NotImplementedReply{});
  // The line break is expected as the four characters \x0a, which keeps the whole name on one
  // line.
  const std::string escaped = "x\\x0a" + std::string(host_test::CapturingLog::kStamp) + forged;
  EXPECT_TRUE(h.logs.WaitForLine("[orvanta/chan] >> " + escaped));
  ASSERT_TRUE(h.logs.WaitForLine("[orvanta/chan] << " + escaped));
  // The text does occur inside the two escaped lines, so the count of 0 is about it standing as a
  // line of its own.
  EXPECT_EQ(h.logs.CountLines(forged), 0);
}

// The config is built before the connect is answered, so a failure comes back as an error reply
// and not as a failed state. Compare the next test, where a failing engine is still answered with
// success.
TEST(TunnelControlChannel, RejectedAwgConfigAnswersBadConfigAndStartsNothing) {
  ChannelHarness h;
  h.engines.awg.build_succeeds = false;
  ExpectReply(h.Call("amneziaConnect", EncodableList{"{\"protocol\":\"AWG\"}"}),
              MethodError{"bad_config", "missing [Interface] private key", {}});
  // Gives a wrongly started worker the time to send a state or reach the engine before the two
  // checks below.
  h.Settle();
  EXPECT_TRUE(h.states().empty());
  EXPECT_EQ(h.engines.awg.connects, 0);
  EXPECT_TRUE(
      h.logs.WaitForLine("[orvanta/chan] AWG config rejected: missing [Interface] private key"));
}

// Fixes which states a connect itself sends. AWG sends 3 before its outcome is known, so a failure
// reads 3, 32; Xray sends 3 only on the way to 31, so a failure is a bare 32; a successful OpenVPN
// connect stops at 3.
TEST(TunnelControlChannel, ConnectsReportTheirStatesPerProtocol) {
  struct Case {
    const char* protocol;
    bool succeeds;
    States expected;
  };
  for (const auto& c : std::vector<Case>{{"AWG", true, {3, 31}},
                                         {"AWG", false, {3, 32}},
                                         {"XRAY", true, {3, 31}},
                                         {"XRAY", false, {32}},
                                         {"OPENVPN", true, {3}},
                                         {"OPENVPN", false, {32}}}) {
    SCOPED_TRACE(std::string(c.protocol) + (c.succeeds ? " succeeds" : " fails"));
    ChannelHarness h;
    // All three engines get the row's outcome, so the row does not have to pick the one its
    // protocol leads to.
    h.engines.awg.connect_succeeds = c.succeeds;
    h.engines.xray.connect_succeeds = c.succeeds;
    h.engines.openvpn.connect_succeeds = c.succeeds;
    const std::string envelope = std::string("{\"protocol\":\"") + c.protocol + "\"}";
    // The reply is the same in the failing rows: it says that the connect was accepted, and the
    // caller learns the outcome from the states.
    ExpectReply(h.Call("amneziaConnect", EncodableList{envelope}), EncodableValue());
    h.Settle();
    EXPECT_EQ(h.states(), c.expected);
  }
}

// The connect sends 3 and 31, and the monitor's tick afterwards sends 31 once more, so whoever
// listens must accept the same state twice in a row.
TEST(TunnelControlChannel, SuccessfulAwgConnectIsReportedAgainByTheMonitor) {
  ChannelHarness h;
  h.engines.awg.rx = 1000;
  h.engines.awg.tx = 200;
  h.Call("amneziaConnect", EncodableList{"{\"protocol\":\"AWG\"}"});
  h.Settle();
  h.Tick();
  EXPECT_EQ(h.states(), (States{3, 31, 31}));
  // The pair is received bytes first, then sent bytes, as 64-bit integers.
  ExpectReply(h.Call("getTunTraffic"), EncodableValue(EncodableList{int64_t{1000}, int64_t{200}}));
  {
    // The engine's mutex is held while its list of configs is read.
    std::lock_guard lock(h.engines.awg.mutex);
    ASSERT_EQ(h.engines.awg.configs.size(), 1u);
  }
}

// A first connect is parked while it holds the connect lock, and a second one must give up at once
// instead of queueing. How it gives up depends on its protocol: Xray reports 32, AWG has already
// sent 3 and adds 32, OpenVPN sends nothing.
TEST(TunnelControlChannel, BusyConnectLockDropsConnects) {
  struct Case {
    const char* protocol;
    States expected_from_second;
    // Null means that the row expects no particular log line.
    const char* busy_line;
  };
  for (const auto& c : std::vector<Case>{
           {"XRAY",
            {32},
            "[orvanta/chan] BUSY: another connect/disconnect still in flight; ignoring"},
           {"AWG",
            {3, 32},
            "[orvanta/chan] BUSY: another connect/disconnect still in flight; ignoring AWG"},
           {"OPENVPN", {}, nullptr}}) {
    SCOPED_TRACE(c.protocol);
    ChannelHarness h;
    Gate stall;
    // The hook runs inside the engine's connect, that is, with the connect lock taken, and keeps
    // it taken until the Gate opens.
    h.engines.openvpn.during_connect = [&] { stall.Pass(); };
    h.Call("amneziaConnect", EncodableList{"{\"protocol\":\"OPENVPN\"}"});
    ASSERT_TRUE(stall.WaitForArrivals(1));  // the first connect holds the lock

    const std::string envelope = std::string("{\"protocol\":\"") + c.protocol + "\"}";
    ExpectReply(h.Call("amneziaConnect", EncodableList{envelope}), EncodableValue());
    // The second connect's worker ends by itself while the first is still stalled.
    ASSERT_TRUE(h.channel->WaitForWorkers(10s, 1));
    // For OPENVPN the expected size is 0, so the condition holds from the start; the other rows
    // wait up to two seconds for the queued states to be delivered.
    h.loop.RunUntil([&] { return h.states().size() >= c.expected_from_second.size(); }, 2s);
    // The parked connect has sent nothing so far, so the whole list belongs to the second call.
    EXPECT_EQ(h.states(), c.expected_from_second);
    if (c.busy_line) {
      EXPECT_TRUE(h.logs.WaitForLine(c.busy_line));
    }

    // Must come before Settle: the first worker cannot end while the Gate is closed.
    stall.Open();
    h.Settle();
    // The one connect counted is the parked one. In the OPENVPN row this shows that the second
    // call never reached the engine.
    EXPECT_EQ(h.engines.openvpn.connects, 1);
    EXPECT_EQ(h.engines.xray.envelopes.size(), 0u);
    EXPECT_EQ(h.engines.awg.connects, 0);
  }
}

// A stop does not ask first whether something runs: each engine is told to stop once, and 41 is
// sent even though no tunnel was up, so a caller waiting for the end gets its answer.
TEST(TunnelControlChannel, StopWithNothingConnectedStillEndsWith41) {
  ChannelHarness h;
  ExpectReply(h.Call("stopVpnTunnel"), EncodableValue());
  h.Settle();
  EXPECT_EQ(h.states(), States{41});
  EXPECT_EQ(h.engines.openvpn.stops, 1);
  EXPECT_EQ(h.engines.xray.stops, 1);
  EXPECT_EQ(h.engines.awg.removals, 1);
  EXPECT_TRUE(h.logs.WaitForLine("[orvanta/chan] disconnect complete"));
}

// Unlike a second connect, a disconnect is not turned away by the held lock but waits for it.
TEST(TunnelControlChannel, DisconnectWaitsForTheConnectInProgress) {
  ChannelHarness h;
  Gate stall;
  h.engines.xray.during_connect = [&] { stall.Pass(); };
  h.Call("amneziaConnect", EncodableList{"{\"protocol\":\"XRAY\"}"});
  ASSERT_TRUE(stall.WaitForArrivals(1));
  h.Call("stopVpnTunnel");
  // The condition is never true, so the loop runs for the full 50 ms. That gives a disconnect that
  // failed to wait the chance to show its 41.
  h.loop.RunUntil([] { return false; }, 50ms);
  // Empty also means that the parked Xray connect has not sent its 3 yet.
  EXPECT_TRUE(h.states().empty());
  stall.Open();
  h.Settle();
  // 31 before 41 shows that the connect ran to its end before the disconnect began its part.
  EXPECT_EQ(h.states(), (States{3, 31, 41}));
  EXPECT_FALSE(h.engines.xray.running);
}

// The reverse of the test above: the disconnect holds the lock and the connect does not wait for
// it.
TEST(TunnelControlChannel, XrayConnectDuringADisconnectFailsAtOnce) {
  ChannelHarness h;
  Gate stall;
  h.engines.openvpn.during_stop = [&] { stall.Pass(); };  // the disconnect stops OpenVPN first
  h.Call("stopVpnTunnel");
  ASSERT_TRUE(stall.WaitForArrivals(1));
  h.Call("amneziaConnect", EncodableList{"{\"protocol\":\"XRAY\"}"});
  // The disconnect is still parked, so a state that arrives now can only come from the connect.
  h.loop.RunUntil([&] { return !h.states().empty(); }, 5s);
  EXPECT_EQ(h.states(), (States{32}));
  stall.Open();
  h.Settle();
  EXPECT_EQ(h.states(), (States{32, 41}));
  // The connect was turned away before the engine saw its envelope, so nothing is left running
  // after the final 41.
  EXPECT_TRUE(h.engines.xray.envelopes.empty());
}

// A request sends the state even if it has not changed, while a tick sends a changed one. Here
// that gives 41 for the first request, 31 for the tick and 31 again for the second request.
TEST(TunnelControlChannel, RequestStatusResendsTheMonitorsState) {
  ChannelHarness h;
  h.Call("amneziaRequestStatus");
  h.Settle();
  EXPECT_EQ(h.states(), States{41});
  // Set on the engine directly, so the monitor finds a running tunnel without any connect having
  // sent states.
  h.engines.xray.running = true;
  h.Tick();
  h.Call("amneziaRequestStatus");
  h.Settle();
  EXPECT_EQ(h.states(), (States{41, 31, 31}));
}

TEST(TunnelControlChannel, PingMeasuresWithTheGivenConfigAndUrl) {
  ChannelHarness h;
  // Differs from the 42 that the reply table gets from an unchanged engine, so the reply must
  // carry this measurement.
  h.engines.xray.ping = 87;
  // The first item may be of any type, here a number, and the address may be missing; the engine
  // then receives an empty one, recorded below as "{cfg}|".
  ExpectReply(h.Call("getRealPing", EncodableList{int32_t{9}, "{cfg}"}),
              EncodableValue(int32_t{87}));
  ExpectReply(h.Call("getRealPing", EncodableList{"v2", "{cfg}", "https://t"}),
              EncodableValue(int32_t{87}));
  h.Settle();
  std::lock_guard lock(h.engines.xray.mutex);
  EXPECT_EQ(h.engines.xray.pings, (std::vector<std::string>{"{cfg}|", "{cfg}|https://t"}));
}

TEST(TunnelControlChannel, PingReplyAfterTheMessengerIsGoneIsDropped) {
  ChannelHarness h;
  Gate stall;
  h.engines.xray.during_ping = [&] { stall.Pass(); };
  std::optional<MethodReply> reply;
  // Invoked directly instead of through Call, because the reply has to be still outstanding while
  // the messenger is destroyed.
  h.app_side->InvokeMethod("getRealPing", EncodableList{"v2", "{}", "u"},
                           [&](MethodReply r) { reply = r; });
  h.loop.RunPending();  // delivers the call; its worker then stalls in the measurement
  ASSERT_TRUE(stall.WaitForArrivals(1));
  // The application side is built on the bridge's messenger, so it goes first.
  h.app_side.reset();
  h.bridge.reset();  // the window, and the messenger with it, are gone
  stall.Open();
  // Lets the released worker finish and try to answer. The reply must be dropped without touching
  // the destroyed messenger.
  h.Settle();
  EXPECT_FALSE(reply.has_value());
}

// The hotspot is switched on only while a tunnel runs. Without one the request is logged and
// ignored, although the caller still gets a normal reply.
TEST(TunnelControlChannel, HotspotWorkersFollowTheXrayEngine) {
  ChannelHarness h;
  h.Call("setHotspotEnabled", EncodableList{true});
  h.Settle();
  EXPECT_TRUE(h.logs.WaitForLine("[orvanta/chan] hotspot enable ignored: no tunnel running"));
  EXPECT_TRUE(h.engines.hotspot.Calls().empty());

  h.engines.xray.running = true;
  h.Call("setHotspotEnabled", EncodableList{true});
  // Counts as false and therefore stops the hotspot, which yields the "stop" entry below.
  h.Call("setHotspotEnabled", EncodableList{"yes"});  // not a boolean: false
  h.Call("configureHotspot", EncodableList{"", ""});
  h.Settle();
  auto calls = h.engines.hotspot.Calls();
  // The three calls run on workers and may reach the hotspot in any order, so the list is sorted
  // before it is compared.
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"configure /", "start Orvanta", "stop"}));
}

// Building the harness registers the channel, and that alone starts the cleanup; no method is
// called here.
TEST(TunnelControlChannel, RegistrationRunsTheStartupCleanup) {
  ChannelHarness h;
  EXPECT_EQ(h.engines.awg.leftover_removals, 1);
  EXPECT_EQ(h.engines.routes.removals, 1);
  EXPECT_EQ(h.engines.firewall.leftover_removals, 1);
  EXPECT_TRUE(h.logs.WaitForLine("[orvanta/chan] startup cleanup: done"));
  EXPECT_TRUE(h.states().empty()) << "a fresh start with nothing running sends no state";
}

// The secret is sent once inside a connect envelope and once as the hotspot passphrase, and must
// appear in no line of the log.
TEST(TunnelControlChannel, NoLogLineCarriesAnEnvelopeOrPassphrase) {
  ChannelHarness h;
  const std::string secret = "PRIVATEKEY-abc123";
  h.Call("amneziaConnect",
         EncodableList{"{\"protocol\":\"AWG\",\"awg_config_data\":{\"key\":\"" + secret + "\"}}"});
  h.Call("configureHotspot", EncodableList{"net", secret});
  h.Settle();
  // Waits for the last call's exit line, so the loop does not scan a log that is still being
  // written.
  h.logs.WaitForLine("[orvanta/chan] << configureHotspot");
  for (const auto& line : h.logs.Lines()) {
    EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

// The window goes away: the channel is detached, then the messenger may be destroyed. A state
// sent before or after that is dropped; it never reaches a messenger that is gone.
TEST(TunnelControlChannel, StatesAfterTheWindowHasGoneAreDropped) {
  struct Case {
    const char* name;
    bool emitted_before_detach;  // its send is already queued for the UI thread
    bool messenger_destroyed;
  };
  for (const auto& c : std::vector<Case>{{"queued, messenger kept", true, false},
                                         {"queued, messenger destroyed", true, true},
                                         {"emitted later, messenger kept", false, false},
                                         {"emitted later, messenger destroyed", false, true}}) {
    SCOPED_TRACE(c.name);
    ChannelHarness h;
    // Gives the monitor a change to report; without it a tick would send nothing and the test
    // would prove nothing.
    h.engines.xray.running = true;
    // Ticks the monitor without running the loop, so the send is still waiting when Detach is
    // called.
    if (c.emitted_before_detach) h.channel->monitor().Tick();
    // Comes before the messenger is destroyed, in the order that a closing window has to keep.
    h.channel->Detach();
    if (c.messenger_destroyed) {
      h.app_side.reset();
      h.bridge.reset();
    } else {
      // Detach has taken the handler off the messenger, so a method that otherwise answers true is
      // now unknown.
      ExpectReply(h.Call("networkConnectionCheck"), NotImplementedReply{});
    }
    if (!c.emitted_before_detach) h.channel->monitor().Tick();
    h.Settle();
    EXPECT_TRUE(h.states().empty());
    // The state is logged in all four rows, also when it is not delivered: a log line is no proof
    // that the application received it.
    EXPECT_TRUE(h.logs.WaitForLine("[orvanta/chan] emit state 31"));
  }
}

// Replays a window closing and another opening in the same process: the channel object stays,
// while the bridge and the application side are made anew.
TEST(TunnelControlChannel, ANewWindowRegistersOnItsOwnMessenger) {
  ChannelHarness h;
  h.channel->Detach();
  h.app_side.reset();
  h.bridge.reset();

  h.bridge.emplace(h.loop.Poster());
  // The recorder listened on the destroyed messenger, so it has to be attached to the new one
  // before states can be seen.
  h.recorder.Listen(h.bridge->app());
  h.channel->Register(h.bridge->host(), h.loop.Poster());
  h.app_side.emplace(h.bridge->app(), host::kTunnelChannelName);
  h.Settle();  // the start-up cleanup of this registration holds the connect lock meanwhile
  ExpectReply(h.Call("networkConnectionCheck"), EncodableValue(true));
  h.engines.xray.running = true;
  h.Tick();
  EXPECT_EQ(h.states(), States{31});
}

}  // namespace

namespace {

// Every AmneziaWG connect that holds the connect lock and every disconnect starts a new
// connection generation; a connect turned away as busy does not. Xray and OpenVPN connects
// leave it to their engines, which start one only once past their first checks (these
// scripted ones never do).
TEST(TunnelControlChannel, ConnectsAndDisconnectsBumpTheConnectionGeneration) {
  struct Case {
    const char* protocol;
    bool busy;
    // How far the connect alone should move the counter; the disconnect afterwards adds one in
    // every row.
    std::uint64_t generations;
  } cases[] = {{"XRAY", false, 0}, {"AWG", false, 1}, {"OPENVPN", false, 0},
               {"XRAY", true, 0},  {"AWG", true, 0},  {"OPENVPN", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.protocol) + (c.busy ? " busy" : ""));
    ChannelHarness h;
    auto& state = h.channel->state();
    const auto before = state.connection_generation.load();
    {
      // Created unlocked and locked only in the busy rows. The test thread then plays the other
      // connect that is still in flight.
      std::unique_lock lock(state.connect_mutex, std::defer_lock);
      if (c.busy) lock.lock();
      h.Call("amneziaConnect", EncodableList{std::string("{\"protocol\":\"") + c.protocol + "\"}"});
      // Waits inside the block, so that the worker meets the lock while it is still held.
      h.channel->WaitForWorkers(10s);
    }
    h.Settle();
    EXPECT_EQ(state.connection_generation - before, c.generations);
    // The lock has been released by now; a disconnect waits for it and would otherwise never
    // finish.
    h.Call("stopVpnTunnel");
    h.Settle();
    // For AWG without contention this is 1 + 1 = 2, for the other rows 0 + 1 = 1.
    EXPECT_EQ(state.connection_generation - before, c.generations + 1);
  }
}

}  // namespace
