/*
 * Checks finding the renewal link among a dashboard's app data and handing it to the system. The
 * opener is replaced by one that records addresses, so nothing is really opened. Having a link and
 * opening it are separate questions: a value may count as present and still be refused.
 */
#include "app/data/models/renew_link.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <vector>

#include "app/data/models/login_rp.h"

namespace app {
namespace {

// The renewal entry comes second, so it has to be found by its name and not its position.
LoginRp dashboardWithRenewal(std::optional<std::string> value) {
  LoginRp rp;
  rp.data = Data{};
  rp.data->appData = std::vector<AppData>{{"Banner File", "b.png", std::nullopt},
                                          {"Account renewal", value, std::nullopt}};
  return rp;
}

TEST(RenewLink, OpensOnlyWebAddresses) {
  UtilServices services;
  std::vector<QUrl> opened;
  services.openUrl = [&](const QUrl& url) {
    opened.push_back(url);
    return true;
  };
  const std::pair<const char*, bool> cases[] = {{"https://renew.example.test/?u=7", true},
                                                {"HTTP://renew.example.test", true},
                                                {"file:///C:/Windows/System32/calc.exe", false},
                                                {"javascript:alert(1)", false},
                                                {"mailto:a@example.test", false},
                                                {"ms-settings:network", false},
                                                {"not a url", false},
                                                {"https://", false}};
  for (const auto& [value, opens] : cases) {
    opened.clear();
    LoginRp rp = dashboardWithRenewal(value);
    // True even for the values refused below, since only an empty or missing value counts as no
    // link.
    EXPECT_TRUE(isRenewLinkExist(&rp));
    openRenewLink(&rp, services);
    EXPECT_EQ(opened.size(), opens ? 1u : 0u) << value;
  }
  LoginRp empty = dashboardWithRenewal("");
  EXPECT_FALSE(isRenewLinkExist(&empty));
  EXPECT_FALSE(isRenewLinkExist(nullptr));
  // A missing dashboard must be ignored without a crash.
  openRenewLink(nullptr, services);
  LoginRp unset = dashboardWithRenewal("https://renew.example.test");
  openRenewLink(&unset, UtilServices{});  // no opener: ignored
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace app
