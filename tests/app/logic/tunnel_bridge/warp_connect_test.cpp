#include <gtest/gtest.h>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/data/network/api_session.h"
#include "app/data/network/warp/warp_registrar.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/tunnel_bridge/amnezia_channel.h"
#include "app/logic/tunnel_bridge/real_ping_probe.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "tests/app/logic/tunnel_bridge/channel_fixture.h"
#include "tests/fixtures/test_backend/test_backend.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing::CannedAnswer;
using testing::TestBackend;

// Connects whose WARP keys come from a registration against the loopback test backend.
class WarpConnect : public test::ChannelFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(backend.start(), 0);
    ctx().put(std::make_unique<TrustedAuthorities>(
        TrustedAuthorities{{{backend.authority().caCertificate()}}}));
    ctx().get<ApiEnvironment>().warpApi = backend.origin();
    ctx().get<NetTiming>().warpTimeout = 20s;  // bounds only a test that fails
  }
  void answerRegistration(const char* peers) {
    backend.answer(TestBackend::kWarpRegistrationPath,
                   CannedAnswer::json(200, QByteArray(R"({"config":{"peers":)") + peers + "}}"));
  }

  TestBackend backend;
};

TEST_F(WarpConnect, ARegistrationWithoutPeerKeyStopsTheConnect) {
  test::TunnelPeer peer(bridge.host());
  answerRegistration("[]");
  const Json awg = json::parse(R"({"PrivateKey":"$private_key","PublicKey":"$public_key"})");
  EXPECT_EQ(QCoro::waitFor(AmneziaChannel(ctx()).connect(ProtocolType::amneziawg_protocol, awg, "d",
                                                         "h.example")),
            "t:connectionFailedMessage");
  EXPECT_EQ(QCoro::waitFor(test::failureOf(ctx().get<V2rayChannel>().toggleV2rayVpn(
                "L", {json::parse(R"([{"settings":{"secretKey":"$private_key"}}])"), std::nullopt},
                false))),
            "WARP registration returned no peer public key \xE2\x80\x94 cannot build a tunnel "
            "config without the real server key");
  // Nothing reached the Windows program.
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> setNotificationLabels"), 0);
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> amneziaConnect"), 0);
}

TEST_F(WarpConnect, TheRegisteredKeysReachTheEnvelope) {
  test::TunnelPeer peer(bridge.host());
  answerRegistration(R"([{"public_key":"cGVlcg=="}])");
  const Json awg = json::parse(R"({"PrivateKey":"$private_key","PublicKey":"$public_key"})");
  EXPECT_EQ(QCoro::waitFor(AmneziaChannel(ctx()).connect(ProtocolType::amneziawg_protocol, awg, "d",
                                                         "h.example")),
            std::nullopt);
  peer.channel->WaitForWorkers(10s);
  ASSERT_EQ(peer.engines.awg.configs.size(), 1u);
  const std::string sent = peer.engines.awg.configs[0];
  EXPECT_EQ(sent.find("$private_key"), std::string::npos);
  EXPECT_NE(sent.find(R"("PublicKey":"cGVlcg==")"), std::string::npos);
}

// The connect that asked for the registration ends while the registration is on its way (a stop,
// or its channel gone with the Context): when the answer comes, nothing resumes into what went,
// nothing is stored and nothing is sent.
TEST_F(WarpConnect, ARegistrationAnsweringAfterItsConnectEndedTouchesNothing) {
  test::TunnelPeer peer(bridge.host());
  auto channel = std::make_unique<AmneziaChannel>(ctx());
  bool wanted = true;
  backend.handle(TestBackend::kWarpRegistrationPath, [&](const testing::LoggedRequest&) {
    wanted = false;
    channel.reset();
    return CannedAnswer::json(200, R"({"config":{"peers":[{"public_key":"cGVlcg=="}]}})");
  });
  const Json awg = json::parse(R"({"PrivateKey":"$private_key","PublicKey":"$public_key"})");
  std::optional<std::optional<std::string>> outcome;
  auto keep = [](QCoro::Task<std::optional<std::string>> connect,
                 std::optional<std::optional<std::string>>* out) -> QCoro::Task<> {
    *out = co_await std::move(connect);
  };
  auto connecting = keep(channel->connect(ProtocolType::amneziawg_protocol, awg, "d", "h.example",
                                          [&wanted] { return wanted; }),
                         &outcome);
  ASSERT_TRUE(test::runUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, std::nullopt) << "an ended connect reports nothing";
  EXPECT_EQ(backend.requestsTo(TestBackend::kWarpRegistrationPath).size(), 1u);
  EXPECT_EQ(ctx().get<SharedStore>().getEncrypted(WarpRegistrar::kIdentityKey), "");
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> setNotificationLabels"), 0);
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> amneziaConnect"), 0);
}

// A delay test waiting for its WARP registration when what asked for it ends (a stop, a cancel, a
// sign-out; here the probe goes too, as with its Context): when the answer comes, nothing resumes
// into the probe, nothing is stored, no delay test is sent, nothing is reported or printed.
TEST_F(WarpConnect, ADelayTestWhoseRegistrationAnswersAfterItEndedSendsNothing) {
  test::TunnelPeer peer(bridge.host());
  auto probe = std::make_unique<RealPingProbe>(ctx());
  bool wanted = true;
  backend.handle(TestBackend::kWarpRegistrationPath, [&](const testing::LoggedRequest&) {
    wanted = false;
    probe.reset();
    return CannedAnswer::json(200, R"({"config":{"peers":[{"public_key":"cGVlcg=="}]}})");
  });
  const char* outbounds =
      R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"w.example","port":443,"users":[{"id":"$private_key"}]}]}}])";
  VpnService warp = v2rayServer(outbounds);
  warp.authorizationString = json::parse(outbounds);
  warp.id = "warp";
  int reports = 0;
  bool ended = false;
  auto measure = [](QCoro::Task<> probing, bool* done) -> QCoro::Task<> {
    co_await std::move(probing);
    *done = true;
  };
  ::testing::internal::CaptureStdout();
  auto measuring = measure(
      probe->getRealPingAService(
          warp, [&](const std::string&, int64_t) { ++reports; }, [&wanted] { return wanted; }),
      &ended);
  const bool finished = test::runUntil([&] { return ended; });
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(finished);
  EXPECT_EQ(backend.requestsTo(TestBackend::kWarpRegistrationPath).size(), 1u);
  EXPECT_EQ(ctx().get<SharedStore>().getEncrypted(WarpRegistrar::kIdentityKey), "");
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> getRealPing"), 0);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(printed, "");
}

}  // namespace
}  // namespace app
