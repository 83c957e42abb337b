/*
 * Checks the decision functions behind the home screen by calling them with plain values and
 * comparing the results, without a widget, a controller or an event loop. The functions cover
 * shortened names, pictures, the connect button's look, the delay line, the connection text, the
 * mode tile and the renewal choice. The last test differs from the tables: afterFrameStep changes
 * the flags object it is given, so the order of its calls is part of what is checked. Looped
 * tables attach the row's name or value to a failure.
 */
#include "app/view/screens/home/home_logic.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(HomeTexts, ServerNameShortening) {
  // 20 characters fit the limit of 25, so the name comes back untouched and its tag stays.
  EXPECT_EQ(makeVpnServiceForShowWith25Length("Frankfurt 2 :premium"), "Frankfurt 2 :premium");
  // 30 characters are over the limit: the first 25, A to Y, are kept and the dots come on top,
  // giving 28 in all.
  EXPECT_EQ(makeVpnServiceForShowWith25Length("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"),
            "ABCDEFGHIJKLMNOPQRSTUVWXY...");
  // Over the limit the tag goes first, with one of the spaces around it, and only then is the rest
  // cut: "A very long server name " is 24 characters, so the "i" of "in" is the 25th.
  EXPECT_EQ(makeVpnServiceForShowWith25Length("A very long server name :vip in Frankfurt"),
            "A very long server name i...");
  // A character outside the BMP at the cut is kept whole or not at all.
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // The limit counts UTF-16 units. After 24 letters the emoji would take units 25 and 26, so the
  // cut would split its surrogate pair; it is dropped and 24 letters remain.
  EXPECT_EQ(makeVpnServiceForShowWith25Length(std::string(24, 'x') + emoji + "tail"),
            std::string(24, 'x') + "...");
  // After 23 letters the emoji takes units 24 and 25 and just fits.
  EXPECT_EQ(makeVpnServiceForShowWith25Length(std::string(23, 'x') + emoji + "tail"),
            std::string(23, 'x') + emoji + "...");
}

TEST(HomeTexts, BackgroundPatternPictures) {
  // Pattern names match by exact case: "Wave" has a picture and "wave" has none. An absent pattern
  // also gives no picture rather than a default one.
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"Dotted", "assets/images/back1.png"},
      {"Squared", "assets/images/back2.png"},
      {"Circle Tunnel", "assets/images/back3.png"},
      {"World", "assets/images/back4.png"},
      {"Wave", "assets/images/back5.png"},
      {"wave", ""},
      {"", ""},
      {std::nullopt, ""}};
  for (const auto& [pattern, picture] : cases) {
    EXPECT_EQ(getHomeBackgroundImage(pattern), picture) << pattern.value_or("none");
  }
}

TEST(ConnectButtonLookTest, IconAndCircleTable) {
  const VpnIcon power{"assets/images/ic_power.svg", VpnIcon::Fit::square, 40};
  const VpnIcon shield{"assets/images/shield.svg", VpnIcon::Fit::height, 62};
  const VpnIcon warning{"assets/images/warning.svg", VpnIcon::Fit::height, 72};
  // Expiry decides the icon before anything else, even over an emergency connection, but it leaves
  // the circle alone: ExpiredConnected keeps the connected circle with the warning icon and loses
  // the texts. Without expiry, the force flag makes every listed status look idle.
  const struct {
    const char* name;
    ReqStatus status;
    bool expired, force;
    CircleLook circle;
    std::optional<VpnIcon> icon;
    bool texts;
  } cases[] = {
      {"Idle", ReqStatus::INITIAL, false, false, CircleLook::idle, power, false},
      {"Failed", ReqStatus::FAILED, false, false, CircleLook::idle, power, false},
      {"Connecting", ReqStatus::LOADING, false, false, CircleLook::connecting, std::nullopt, false},
      {"Connected", ReqStatus::SUCCESS, false, false, CircleLook::connected, shield, true},
      {"EmergencyConnected", ReqStatus::SUCCESS, false, true, CircleLook::idle, power, false},
      {"EmergencyConnecting", ReqStatus::LOADING, false, true, CircleLook::idle, power, false},
      {"ExpiredIdle", ReqStatus::INITIAL, true, false, CircleLook::idle, warning, false},
      {"ExpiredConnected", ReqStatus::SUCCESS, true, false, CircleLook::connected, warning, false},
      {"ExpiredWinsOverEmergency", ReqStatus::INITIAL, true, true, CircleLook::idle, warning,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto look = connectButtonLook(c.status, c.expired, c.force);
    EXPECT_EQ(look.circle, c.circle);
    EXPECT_EQ(look.icon, c.icon);
    EXPECT_EQ(look.showConnectedTexts, c.texts);
  }
}

TEST(DelayBandTest, BandsAndLineKinds) {
  // The value bands include their lower bound: 199 is in the first, 200 starts the second, 600 the
  // third and 1500 the last. Of the values that are not measurements, 0 means measuring, -1 retry,
  // and the other negatives idle.
  const struct {
    int ping;
    PingLineKind kind;
    Argb color;  // for measured values
  } cases[] = {
      {199, PingLineKind::value, 0xFF2ECC71},
      {200, PingLineKind::value, 0xFF8BC34A},
      {599, PingLineKind::value, 0xFF8BC34A},
      {600, PingLineKind::value, 0xFFFFA726},
      {1499, PingLineKind::value, 0xFFFFA726},
      {1500, PingLineKind::value, 0xFFEF5350},
      {1, PingLineKind::value, 0xFF2ECC71},
      {-2, PingLineKind::idle, 0},
      {-7, PingLineKind::idle, 0},
      {-1, PingLineKind::retry, 0},
      {0, PingLineKind::measuring, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ping);
    EXPECT_EQ(pingLineKind(c.ping), c.kind);
    // Only measured values have a band colour; the zeros in the other rows are fillers and are not
    // compared.
    if (c.kind == PingLineKind::value) {
      EXPECT_EQ(delayBandColor(c.ping), c.color);
    }
  }
}

TEST(ConnectionTextTest, Table) {
  // The first flag of the input selects the balancer form, which ignores the server name and, even
  // with the second flag set, adds no flash prefix. The second flag alone puts ":ic_flash" before
  // the name. A tag survives in a name of 24 characters but is dropped when the name has to be
  // cut. The Persian row also changes the digits, while the Arabic row keeps its 2.
  const struct {
    const char* name;
    ConnectionTextInput in;
    std::string text;
  } cases[] = {
      {"ShortNameUpperCase", {false, false, "", {}, "Germany 1", "en"}, "GERMANY 1"},
      {"ThirtyCharactersCut",
       {false, false, "", {}, "abcdefghijklmnopqrstuvwxyz1234", "en"},
       "ABCDEFGHIJKLMNOPQRSTUVWXY..."},
      {"TwentyFiveCharactersWhole",
       {false, false, "", {}, "abcdefghijklmnopqrstuvwxy", "en"},
       "ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {"TagKeptWhenShort",
       {false, false, "", {}, "Germany fast :hot server", "en"},
       "GERMANY FAST :HOT SERVER"},
      {"TagNotCountedButDropped",
       {false, false, "", {}, "abcdefghijklmnopqrstuvwxyz :hot", "en"},
       "ABCDEFGHIJKLMNOPQRSTUVWXY..."},
      // Right to left: each run of name words is one isolated word, so it reads in its order.
      {"PersianDigits", {false, false, "", {}, "Server 12", "fa"}, "\u2068SERVER\u00A0۱۲\u2069"},
      {"ArabicNameAroundATag",
       {false, false, "", {}, "Frankfurt 2 :hot x", "ar"},
       "\u2068FRANKFURT\u00A02\u2069 :HOT \u2068X\u2069"},
      {"FastestPrefix", {false, true, "", {}, "de 1", "en"}, ":ic_flash DE 1"},
      {"BalancerWithProvider",
       {true, true, "Fastest", std::string("mci"), "ignored", "en"},
       "Fastest :mci"},
      {"BalancerWithoutProvider",
       {true, false, "Fastest", std::nullopt, "ignored", "en"},
       "Fastest :"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(connectionText(c.in), c.text);
  }
}

TEST(ModeTileTest, SubtitleAndVisibility) {
  // The subtitle ends at the opening bracket, and the space before the bracket stays in the
  // result.
  EXPECT_EQ(modeTileSubtitle("Block malware (1.1.1.2)"), "Block malware ");
  EXPECT_EQ(modeTileSubtitle("None"), "None");
  // The tile needs a known protocol and neither flag set to true; an absent flag counts as false.
  EXPECT_TRUE(modeTileShown(ProtocolType::v2ray_protocol, std::nullopt, std::nullopt));
  EXPECT_TRUE(modeTileShown(ProtocolType::openvpn_protocol, false, false));
  EXPECT_TRUE(modeTileShown(ProtocolType::amneziawg_protocol, false, false));
  EXPECT_FALSE(modeTileShown(ProtocolType::unknown, false, false));
  EXPECT_FALSE(modeTileShown(std::nullopt, false, false));
  EXPECT_FALSE(modeTileShown(ProtocolType::v2ray_protocol, true, false));
  EXPECT_FALSE(modeTileShown(ProtocolType::v2ray_protocol, false, true));
}

TEST(RenewalChoiceTest, Table) {
  auto with = [](std::vector<AppData> meta) {
    Data d;
    d.metaData = std::move(meta);
    return d;
  };
  const AppData show1{"Show Account Renewal Page", "1", {}};
  const AppData show0{"Show Account Renewal Page", "0", {}};
  const AppData showNone{"Show Account Renewal Page", std::nullopt, {}};
  const AppData longer{"Show Account Renewal Page 2", "1", {}};
  // The title must match exactly, so the longer one does not count, and the first match decides:
  // show0 before show1 gives the link although a "1" follows. Missing metadata and a null pointer
  // take the link too.
  const Data one = with({show1}), zero = with({show0}), none = with({showNone}),
             firstWins = with({show0, show1}), onlyLonger = with({longer}), empty;
  EXPECT_EQ(renewalChoice(&one), RenewAction::openPlans);
  EXPECT_EQ(renewalChoice(&zero), RenewAction::openRenewLink);
  EXPECT_EQ(renewalChoice(&none), RenewAction::openRenewLink);
  EXPECT_EQ(renewalChoice(&firstWins), RenewAction::openRenewLink);
  EXPECT_EQ(renewalChoice(&onlyLonger), RenewAction::openRenewLink);
  EXPECT_EQ(renewalChoice(&empty), RenewAction::openRenewLink);
  EXPECT_EQ(renewalChoice(nullptr), RenewAction::openRenewLink);
}

TEST(AfterFrameTest, UpdateCheckOnceThenNoticesAfterTheUpdateScreen) {
  HomeScreenFlags flags;
  // The first call hands out the check and records that in the flags, so the same arguments give
  // none the second time.
  EXPECT_EQ(afterFrameStep(flags, false), AfterFrameStep::startUpdateCheck);
  EXPECT_EQ(afterFrameStep(flags, false), AfterFrameStep::none);
  // An update was found; the update screen is still open.
  EXPECT_EQ(afterFrameStep(flags, true), AfterFrameStep::none);
  flags.updateScreenClosed = true;
  // The closing of the update screen is used up by one call; the next frame gets none although an
  // update is still available.
  EXPECT_EQ(afterFrameStep(flags, true), AfterFrameStep::showNotifications);
  EXPECT_EQ(afterFrameStep(flags, true), AfterFrameStep::none);
}

}  // namespace
}  // namespace app
