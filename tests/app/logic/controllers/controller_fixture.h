#pragma once

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/time/scheduler.h"
#include "app/core/utils/worker.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/emergency_connect_controller.h"
#include "app/logic/services/connected_endpoints.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "messaging/standard_codec.h"
#include "tests/app/logic/services/loopback_http.h"
#include "tests/app/logic/tunnel_bridge/channel_fixture.h"
#include "tests/support/controller_lookups.h"
#include "tests/support/controllers_access.h"
#include "tests/support/recording_ui.h"
#include "tests/support/virtual_time.h"

namespace app::test {

// The connection's requests for fast connect, each with its navigate argument.
struct RecordingFastConnect {
  std::vector<bool> calls;
};

// A context on virtual time whose bridges talk over a real messenger, with recording toasts,
// dialogs and navigation, a record of the connection's requests for fast connect, and loopback
// servers in place of the public-address services and the connectivity check.
class ControllerFixture : public ChannelFixture,
                          public test_support::ControllerLookups<ControllerFixture> {
 protected:
  ControllerFixture() {
    wireControllers(ctx());
    time = &test_support::installVirtualTime(ctx());
    ctx().put<Feedback>(std::make_unique<test_support::RecordingFeedback>(ui));
    ctx().put<Dialogs>(std::make_unique<test_support::RecordingDialogs>(ui));
    ctx().put<Navigator>(std::make_unique<test_support::RecordingNavigator>(ui));
    QObject::connect(&ctx().get<ConnectionController>(), &ConnectionController::fastConnectWanted,
                     &fastConnectReceiver,
                     [this](bool navigate) { fastConnect->calls.push_back(navigate); });
    auto& endpoints = ctx().get<ConnectedEndpoints>();
    endpoints.publicIpServices = {ipServer.url("/a"), ipServer.url("/ip"), ipServer.url("/c")};
    endpoints.connectivityCheckUrl = probeServer.url("/generate_204");
  }

  // Work a test left on the Worker (a dashboard being stored) is delivered before the Context
  // goes: a result that outlives its Worker leaves its coroutine suspended for good. So is every
  // connect sequence the test began (a WARP registration on its way, say): resumed after the
  // Context went, it would run into the next test.
  ~ControllerFixture() override {
    EXPECT_TRUE(runUntil([&] {
      drain();
      return ctx().get<Worker>().idle();
    }));
    EXPECT_TRUE(runUntil([&] {
      drain();
      return ctx().get<ConnectionController>().sequencesUnderWay() == 0;
    })) << "a connect sequence the test began is still under way";
  }

  TrafficSender& traffic() { return ctx().get<TrafficSender>(); }

  // Delivers everything already posted to the application thread.
  static void drain() { test_support::drainEvents(); }

  // A state code from the Windows program's side of the messenger.
  void sendState(int32_t code) {
    const auto bytes =
        messaging::StandardMethodCodec::EncodeSuccessEnvelope(messaging::EncodableValue(code));
    bridge.host().Send(conf::kConnectionEventStreamV2Ray, bytes.data(), bytes.size());
    drain();
  }

  static VpnService xrayServer(const std::string& id, const std::string& host) {
    VpnService server = v2rayServer(
        std::string(R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":")") +
        host + R"(","port":443}]}}])");
    server.id = id;
    server.address = host;
    server.code = "DEU";
    server.countryNameTranslations = Json{{"en", "Germany"}, {"fa", "آلمان"}};
    return server;
  }

  static VpnService awgServer() {
    VpnService server;
    server.id = "awg-1";
    server.protocolType = ProtocolType::amneziawg_protocol;
    server.address = "awg.example";
    server.code = "NLD";
    server.authorizationString = Json{{"hostName", "awg.example"}, {"PrivateKey", "k"}};
    return server;
  }

  test_support::VirtualTime* time = nullptr;
  test_support::UiRecord ui;
  RecordingFastConnect fastConnectRecord;
  RecordingFastConnect* fastConnect = &fastConnectRecord;
  QObject fastConnectReceiver;  // ends the record's connection before the record goes
  LoopbackHttp ipServer{LoopbackHttp::Answer::text("203.0.113.9")};
  LoopbackHttp probeServer{LoopbackHttp::Answer::code(204)};
};

}  // namespace app::test
