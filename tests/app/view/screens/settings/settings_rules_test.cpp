// The DNS row's rule, the language names and the blur behind the sheets.
#include "app/view/screens/settings/settings_rules.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/view/widgets/image_blur.h"

namespace app {
namespace {

// The default leaves the ready flag unset, which is a different state from false. The table below
// covers all three: unset and false keep the row, true removes it.
VpnService server(ProtocolType type, std::optional<bool> readyToApply = std::nullopt) {
  VpnService s;
  s.id = "s1";
  s.protocolType = type;
  s.isReadyToApply = readyToApply;
  return s;
}

// The data and the user are filled in whatever the argument, and nullopt leaves only the flag
// unset. Dashboards with no user or no data are therefore built by hand in the test.
LoginRp dashboard(std::optional<bool> childProtection) {
  User user;
  user.isChildProtectionEnabled = childProtection;
  Data data;
  data.user = user;
  LoginRp rp;
  rp.data = data;
  return rp;
}

TEST(DnsRowRule, EachConditionAloneRemovesTheRow) {
  const LoginRp plain = dashboard(std::nullopt);
  const LoginRp off = dashboard(false);
  const LoginRp on = dashboard(true);
  const auto xray = server(ProtocolType::v2ray_protocol);
  struct Case {
    const char* name;
    // A pointer, so that nullptr can stand for having no dashboard. The dashboards it points to
    // are locals declared before the table.
    const LoginRp* dashboard;
    bool older;
    std::optional<VpnService> selected;
    bool shown;
  };
  const Case cases[] = {
      {"all hold", &plain, false, xray, true},
      {"child protection off", &off, false, xray, true},
      {"no dashboard", nullptr, false, xray, true},
      {"ready flag false", &plain, false, server(ProtocolType::v2ray_protocol, false), true},
      {"child protection on", &on, false, xray, false},
      {"older Windows", &plain, true, xray, false},
      {"no server", &plain, false, std::nullopt, false},
      {"AmneziaWG", &plain, false, server(ProtocolType::amneziawg_protocol), false},
      {"OpenVPN", &plain, false, server(ProtocolType::openvpn_protocol), false},
      {"unknown protocol", &plain, false, server(ProtocolType::unknown), false},
      {"ready to apply", &plain, false, server(ProtocolType::v2ray_protocol, true), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isDnsRowShown(c.dashboard, c.older, c.selected), c.shown) << c.name;

  // A dashboard without a user or without data counts as no child protection.
  LoginRp noUser;
  noUser.data = Data{};
  EXPECT_TRUE(isDnsRowShown(&noUser, false, xray));
  const LoginRp noData;
  EXPECT_TRUE(isDnsRowShown(&noData, false, xray));
}

// The stored text must be a whole number within the list. With five presets "4" gives the last
// title and "5" is already past the end; "1x" and " 1" are refused although they contain a digit,
// while "01" reads as 1 and gives "a".
TEST(DnsRowRule, SubtitleIndex) {
  const std::vector<DnsPreset> presets = {{"none", {}}, {"a", {}}, {"b", {}}, {"c", {}}, {"d", {}}};
  const std::pair<const char*, const char*> cases[] = {{"0", "none"}, {"3", "c"}, {"4", "d"},
                                                       {"5", ""},     {"", ""},   {"-1", ""},
                                                       {"1x", ""},    {" 1", ""}, {"01", "a"}};
  for (const auto& [stored, title] : cases)
    EXPECT_EQ(selectedDnsTitle(presets, stored), title) << stored;
}

TEST(LanguageSheetNames, OneTableInTheSheetsOrder) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"English", "en"}, {"Español", "es"}, {"العربية", "ar"},
      {"فارسی", "fa"},   {"Türkçe", "tr"},  {"中文", "zh"}};
  std::vector<std::pair<std::string, std::string>> actual;
  for (const auto& name : languageNames()) actual.emplace_back(name.label, name.code);
  EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST(SheetBlur, SoftensEdgesBothWaysAndKeepsFlatAreas) {
  // A white quadrant at the bottom right of a black image.
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  // A QImage created from a size holds uninitialised pixels, so the black has to be painted before
  // the white quadrant.
  image.fill(Qt::black);
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 40; ++x) image.setPixel(x, y, qRgb(255, 255, 255));
  const QImage soft = blurred(image, 1.5);
  // Far from the edges nothing changes; at each edge the step becomes a ramp.
  EXPECT_EQ(qRed(soft.pixel(2, 2)), 0);
  // This pixel is 17 away from the quadrant's edges but only 2 from the image's border, so it also
  // shows that the blur mixes in no darkness from beyond the border.
  EXPECT_EQ(qRed(soft.pixel(37, 37)), 255);
  // The first pair straddles the vertical edge at x = 20, the second the horizontal edge at y =
  // 20. A blur that ran in one direction only would leave one pair at 0 and 255.
  for (const auto& [outside, inside] :
       {std::pair{QPoint(19, 37), QPoint(20, 37)}, std::pair{QPoint(37, 19), QPoint(37, 20)}}) {
    EXPECT_GT(qRed(soft.pixel(outside)), 30);
    EXPECT_LT(qRed(soft.pixel(inside)), 225);
  }
}

}  // namespace
}  // namespace app
