/*
 * Drives the Xray and AmneziaWG channels, the delay probe and the hotspot calls over a messenger,
 * and checks what reaches the other end and what comes back. Some tests answer with the real
 * tunnel channel over scripted engines, others with a peer whose replies the test writes. A
 * connect sends its labels, waits for their answer, then sends the envelope; states come back on a
 * separate event stream. Replies and states need the event loop to run, so tests wait on a task or
 * on a condition before they compare.
 */
#include <gtest/gtest.h>

#include <QtGlobal>
#include <algorithm>

#include "app/data/models/dashboard_values.h"
#include "app/logic/tunnel_bridge/amnezia_channel.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "app/logic/tunnel_bridge/real_ping_probe.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "messaging/method_channel.h"
#include "tests/app/logic/tunnel_bridge/channel_fixture.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using messaging::EncodableList;
using messaging::EncodableValue;
using messaging::StandardMethodCodec;

// Holds an address with outer spaces and the DNS placeholder both with a port and alone, so the
// expected envelope fixes what becomes of each.
constexpr auto kXrayOutbounds =
    R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":" srv.example ","port":443}]}},{"protocol":"freedom","tag":"dns-out","settings":{"redirect":"LOCAL_DNS_IP:53","alt":"LOCAL_DNS_IP"}}])";

// A peer on the host side whose answers the test writes.
class ScriptedPeer {
 public:
  // The handler captures this object, so the peer must stay in place while it is registered.
  explicit ScriptedPeer(messaging::BinaryMessenger& hostSide)
      : channel_(hostSide, conf::kChannelName) {
    channel_.SetMethodCallHandler(
        [this](const messaging::MethodCall& call, std::unique_ptr<messaging::MethodResult> result) {
          // Recorded before the call is held or answered, so the list also shows calls still
          // waiting. A held call skips answer; with neither function set the result is dropped
          // without a reply.
          calls.push_back(call.method);
          if (hold && hold(call)) {
            held.push_back(std::move(result));
          } else if (answer) {
            answer(call, *result);
          }
        });
  }
  // The messenger outlives the peer, so the handler is removed before the members it uses are
  // gone.
  ~ScriptedPeer() { channel_.SetMethodCallHandler(nullptr); }

  // Returning true keeps the call's result in held until the test completes it.
  std::function<bool(const messaging::MethodCall&)> hold;
  std::function<void(const messaging::MethodCall&, messaging::MethodResult&)> answer;
  std::vector<std::string> calls;
  std::vector<std::unique_ptr<messaging::MethodResult>> held;

 private:
  messaging::MethodChannel channel_;
};

class Bridges : public test::ChannelFixture {};

TEST_F(Bridges, XrayConnectSendsTheLabelsThenTheEnvelope) {
  test::TunnelPeer peer(bridge.host());
  std::vector<qint64> states;
  V2rayChannel& xray = ctx().get<V2rayChannel>();
  // Connected before the tunnel is toggled, so the first state is not missed.
  QObject::connect(&xray.pressureConnectionStream(), &ConnectionStateStream::stateReceived,
                   [&](qint64 code) { states.push_back(code); });
  // The settings of the envelope golden.
  selectDns("3");
  store().setShareVpnKey("1");
  store().setSplitTunnelMode(1);
  // Keys a and c hold the same path, so the expected envelope also fixes how a duplicate is
  // treated.
  for (const auto& [key, app] : std::vector<std::pair<std::string, std::string>>{
           {"a", "C:/Apps/a.exe"}, {"b", "C:/Apps/b.exe"}, {"c", "C:/Apps/a.exe"}})
    storage.storage().directedAppBox().put(key, app);

  // failureOf turns an exception into its text; no value means that the call succeeded.
  EXPECT_EQ(QCoro::waitFor(test::failureOf(xray.toggleV2rayVpn(
                "Germany", test::xrayConfig(kXrayOutbounds), true, false, " fallback.example "))),
            std::nullopt);
  // The engine is started on a worker, and its states then travel through the event loop. Both
  // waits are needed before the envelope and the states are compared.
  peer.channel->WaitForWorkers(10s);
  ASSERT_TRUE(test::runUntil([&] { return states.size() >= 2; }));

  const int labels = peer.positionOf("[orvanta/chan] >> setNotificationLabels");
  const int connect = peer.positionOf("[orvanta/chan] >> amneziaConnect");
  // Checked first, because with a negative position for the labels the order check below would
  // pass for any connect.
  ASSERT_GE(labels, 0);
  EXPECT_GT(connect, labels);
  ASSERT_EQ(peer.engines.xray.envelopes.size(), 1u);
  EXPECT_EQ(peer.engines.xray.envelopes[0], test::golden("envelope_xray.json"));
  EXPECT_EQ(states, (std::vector<qint64>{3, 31}));
}

TEST_F(Bridges, TheEnvelopeWaitsForTheLabelsAnswer) {
  ScriptedPeer peer(bridge.host());
  // Only the labels are held; a connect sent too early would be answered and recorded at once.
  peer.hold = [](const messaging::MethodCall& call) {
    return call.method == "setNotificationLabels";
  };
  peer.answer = [](const messaging::MethodCall&, messaging::MethodResult& result) {
    result.Success();
  };
  // Both connects are started before either is waited for, so two of them are in flight over the
  // same channel.
  auto xrayConnect = test::failureOf(
      ctx().get<V2rayChannel>().toggleV2rayVpn("L", test::xrayConfig(kXrayOutbounds), false));
  AmneziaChannel amnezia(ctx());  // outlives its task, as a caller's must
  auto awgConnect =
      amnezia.connect(ProtocolType::amneziawg_protocol, Json::object(), "d", std::nullopt);
  // One held call from each protocol.
  ASSERT_TRUE(test::runUntil([&] { return peer.held.size() == 2; }));
  // Nothing else arrives while the labels are unanswered.
  QCoreApplication::processEvents();
  EXPECT_EQ(peer.calls,
            (std::vector<std::string>{"setNotificationLabels", "setNotificationLabels"}));
  // Each answer releases the connect that was waiting for it, and only then do the envelopes go
  // out.
  for (auto& result : peer.held) result->Success();
  EXPECT_EQ(QCoro::waitFor(std::move(xrayConnect)), std::nullopt);
  EXPECT_EQ(QCoro::waitFor(std::move(awgConnect)), std::nullopt);
  EXPECT_EQ(peer.calls, (std::vector<std::string>{"setNotificationLabels", "setNotificationLabels",
                                                  "amneziaConnect", "amneziaConnect"}));
}

TEST_F(Bridges, LabelsText) {
  ScriptedPeer peer(bridge.host());
  std::vector<std::string> labels;
  peer.answer = [&](const messaging::MethodCall& call, messaging::MethodResult& result) {
    // The labels travel as one JSON text, the first element of the argument list.
    if (call.method == "setNotificationLabels")
      labels.push_back(*std::get<EncodableList>(call.arguments)[0].As<std::string>());
    result.Success();
  };
  QCoro::waitFor(test::failureOf(
      ctx().get<V2rayChannel>().toggleV2rayVpn("Germany", test::xrayConfig("[]"), false)));
  // The temporary channel lives to the end of the full expression, which includes the wait, so it
  // outlives its task.
  QCoro::waitFor(AmneziaChannel(ctx()).connect(ProtocolType::amneziawg_protocol, Json::object(),
                                               "d", std::nullopt));
  // The Xray labels end with a title made from the server's name; the AmneziaWG labels have the
  // same first five entries and no title.
  EXPECT_EQ(
      labels,
      (std::vector<std::string>{
          R"({"connected":"t:connected","connecting":"t:connecting","disconnected":"t:notConnected","connect":"t:connect","disconnect":"t:disconnect","connectedTitle":"Connected to Germany"})",
          R"({"connected":"t:connected","connecting":"t:connecting","disconnected":"t:notConnected","connect":"t:connect","disconnect":"t:disconnect"})"}));
}

TEST_F(Bridges, AwgRepliesAndFailuresBecomeTexts) {
  test::TunnelPeer peer(bridge.host());
  AmneziaChannel awg(ctx());
  const Json authorization = json::parse(R"({"hostName":"awg.example","PrivateKey":"k"})");

  // A configuration the engine cannot build comes back as a returned text, not as an exception,
  // and the engine is not started.
  peer.engines.awg.build_succeeds = false;
  EXPECT_EQ(QCoro::waitFor(
                awg.connect(ProtocolType::amneziawg_protocol, authorization, "d", std::nullopt)),
            "t:serverSettingsUnusable");
  peer.channel->WaitForWorkers(10s);
  EXPECT_EQ(peer.engines.awg.connects, 0);

  peer.engines.awg.build_succeeds = true;
  // The same authorization as JSON text instead of an object is accepted too.
  EXPECT_EQ(QCoro::waitFor(awg.connect(ProtocolType::amneziawg_protocol, authorization.dump(), "d",
                                       std::nullopt)),
            std::nullopt);
  // The connect runs on a worker, so it has to end before the counter is read.
  peer.channel->WaitForWorkers(10s);
  EXPECT_EQ(peer.engines.awg.connects, 1);

  // An input the envelope cannot be made from never reaches the Windows program.
  EXPECT_EQ(
      QCoro::waitFor(awg.connect(ProtocolType::openvpn_protocol, Json("text"), "d", std::nullopt)),
      "t:serverSettingsUnusable");
  // The refused build and the successful connect make two; the third attempt failed on the
  // client's side and added none.
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> amneziaConnect"), 2);
}

TEST_F(Bridges, XrayErrorRepliesAreThrown) {
  ScriptedPeer peer(bridge.host());
  peer.answer = [](const messaging::MethodCall& call, messaging::MethodResult& result) {
    if (call.method == "amneziaConnect") {
      result.Error("unsupported_protocol", "no");
    } else {
      result.Success();
    }
  };
  // A refusal is thrown as its code and message joined by a colon.
  EXPECT_EQ(QCoro::waitFor(test::failureOf(
                ctx().get<V2rayChannel>().toggleV2rayVpn("L", test::xrayConfig("[]"), false))),
            "unsupported_protocol: no");
  // The failure comes before the connect call: had the envelope been sent, the peer's
  // unsupported_protocol would have come back instead.
  EXPECT_EQ(QCoro::waitFor(test::failureOf(ctx().get<V2rayChannel>().toggleV2rayVpn(
                "L", test::xrayConfig(test::tooDeepJson()), false))),
            "the document is nested deeper than the limit");
}

// What a protocol's connect ends in: its returned text, "thrown: " and the failure, or "".
QCoro::Task<std::string> outcomeOf(QCoro::Task<std::optional<std::string>> task) {
  // Folding both endings into one string lets the table below hold one expected value per
  // protocol, whether it was returned or thrown.
  try {
    const std::optional<std::string> text = co_await std::move(task);
    co_return text.value_or("");
  } catch (const std::exception& e) {
    co_return "thrown: " + std::string(e.what());
  }
}

// Collects the warnings written while it lives.
class WarningLog {
 public:
  WarningLog() {
    // The list is shared by all instances, so lines from an earlier one are dropped first. Two
    // logs alive at once would mix their lines.
    lines().clear();
    // Qt takes a plain function pointer, so the lambda cannot capture and has to write to static
    // storage. The message type is not looked at: debug lines are kept as well.
    previous_ = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines().push_back(text); });
  }
  // Puts back the handler that was active before, since the setting is process-wide.
  ~WarningLog() { qInstallMessageHandler(previous_); }
  static std::vector<QString>& lines() {
    static std::vector<QString> collected;
    return collected;
  }
  static bool has(const std::string& part) {
    return std::any_of(lines().begin(), lines().end(), [&](const QString& line) {
      return line.toStdString().find(part) != std::string::npos;
    });
  }

 private:
  QtMessageHandler previous_;
};

// The Windows program's refusals reach the user as translated texts, the English in the log.
// A missing component is named on both protocols; the other refusals keep the Xray protocol's throw
// (its caller shows the failed connection).
TEST_F(Bridges, RefusalsReachTheUserTranslated) {
  // The two component keys return patterns whose braces take the file names, so the table shows
  // that the names are filled in. Other keys come back with the prefix t:.
  ctx().get<UtilServices>().translate = [](std::string_view key) {
    if (key == "componentMissing") return std::string("missing: {}");
    if (key == "componentsMissing") return std::string("all missing: {}");
    return "t:" + std::string(key);
  };
  struct Case {
    const char* code;
    std::string message;
    const char* tunnelProtocol;  // AmneziaWG and OpenVPN
    const char* xrayProtocol;
  };
  // 61 letters and the ending make 65 characters, too long to be shown as a file name.
  const std::string longName = std::string(61, 'a') + ".dll";
  // Up to four names are shown; five give the general text. The list must be separated by exactly
  // a comma and a space, so a missing space or a trailing separator refuses it. One unfit name
  // refuses the whole list: with "tunnel.dll, ..\\x.dll" not even the first name is shown.
  for (const auto& c : std::vector<Case>{
           {"missing_component", "openvpn.exe", "missing: openvpn.exe", "missing: openvpn.exe"},
           {"missing_component", "ck-client.exe", "missing: ck-client.exe",
            "missing: ck-client.exe"},
           {"missing_component", "libxray.dll", "missing: libxray.dll", "missing: libxray.dll"},
           // Every missing file at once.
           {"missing_component", "tunnel.dll, wintun.dll", "all missing: tunnel.dll, wintun.dll",
            "all missing: tunnel.dll, wintun.dll"},
           {"missing_component", "a.dll, b.dll, c.dll, d.dll",
            "all missing: a.dll, b.dll, c.dll, d.dll", "all missing: a.dll, b.dll, c.dll, d.dll"},
           {"missing_component", "a.dll, b.dll, c.dll, d.dll, e.dll", "t:connectionFailedMessage",
            "t:connectionFailedMessage"},
           {"missing_component", "tunnel.dll, ..\\x.dll", "t:connectionFailedMessage",
            "t:connectionFailedMessage"},
           {"missing_component", "tunnel.dll, ", "t:connectionFailedMessage",
            "t:connectionFailedMessage"},
           {"missing_component", "tunnel.dll,wintun.dll", "t:connectionFailedMessage",
            "t:connectionFailedMessage"},
           // Not a plain file name: nothing of it is shown.
           {"missing_component", "..\\x.dll", "t:connectionFailedMessage",
            "t:connectionFailedMessage"},
           {"missing_component", "a b.dll", "t:connectionFailedMessage",
            "t:connectionFailedMessage"},
           {"missing_component", "", "t:connectionFailedMessage", "t:connectionFailedMessage"},
           {"missing_component", longName, "t:connectionFailedMessage",
            "t:connectionFailedMessage"},
           {"engine_unavailable", "the tunnel engines are not part of this build",
            "t:tunnelEnginesMissing", "t:tunnelEnginesMissing"},
           {"bad_config", "awg_config_data.port missing or out of range",
            "t:serverSettingsUnusable",
            "thrown: bad_config: awg_config_data.port missing or out of range"},
           {"bad_args", "amneziaConnect expects [envelopeJson]", "t:connectionFailedMessage",
            "thrown: bad_args: amneziaConnect expects [envelopeJson]"},
       }) {
    SCOPED_TRACE(std::string(c.code) + " " + c.message);
    ScriptedPeer peer(bridge.host());
    peer.answer = [&](const messaging::MethodCall& call, messaging::MethodResult& result) {
      // Only the connect is refused. The labels have to succeed, because the connect waits for
      // them.
      if (call.method == "amneziaConnect") {
        result.Error(c.code, c.message);
      } else {
        result.Success();
      }
    };
    // A new log per row, so a line from an earlier row cannot satisfy the check.
    WarningLog log;
    EXPECT_EQ(QCoro::waitFor(outcomeOf(AmneziaChannel(ctx()).connect(
                  ProtocolType::amneziawg_protocol, Json::object(), "d", std::nullopt))),
              c.tunnelProtocol);
    // Checked before the Xray call, so the line must come from the AmneziaWG one. The full refusal
    // is logged even where the user sees only the general text.
    EXPECT_TRUE(WarningLog::has(std::string(c.code) + ": " + c.message));
    EXPECT_EQ(QCoro::waitFor(outcomeOf(
                  ctx().get<V2rayChannel>().toggleV2rayVpn("L", test::xrayConfig("[]"), false))),
              c.xrayProtocol);
  }
}

TEST_F(Bridges, StateStreamKeepsIntegersOnly) {
  test::TunnelPeer peer(bridge.host());
  std::vector<qint64> states;
  auto& stream = ctx().get<V2rayChannel>().pressureConnectionStream();
  QObject::connect(&stream, &ConnectionStateStream::stateReceived,
                   [&](qint64 code) { states.push_back(code); });

  auto send = [&](const std::vector<uint8_t>& bytes) {
    bridge.host().Send(conf::kConnectionEventStreamV2Ray, bytes.data(), bytes.size());
  };
  // Integers of both widths arrive as 64-bit codes. The text, the real number, the boolean, the
  // empty value, the list, the error, the empty message and the unreadable bytes that follow are
  // skipped without an exception.
  send(StandardMethodCodec::EncodeSuccessEnvelope(EncodableValue(int32_t{31})));
  send(StandardMethodCodec::EncodeSuccessEnvelope(EncodableValue(int64_t{1} << 40)));
  send(StandardMethodCodec::EncodeSuccessEnvelope(EncodableValue("31")));
  send(StandardMethodCodec::EncodeSuccessEnvelope(EncodableValue(31.0)));
  send(StandardMethodCodec::EncodeSuccessEnvelope(EncodableValue(true)));
  send(StandardMethodCodec::EncodeSuccessEnvelope());
  send(StandardMethodCodec::EncodeSuccessEnvelope(EncodableList{EncodableValue(int32_t{31})}));
  send(StandardMethodCodec::EncodeErrorEnvelope("x", "y"));
  send({});
  send({0xFF, 0x01, 0x02});
  // A valid code after the unreadable messages shows that the stream still works.
  send(StandardMethodCodec::EncodeSuccessEnvelope(EncodableValue(int32_t{-7})));
  // The Windows program's own state message.
  auto status = test::failureOf(invokeMethodValue(conf::channel(ctx()), "amneziaRequestStatus"));
  EXPECT_EQ(QCoro::waitFor(std::move(status)), std::nullopt);
  ASSERT_TRUE(test::runUntil([&] { return states.size() >= 4; }));
  // Three of the eleven sent messages pass, in the order sent; 41 is the state that the status
  // request caused.
  EXPECT_EQ(states, (std::vector<qint64>{31, int64_t{1} << 40, -7, 41}));
}

TEST_F(Bridges, AnotherStreamReplacesTheHandler) {
  // Both channels listen on the same event name, and a messenger keeps one handler per name, so
  // the stream opened last receives the states.
  V2rayChannel first(ctx());
  V2rayChannel second(ctx());
  std::vector<qint64> a, b;
  QObject::connect(&first.pressureConnectionStream(), &ConnectionStateStream::stateReceived,
                   [&](qint64 code) { a.push_back(code); });
  QObject::connect(&second.pressureConnectionStream(), &ConnectionStateStream::stateReceived,
                   [&](qint64 code) { b.push_back(code); });
  const auto bytes = StandardMethodCodec::EncodeSuccessEnvelope(EncodableValue(int32_t{3}));
  bridge.host().Send(conf::kConnectionEventStreamV2Ray, bytes.data(), bytes.size());
  ASSERT_TRUE(test::runUntil([&] { return !b.empty(); }));
  // Checked after the second stream has its state, so the first is not empty merely because
  // nothing had arrived yet.
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b, std::vector<qint64>{3});
}

class Probe : public test::ChannelFixture {
 protected:
  // A server whose configuration carries everything the probe strips.
  static VpnService probedServer() {
    VpnService server = v2rayServer(
        R"({"log":{},"inbounds":[1],"outbounds":[{"protocol":"freedom","settings":{"redirect":"LOCAL_DNS_IP:53"}}],"routing":{},"dns":{},"observatory":{},"burstObservatory":{},"stats":{},"api":{"services":["HandlerService"]},"reverse":{"bridges":[]}})");
    server.id = "srv-9";
    // The probe reads its configuration from this field: the broken server further down changes it
    // alone and becomes unreadable.
    server.authorizationString = server.config.coreConfig->customOutbounds;
    return server;
  }
  // Collects what the callback is given. An empty list means that the callback was not called,
  // which is different from a reported delay of -1.
  std::vector<std::pair<std::string, int64_t>> probe(const VpnService& server) {
    std::vector<std::pair<std::string, int64_t>> results;
    QCoro::waitFor(RealPingProbe(ctx()).getRealPingAService(
        server, [&](const std::string& id, int64_t delay) { results.emplace_back(id, delay); }));
    return results;
  }
};

TEST_F(Probe, DelaysAnsweredFromAWorkerThread) {
  test::TunnelPeer peer(bridge.host());
  ctx().get<DashboardValues>().v2rayPingTestLink = "https://t.example/204";
  const VpnService server = probedServer();
  // 5000 is the longest delay reported as it is; from 5001 on, and for a negative answer, the
  // result is -1.
  const std::vector<std::pair<int32_t, int64_t>> cases = {
      {42, 42}, {5000, 5000}, {5001, -1}, {10000, -1}, {-1, -1}};
  for (const auto& [answer, reported] : cases) {
    SCOPED_TRACE(answer);
    peer.engines.xray.ping = answer;
    EXPECT_EQ(probe(server), (std::vector<std::pair<std::string, int64_t>>{{"srv-9", reported}}));
  }
  // One engine call per probe, also for the answers reported as -1.
  ASSERT_EQ(peer.engines.xray.pings.size(), cases.size());
  // Only the outbounds are left of the configuration, with the DNS placeholder replaced by the
  // local address. The test link follows after a bar.
  EXPECT_EQ(
      peer.engines.xray.pings[0],
      R"({"outbounds":[{"protocol":"freedom","settings":{"redirect":"192.168.1.7:53"}}]}|https://t.example/204)");
  // The dashboard's server is untouched.
  EXPECT_EQ(server.config.coreConfig->customOutbounds,
            probedServer().config.coreConfig->customOutbounds);
}

TEST_F(Probe, AnswersThatAreNotADelay) {
  ScriptedPeer peer(bridge.host());
  // No value counts as a failed measurement and reports -1, a 64-bit integer is taken as the
  // delay, and a text makes the call fail, so no delay is reported.
  std::vector<EncodableValue> answers = {EncodableValue(), EncodableValue(int64_t{3}),
                                         EncodableValue("12")};
  std::size_t next = 0;
  peer.answer = [&](const messaging::MethodCall&, messaging::MethodResult& result) {
    if (next < answers.size()) result.Success(answers[next++]);
  };
  const VpnService server = probedServer();
  EXPECT_EQ(probe(server), (std::vector<std::pair<std::string, int64_t>>{{"srv-9", -1}}));
  EXPECT_EQ(probe(server), (std::vector<std::pair<std::string, int64_t>>{{"srv-9", 3}}));
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(probe(server).empty());
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The failure is printed with a fixed reason; neither the answer nor the server's id appears in
  // it.
  EXPECT_EQ(printed, "RealPingProbe: the delay test failed (the channel call failed)\n");

  // Other protocols are never measured; an unreadable configuration says so and nothing else.
  VpnService awg = server;
  awg.protocolType = ProtocolType::amneziawg_protocol;
  ::testing::internal::CaptureStdout();
  // Skipped before the channel is used, without a callback or a printed line.
  EXPECT_TRUE(probe(awg).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The copy is read back from the server's JSON form: only a configuration nested too deeply
  // stays unreadable there.
  VpnService broken = server;
  // 100 nested arrays can be parsed here, but are refused when the probe reads its copy.
  broken.authorizationString = json::parse(std::string(100, '[') + std::string(100, ']'));
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(probe(broken).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "RealPingProbe: the delay test failed (the server configuration cannot be read)\n");
  // Three calls for the three scripted answers: the other protocol and the unreadable
  // configuration sent nothing.
  EXPECT_EQ(peer.calls.size(), 3u);
}

class Hotspot : public test::ChannelFixture {};

TEST_F(Hotspot, StatusFromTheWindowsProgram) {
  test::TunnelPeer peer(bridge.host());
  // The scripted status comes back together with the network name and password that the peer
  // supplies.
  peer.engines.hotspot.status = 2;
  EXPECT_EQ(QCoro::waitFor(conf::getHotspotStatus(ctx())),
            (conf::HotspotStatus{2, "OrvantaNet", "s3cret-pass"}));
  // Neither setter gives a task to wait for, so the test has to watch the engine's own record.
  conf::setHotspotConfig(ctx(), "Net", "pass phrase");
  conf::setHotspotEnabled(ctx(), false);
  ASSERT_TRUE(test::runUntil([&] {
    // Waited for in each turn, because the calls may not have reached the peer yet when the first
    // wait ends.
    peer.channel->WaitForWorkers(10s);
    return peer.engines.hotspot.Calls().size() == 2;
  }));
  auto calls = peer.engines.hotspot.Calls();
  std::sort(calls.begin(), calls.end());  // two workers, in either order
  EXPECT_EQ(calls, (std::vector<std::string>{"configure Net/pass phrase", "stop"}));
}

TEST_F(Hotspot, AnswersOfOtherShapes) {
  ScriptedPeer peer(bridge.host());
  // The handler reads this variable when a call arrives, so setting it in the loop changes the
  // next answer.
  EncodableValue answer;
  peer.answer = [&](const messaging::MethodCall&, messaging::MethodResult& result) {
    result.Success(answer);
  };
  // An answer that is not a list of at least three elements gives the default status. In a long
  // enough list each element is read on its own: a wrong type becomes 0 or an empty text and the
  // others are kept, so "2", "a", "b" gives 0, a, b. A fourth element is ignored.
  const std::vector<std::pair<EncodableValue, conf::HotspotStatus>> cases = {
      {EncodableValue(int32_t{2}), {}},
      {EncodableValue(), {}},
      {EncodableValue("2,a,b"), {}},
      {EncodableList{EncodableValue(int32_t{2}), EncodableValue("a")}, {}},
      {EncodableList{EncodableValue("2"), EncodableValue("a"), EncodableValue("b")}, {0, "a", "b"}},
      {EncodableList{EncodableValue(2.0), EncodableValue("a"), EncodableValue("b")}, {0, "a", "b"}},
      {EncodableList{EncodableValue(int64_t{1}), EncodableValue(int32_t{5}), EncodableValue(),
                     EncodableValue("extra")},
       {1, "", ""}},
      {EncodableList{EncodableValue(int32_t{3}), EncodableValue("n"), EncodableValue("p")},
       {3, "n", "p"}},
  };
  for (const auto& [value, expected] : cases) {
    answer = value;
    EXPECT_EQ(QCoro::waitFor(conf::getHotspotStatus(ctx())), expected);
  }
  peer.answer = [](const messaging::MethodCall&, messaging::MethodResult& result) {
    result.Error("busy", "later");
  };
  // An error reply is thrown and not turned into the default status, so a caller can tell a failed
  // query from an odd answer.
  EXPECT_EQ(QCoro::waitFor(test::failureOf(conf::getHotspotStatus(ctx()))), "busy: later");
}

}  // namespace
}  // namespace app
