/*
 * Runs the mobile-only calls against a test peer that answers each as not implemented, and checks
 * which callers turn that answer into false or silence and which pass the failure on. Starting GPS
 * spoofing first needs coordinates for the server's country code, so the lookup is tested by
 * itself and as the condition for sending the call.
 */
#include "app/logic/tunnel_bridge/mobile_channel_calls.h"

#include <gtest/gtest.h>

#include "app/logic/tunnel_bridge/conf.h"
#include "tests/app/logic/tunnel_bridge/channel_fixture.h"

namespace app {
namespace {

// The Windows program answers every mobile-only call as not implemented.
class MobileCalls : public test::ChannelFixture {
 protected:
  // All other fields keep their defaults, so servers made here differ by code alone.
  static VpnService serverOf(const std::string& code) {
    VpnService server;
    server.code = code;
    return server;
  }
};

TEST_F(MobileCalls, WindowsAnswersThemAsNotImplemented) {
  test::TunnelPeer peer(bridge.host());
  EXPECT_FALSE(QCoro::waitFor(GpsSpoofing::isMockAppSelected(ctx())));
  EXPECT_FALSE(QCoro::waitFor(GpsSpoofing::isDevModeOn(ctx())));
  // "de" has coordinates, so this false comes from the peer's answer, after gpsStart was sent.
  EXPECT_FALSE(QCoro::waitFor(GpsSpoofing::startForService(ctx(), serverOf("de"))));
  // No failure reaches the caller from these three, unlike the two after them.
  EXPECT_EQ(QCoro::waitFor(test::failureOf(GpsSpoofing::openDevSettings(ctx()))), std::nullopt);
  EXPECT_EQ(QCoro::waitFor(test::failureOf(GpsSpoofing::openSettings(ctx()))), std::nullopt);
  EXPECT_EQ(QCoro::waitFor(test::failureOf(conf::showAppNotifSettings(ctx()))), std::nullopt);
  EXPECT_EQ(QCoro::waitFor(test::failureOf(
                DisableBatteryOptimization::showDisableAllOptimizationsSettings(ctx()))),
            "not_implemented: no implementation of disableAllOptimizations on quillet/channeling");
  EXPECT_EQ(QCoro::waitFor(test::failureOf(conf::openVpnSettings(ctx()))),
            "not_implemented: no implementation of openVpnSettings on quillet/channeling");
  // Exactly one request each proves that the quiet results above came from calls really sent,
  // without a retry.
  for (const char* method :
       {"gpsIsMockAppSelected", "gpsIsDevModeOn", "gpsStart", "gpsOpenDevSettings",
        "gpsOpenSettings", "showAppNotifSettings", "disableAllOptimizations", "openVpnSettings"})
    EXPECT_EQ(peer.countOf(std::string("[orvanta/chan] >> ") + method), 1) << method;
}

TEST_F(MobileCalls, CoordinatesOfTheServersCountry) {
  const auto germany = GpsSpoofing::coordinatesFor(ctx(), serverOf("DE"));
  ASSERT_TRUE(germany);
  // Letter case and surrounding spaces do not change the result.
  EXPECT_EQ(GpsSpoofing::coordinatesFor(ctx(), serverOf("  de ")), germany);
  // Three letters: the alpha-2 lookup finds nothing, the alpha-3 one does.
  EXPECT_EQ(GpsSpoofing::coordinatesFor(ctx(), serverOf("deu")), germany);
  EXPECT_FALSE(GpsSpoofing::coordinatesFor(ctx(), serverOf("QQ")));
  EXPECT_FALSE(GpsSpoofing::coordinatesFor(ctx(), serverOf("")));
}

TEST_F(MobileCalls, NoCoordinatesNoCall) {
  test::TunnelPeer peer(bridge.host());
  // The result is false here as well, so only the zero count shows that nothing was sent.
  EXPECT_FALSE(QCoro::waitFor(GpsSpoofing::startForService(ctx(), serverOf("QQ"))));
  EXPECT_EQ(peer.countOf("[orvanta/chan] >> gpsStart"), 0);
}

}  // namespace
}  // namespace app
