// The names of messaging/tunnel_contract.h from one side to the other: the application's bridge
// calls each method over the real messenger to the Windows program's real handler, and the
// program's state emitter sends each state code to the application's state stream.
#include "messaging/tunnel_contract.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "app/logic/controllers/connection_state_codes.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/connection_state_stream.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "host/state_emitter.h"
#include "tests/app/logic/tunnel_bridge/channel_fixture.h"
#include "tests/host/capturing_log.h"

namespace app {
namespace {

namespace contract = messaging::tunnel_contract;
using messaging::EncodableList;
using messaging::EncodableValue;

class TunnelContract : public test::ChannelFixture {};

// A method of the contract, the arguments the application sends with it, and whether the
// Windows program handles it (otherwise it answers "not implemented").
struct MethodCase {
  const char* method;
  EncodableValue arguments;
  bool handled;
};

TEST_F(TunnelContract, EveryMethodReachesTheProgramsHandlerByItsName) {
  test::TunnelPeer peer(bridge.host());
  const std::vector<MethodCase> cases = {
      {contract::kAmneziaConnect, EncodableList{EncodableValue(std::string())}, true},
      {contract::kStopVpnTunnel, {}, true},
      {contract::kAmneziaDisconnect, {}, true},
      {contract::kAmneziaRequestStatus, {}, true},
      {contract::kGetTunTraffic, {}, true},
      {contract::kGetRealPing, EncodableList{}, true},
      {contract::kSetNotificationLabels, EncodableList{EncodableValue(std::string("{}"))}, true},
      {contract::kNetworkConnectionCheck, {}, true},
      {contract::kGetHotspotStatus, {}, true},
      {contract::kSetHotspotEnabled, EncodableList{EncodableValue(false)}, true},
      {contract::kConfigureHotspot,
       EncodableList{EncodableValue(std::string("net")), EncodableValue(std::string("pass-word"))},
       true},
      {contract::kShowAppNotifSettings, {}, false},
      {contract::kOpenVpnSettings, EncodableList{}, false},
      {contract::kDisableAllOptimizations, {}, false},
  };
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.method);
    const messaging::MethodReply reply =
        QCoro::waitFor(invokeMethod(conf::channel(ctx()), c.method, c.arguments));
    peer.settle();
    EXPECT_EQ(!std::holds_alternative<messaging::NotImplementedReply>(reply), c.handled);
  }
}

// The hotspot status the bridge reads; none when the call fails. Coroutine rule: see the
// README, "Developers".
QCoro::Task<std::optional<conf::HotspotStatus>> hotspotStatusOf(Context& ctx) {
  try {
    QCoro::Task<conf::HotspotStatus> reading = conf::getHotspotStatus(ctx);
    co_return co_await std::move(reading);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

TEST_F(TunnelContract, TheHotspotStatusTravelsThroughTheBridge) {
  test::TunnelPeer peer(bridge.host());
  peer.engines.hotspot.status = 2;
  EXPECT_EQ(QCoro::waitFor(hotspotStatusOf(ctx())),
            (conf::HotspotStatus{2, "OrvantaNet", "s3cret-pass"}));
}

TEST_F(TunnelContract, EveryStateTheProgramSendsArrivesAsTheApplicationsCode) {
  ConnectionStateStream stream;
  std::vector<qint64> received;
  QObject::connect(&stream, &ConnectionStateStream::stateReceived,
                   [&](qint64 code) { received.push_back(code); });
  stream.listen(bridge.app());
  host_test::CapturingLog logs;
  auto emitter = std::make_shared<host::StateEmitter>(logs.log);
  emitter->Attach(&bridge.host(), test::postToQt);

  for (const host::ConnectionStateCode code :
       {host::kStateConnecting, host::kStateConnected, host::kStateFailed,
        host::kStateAdapterFailed, host::kStateDisconnected})
    emitter->EmitConnectionState(code);
  ASSERT_TRUE(test::runUntil([&] { return received.size() >= 5; }));
  EXPECT_EQ(received, (std::vector<qint64>{state_codes::kConnecting, state_codes::kConnected,
                                           state_codes::kFailed, state_codes::kAdapterFailed,
                                           state_codes::kDisconnected}));

  emitter->Detach();
  bridge.app().SetMessageHandler(contract::kStateEventChannel, nullptr);
}

}  // namespace
}  // namespace app
