// The emergency connect button with the real connection controller, whose states arrive from a
// scripted peer of the tunnel channel over the real messenger, on virtual time.
#include "app/view/shell/emergency_connect.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/data/network/api_session.h"
#include "app/data/storage/process_values.h"
#include "app/logic/controllers/emergency_config.h"
#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/view/shell/emergency_connect_button.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/spinner_view.h"
#include "app/view/widgets/toast_host.h"
#include "messaging/message_bridge.h"
#include "messaging/method_channel.h"
#include "messaging/standard_codec.h"
#include "tests/app/view/widgets/kit_fixture.h"
#include "tests/support/controller_lookups.h"
#include "tests/support/controllers_access.h"
#include "tests/support/event_loop.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using Content = EmergencyLook::Content;

using test_support::postToQt;
using test_support::runUntil;

// The Windows program's side of the tunnel channel, answered by the test.
class ScriptedPeer {
 public:
  // The handler captures this object, so the peer must stay at one address while it is registered;
  // the destructor takes the handler off again before the members it uses are gone.
  explicit ScriptedPeer(messaging::BinaryMessenger& hostSide)
      : channel_(hostSide, conf::kChannelName) {
    channel_.SetMethodCallHandler(
        [this](const messaging::MethodCall& call, std::unique_ptr<messaging::MethodResult> result) {
          // Recorded before the hold is looked at, so a call that is still waiting for its answer
          // is counted too.
          calls.push_back(call.method);
          // A held call gets no answer here: its result moves into `held`, and the caller keeps
          // waiting until the test completes it.
          if (hold && hold(call)) return held.push_back(std::move(result));
          if (call.method == "getTunTraffic") return result->Error("none", "not scripted");
          result->Success();
        });
  }
  ~ScriptedPeer() { channel_.SetMethodCallHandler(nullptr); }
  int count(const std::string& method) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), method));
  }

  std::function<bool(const messaging::MethodCall&)> hold;
  std::vector<std::string> calls;
  std::vector<std::unique_ptr<messaging::MethodResult>> held;

 private:
  messaging::MethodChannel channel_;
};

// A configuration that both decodes and parses, so a press with it gets as far as the connect
// call.
constexpr char kOutbounds[] =
    R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"em.example","port":443}]}}])";

class Emergency : public test::KitFixture, public test_support::ControllerLookups<Emergency> {
 protected:
  // `bridge` is declared before `peer` because the peer is built on the bridge's host side;
  // members are destroyed in reverse, so the peer also unregisters while the bridge still exists.
  // The app side of the bridge is put in place before the controllers are initialised.
  Emergency() : bridge(postToQt), peer(bridge.host()) {
    ctx().get<ChannelMessenger>().messenger = &bridge.app();
    initControllers(ctx());
    AppScaffoldArgs args;
    args.body = new QLabel("body");
    frame = new AppScaffold(ctx(), std::move(args), navigator->currentScreen());
    frame->setGeometry(navigator->currentScreen()->rect());
    frame->show();
  }
  ~Emergency() override {
    // Calls still held at the end of a test are answered and the loop is drained here, while the
    // bridge, the peer and the frame are still alive to take whatever the answers set off.
    for (auto& result : peer.held) result->Success();
    peer.held.clear();
    settle();
  }

  ProcessValues& values() { return ctx().get<ProcessValues>(); }
  EmergencyConnectButton& button() { return *frame->emergencyButton(); }
  void setConfig(const QByteArray& raw) {
    ctx().get<ApiSession>().forceConfig = QString::fromLatin1(raw.toBase64());
  }
  void settle() { test_support::drainEvents(); }
  // Returns only after the connect or stop sequence has ended, so the checks that follow see its
  // final state. The ASSERT leaves just this helper when the wait fails, and the calling test goes
  // on.
  void press() {
    QTest::mouseClick(&button(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !ctx().get<EmergencyConnect>().busy(); }));
    settle();
  }
  // Plays the tunnel's state stream: the code is wrapped in a success envelope and sent from the
  // host side on the stream's channel name, then the loop is drained so that the controller has
  // handled it.
  void sendState(int32_t code) {
    const auto bytes =
        messaging::StandardMethodCodec::EncodeSuccessEnvelope(messaging::EncodableValue(code));
    bridge.host().Send(conf::kConnectionEventStreamV2Ray, bytes.data(), bytes.size());
    settle();
  }
  // The button's background, probed inside the circle above its picture.
  QColor background() { return probe(button(), QPoint(28, 7)); }
  std::vector<Toast*> toasts() { return host->toasts().toasts(); }

  struct Row {
    const char* step;
    bool visible;
    bool forceFlag;
    ReqStatus status;
    Argb color;
    Content content;
  };
  // Compares the two sides that must agree at a step: the controller's flag and status, and what
  // the button shows. For a hidden button the look is not compared, so the color and content of
  // such a row are ignored.
  void expectRow(const Row& row) {
    SCOPED_TRACE(row.step);
    EXPECT_EQ(button().isVisible(), row.visible);
    EXPECT_EQ(values().isConnectedToForceVpn(), row.forceFlag);
    EXPECT_EQ(connection().vpnStatus(), row.status);
    if (!row.visible) return;
    EXPECT_EQ(button().look(), (EmergencyLook{row.color, row.content}));
    // The kit's spinner turns in the circle while connecting, and only then.
    auto* spinner =
        dynamic_cast<SpinnerView*>(button().findChild<QWidget*>(QStringLiteral("spinner")));
    // The spinner must exist at every visible step, shown or not; its visibility alone follows the
    // content.
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->isVisible(), row.content == Content::progress);
    EXPECT_TRUE(button().rect().contains(spinner->geometry()));
    // The look is only what the button says of itself; the probed pixel shows that the color was
    // really painted.
    EXPECT_TRUE(near(background(), QColor::fromRgba(row.color)))
        << background().name().toStdString();
  }

  messaging::MessageBridge bridge;
  ScriptedPeer peer;
  AppScaffold* frame = nullptr;
};

// Walks one connection through its life: offered, pressed, state 3, state 31, stopped by a second
// press, state 41. The steps build on each other, as the same button press means connect or stop
// depending on the status left by the step before.
TEST_F(Emergency, StateTable) {
  setConfig(kOutbounds);
  arrange(ctx()).announce();
  expectRow({"offered", true, false, ReqStatus::INITIAL, 0xFFC10101, Content::connect});
  EXPECT_EQ(button().property("picture").toString(), "assets/images/telegram_connect.svg");

  press();
  EXPECT_EQ(peer.count("amneziaConnect"), 1);
  EXPECT_EQ(peer.count("stopVpnTunnel"), 0);
  // The press itself is a connect under way: a second press stops it.
  expectRow({"pressed", true, true, ReqStatus::LOADING, 0xFF1A9D10, Content::progress});

  sendState(3);
  expectRow({"3", true, true, ReqStatus::LOADING, 0xFF1A9D10, Content::progress});
  sendState(31);
  expectRow({"31", true, true, ReqStatus::SUCCESS, 0xFF1A9D10, Content::stop});
  EXPECT_EQ(button().property("picture").toString(), "assets/images/stop_connect.svg");
  EXPECT_TRUE(values().isConnectedNormalVpn());

  // The stop wins at once: the button offers the connect again before the 41 arrives.
  press();
  // The counts run over the whole test: the second press adds the first stop and leaves the
  // connects at one.
  EXPECT_EQ(peer.count("stopVpnTunnel"), 1);
  EXPECT_EQ(peer.count("amneziaConnect"), 1);
  expectRow({"stop pressed", true, false, ReqStatus::INITIAL, 0xFFC10101, Content::connect});

  // The late report of the stop finds the state already reset and changes nothing, and it brings
  // no toast.
  sendState(41);
  expectRow({"41", true, false, ReqStatus::INITIAL, 0xFFC10101, Content::connect});
  EXPECT_TRUE(toasts().empty());
}

// A text that cannot be decoded ends the press before anything is sent, marked or announced. This
// differs from a text that decodes to something unusable, which counts as a failed connect in the
// next test.
TEST_F(Emergency, ConfigurationsThatDoNotDecodeDoNothing) {
  struct Case {
    const char* name;
    QString forceConfig;
  };
  // The second case is valid Base64 whose bytes are not text: 0xC3 opens a two-byte UTF-8 sequence
  // and 0x28 cannot continue it. The third adds an Arabic letter to a text that would otherwise
  // decode.
  const Case cases[] = {
      {"not Base64", QStringLiteral("!!not-base64!!")},
      {"not UTF-8", QString::fromLatin1(QByteArray("\xC3\x28\xFF").toBase64())},
      {"not Latin", QStringLiteral("W3t9XQ") + QChar(0x0641)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx().get<ApiSession>().forceConfig = c.forceConfig;
    arrange(ctx()).announce();
    // Visibility asks only for a configuration that is not empty; whether it decodes comes out at
    // the press.
    ASSERT_TRUE(button().isVisible());
    press();
    // The peer is shared by the cases, so this also covers calls from the cases before.
    EXPECT_TRUE(peer.calls.empty());
    EXPECT_FALSE(values().isConnectedToForceVpn());
    EXPECT_TRUE(toasts().empty());
  }
  // Surrounding white space is trimmed before decoding.
  ctx().get<ApiSession>().forceConfig =
      QStringLiteral("  \n") + QString::fromLatin1(QByteArray(kOutbounds).toBase64()) + "\n";
  press();
  EXPECT_EQ(peer.count("amneziaConnect"), 1);
}

// A failed emergency connect leaves no emergency tunnel marked as made: the button stays only
// where there is a configuration to press it with.
TEST_F(Emergency, AFailedConnectShowsTheFailureToastAndClearsTheFlag) {
  struct Case {
    const char* name;
    QString forceConfig;
  };
  const Case cases[] = {
      {"empty configuration", QString()},
      {"no JSON", QString::fromLatin1(QByteArray("not json").toBase64())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx().get<ApiSession>().forceConfig = c.forceConfig;
    // The flag set in advance does two jobs: it keeps the button visible for the empty
    // configuration, which could not be pressed otherwise, and it gives the failure something to
    // clear.
    values().setIsConnectedToForceVpn(true);
    arrange(ctx()).announce();
    ASSERT_TRUE(button().isVisible());
    press();
    EXPECT_EQ(peer.count("amneziaConnect"), 0);
    EXPECT_FALSE(values().isConnectedToForceVpn());
    // Each failure's toast takes the place of the one before.
    ASSERT_EQ(static_cast<int>(toasts().size()), 1);
    EXPECT_EQ(toasts().back()->objectName(), "errorToast");
    EXPECT_EQ(toasts().back()->text(), "The connection failed");
    // With the flag cleared, visibility depends on the configuration again: the empty one hides
    // the button, while "not json" leaves it there to press. FAILED has the same look as INITIAL,
    // so only the status tells them apart.
    expectRow({"after the failure", !c.forceConfig.isEmpty(), false, ReqStatus::FAILED, 0xFFC10101,
               Content::connect});
  }
}

// The button reads the flags when the controller announces a change, not when they are set, so
// code that changes a flag has to announce it for the button to follow.
TEST_F(Emergency, HiddenWhileANormalConnectionIsInUse) {
  setConfig(kOutbounds);
  values().setIsConnectedNormalVpn(true);
  arrange(ctx()).announce();
  EXPECT_FALSE(button().isVisible());
  values().setIsConnectedNormalVpn(false);
  EXPECT_FALSE(button().isVisible());  // until the next rebuild
  arrange(ctx()).announce();
  EXPECT_TRUE(button().isVisible());
  // The emergency flag alone shows it, configuration or not.
  ctx().get<ApiSession>().forceConfig.clear();
  // Both flags are set on purpose: the normal one alone would hide the button, and the emergency
  // one wins over it.
  values().setIsConnectedNormalVpn(true);
  values().setIsConnectedToForceVpn(true);
  arrange(ctx()).announce();
  EXPECT_TRUE(button().isVisible());
}

// Holding the answer to the connect keeps the sequence busy, so the second click is certain to
// land inside it. Without the hold the sequence could end between the clicks, and the second would
// rightly count as a stop.
TEST_F(Emergency, ADoublePressSendsOneConnect) {
  setConfig(kOutbounds);
  arrange(ctx()).announce();
  peer.hold = [](const messaging::MethodCall& call) { return call.method == "amneziaConnect"; };
  QTest::mouseClick(&button(), Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return peer.held.size() == 1; }));
  ASSERT_TRUE(ctx().get<EmergencyConnect>().busy());
  QTest::mouseClick(&button(), Qt::LeftButton);
  settle();
  // Cleared before the answers are given, so that a connect sent later would not be held as well.
  peer.hold = nullptr;
  for (auto& result : peer.held) result->Success();
  peer.held.clear();
  ASSERT_TRUE(runUntil([&] { return !ctx().get<EmergencyConnect>().busy(); }));
  settle();
  EXPECT_EQ(peer.count("amneziaConnect"), 1);
  // The labels are sent once too, so the second click did not even start the sequence, let alone
  // reach its connect.
  EXPECT_EQ(peer.count("setNotificationLabels"), 1);
  // Once the sequence has ended a press counts again: with the connect still under way in the
  // engine, it stops it.
  press();
  EXPECT_EQ(peer.count("amneziaConnect"), 1);
  EXPECT_EQ(peer.count("stopVpnTunnel"), 1);
}

// The button shows when the emergency flag is set, or when there is a configuration and no normal
// connection. So "x" with normal set is hidden, and adding force to it shows the button again.
TEST(EmergencyRules, VisibilityAndLookTables) {
  struct Visibility {
    const char* config;
    bool normal, force, shown;
  };
  for (const auto& v : {Visibility{"", false, false, false}, Visibility{"x", false, false, true},
                        Visibility{"x", true, false, false}, Visibility{"", true, true, true},
                        Visibility{"", false, true, true}, Visibility{"x", true, true, true}}) {
    EXPECT_EQ(emergencyButtonVisible(QString::fromLatin1(v.config), v.normal, v.force), v.shown)
        << v.config << v.normal << v.force;
  }
  EXPECT_EQ(emergencyLookFor(ReqStatus::INITIAL), (EmergencyLook{0xFFC10101, Content::connect}));
  EXPECT_EQ(emergencyLookFor(ReqStatus::FAILED), (EmergencyLook{0xFFC10101, Content::connect}));
  EXPECT_EQ(emergencyLookFor(ReqStatus::LOADING), (EmergencyLook{0xFF1A9D10, Content::progress}));
  EXPECT_EQ(emergencyLookFor(ReqStatus::SUCCESS), (EmergencyLook{0xFF1A9D10, Content::stop}));
  // The surrounding spaces go before decoding, and the rest gives the four characters shown. Text
  // outside the Base64 alphabet gives no value at all rather than an empty string, which lets the
  // caller tell the two apart.
  EXPECT_EQ(decodeForceConfig(" W3t9XQ== "), "[{}]");
  EXPECT_EQ(decodeForceConfig("%%%"), std::nullopt);
}

}  // namespace
}  // namespace app
