// The drawer's menu rows from the dashboard and the bell's badge.
#include "app/view/screens/drawer/drawer_rows.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using Kind = DrawerRow::Kind;
using Icon = DrawerIcon::Kind;

// Passing {} leaves a field without a value, which differs from an empty string.
AppData item(std::optional<std::string> name, std::optional<std::string> value,
             std::optional<std::string> icon) {
  return AppData{std::move(name), std::move(value), std::move(icon)};
}

// Reduces rows to their kinds, so one comparison covers which rows exist and in what order.
std::vector<Kind> kinds(const std::vector<DrawerRow>& rows) {
  std::vector<Kind> out;
  for (const auto& row : rows) out.push_back(row.kind);
  return out;
}

// A null dashboard is valid input and still gives the four rows that need no data from it, with
// logout at the end.
TEST(DrawerRows, MinimalMenuWithoutADashboard) {
  EXPECT_EQ(kinds(drawerRows(nullptr, false)),
            (std::vector<Kind>{Kind::changePassword, Kind::settings, Kind::about, Kind::logout}));
  const auto rows = drawerRows(nullptr, false);
  EXPECT_EQ(rows[0].titleKey, "changePassword");
  EXPECT_EQ(rows[0].icon, (DrawerIcon{Icon::asset, "assets/images/changepassword.svg"}));
  EXPECT_EQ(rows[1].titleKey, "settings");
  EXPECT_EQ(rows[2].titleKey, "aboutUS");
  EXPECT_EQ(rows[2].icon.kind, Icon::userGroup);
  EXPECT_EQ(rows[3].titleKey, "logout");
  EXPECT_EQ(rows[3].icon, (DrawerIcon{Icon::asset, "assets/images/logout.svg"}));
}

TEST(DrawerRows, RenewRowByTheMetaDataSwitch) {
  // The row appears when an entry's name contains the phrase, in exactly this case, and its value
  // is "1". Text around the phrase does no harm; a lower-case name, "0" or a missing value all
  // leave the row out.
  const struct {
    const char* name;
    std::vector<AppData> metaData;
    bool renew;
  } cases[] = {
      {"absent", {}, false},
      {"one", {item("Show Account Renewal Page", "1", {})}, true},
      {"nameContainsIt", {item("x Show Account Renewal Page y", "1", {})}, true},
      {"zero", {item("Show Account Renewal Page", "0", {})}, false},
      {"noValue", {item("Show Account Renewal Page", {}, {})}, false},
      {"lowerCase", {item("show account renewal page", "1", {})}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Data data;
    data.metaData = c.metaData;
    const auto rows = drawerRows(&data, false);
    // The renew row goes to the very top, so looking at the first row tells both cases apart:
    // without it, changing the password comes first.
    EXPECT_EQ(rows.front().kind, c.renew ? Kind::renewAccount : Kind::changePassword);
    if (c.renew) {
      EXPECT_EQ(rows.front().titleKey, "drawerRenewAccount");
      EXPECT_EQ(rows.front().icon.asset, "assets/images/renew_account.svg");
    }
  }
}

TEST(DrawerRows, DashboardLinksUpdateAndOrder) {
  Data data;
  data.metaData = std::vector<AppData>{item("Show Account Renewal Page", "1", {})};
  // Thirteen entries, five of them with reserved names scattered between the others. The remaining
  // eight become links in the order given here.
  data.appData = std::vector<AppData>{
      item("Banner File", "https://b/img.png", "web"),
      item("Site", "https://orvanta.example", "web"),
      item("Banner Link", "https://b", "telg"),
      item("Phone", "+98 21 1234", "tel"),
      item("App Name", "Orvanta", "sup"),
      item("Channel", "https://t.me/x", "telg"),
      item("Account renewal", "https://renew", "pay"),
      item("Home", "https://home", "Web"),
      item("App Theme", "dark", "web"),
      item("pHoNe", "0912", "wapp"),
      item("Pay", "https://pay", "pay"),
      item("Help", "https://help", "sup"),
      item("Other", "https://o", "gift"),
  };
  const auto rows = drawerRows(&data, true);
  // Three fixed rows, eight links, then update, about and logout: fourteen in all. The dashboard's
  // links never move the fixed rows out of their order.
  EXPECT_EQ(kinds(rows),
            (std::vector<Kind>{Kind::renewAccount, Kind::changePassword, Kind::settings, Kind::link,
                               Kind::link, Kind::link, Kind::link, Kind::link, Kind::link,
                               Kind::link, Kind::link, Kind::update, Kind::about, Kind::logout}));
  // Title and picture follow the entry's code, while the phone dialog can follow from the name:
  // "pHoNe" has the code "wapp" and still opens it, so the name is compared without regard to
  // case.
  const struct {
    const char* name;
    const char* title;
    DrawerIcon icon;
    bool phone;
  } links[] = {
      {"Site", "web", {Icon::asset, "assets/images/global.svg"}, false},
      {"Phone", "tel", {Icon::phone, ""}, true},
      {"Channel", "telg", {Icon::asset, "assets/images/telegram.svg"}, false},
      // The code is compared exactly: "Web" has no picture but the title of "web".
      {"Home", "web", {Icon::none, ""}, false},
      {"pHoNe", "wapp", {Icon::asset, "assets/images/watsapp.png"}, true},
      {"Pay", "pay", {Icon::payment, ""}, false},
      {"Help", "sup", {Icon::asset, "assets/images/support.svg"}, false},
      {"Other", "gift", {Icon::none, ""}, false},
  };
  // Links start at index 3, after the renew, password and settings rows.
  for (std::size_t i = 0; i < std::size(links); ++i) {
    const DrawerRow& row = rows[3 + i];
    SCOPED_TRACE(links[i].name);
    // Checked with ASSERT because the next line dereferences the item.
    ASSERT_TRUE(row.item);
    EXPECT_EQ(row.item->name, links[i].name);
    EXPECT_EQ(row.titleKey, links[i].title);
    EXPECT_EQ(row.icon, links[i].icon);
    EXPECT_EQ(row.opensPhoneDialog, links[i].phone);
  }
  // 3 fixed rows + 8 links puts the update row at index 11. Without an update, about moves up to
  // that index and no gap is left.
  EXPECT_EQ(rows[11].titleKey, "drawerUpdate");
  EXPECT_EQ(rows[11].icon.kind, Icon::update);
  // Without an offered update the row is absent.
  EXPECT_EQ(drawerRows(&data, false)[11].kind, Kind::about);
}

TEST(DrawerRows, ReservedNamesAreNeverRows) {
  for (const char* name :
       {"Banner File", "Banner Link", "App Name", "Account renewal", "App Theme"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(isReservedDrawerName(std::string(name)));
    Data data;
    data.appData = std::vector<AppData>{item(name, "https://x", "web")};
    // The entry has a value and a code that would otherwise make a link, so its name alone keeps
    // it out.
    EXPECT_TRUE(listDrawerMenuItems(&data).empty());
  }
  // Only the exact names are reserved.
  for (const char* name : {"banner file", "App name ", "Banner", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isReservedDrawerName(std::string(name)));
  }
  // A missing name is not reserved, and neither is an empty one.
  EXPECT_FALSE(isReservedDrawerName(std::nullopt));
}

TEST(DrawerRows, MenuIcons) {
  EXPECT_EQ(getDrawerMenuIcon(std::nullopt).kind, Icon::none);
  // Codes are matched in exact case; an unknown, empty or missing code gives no icon instead of a
  // default one.
  EXPECT_EQ(getDrawerMenuIcon(std::string("TEL")).kind, Icon::none);
  EXPECT_EQ(getDrawerMenuIcon(std::string("tel")).kind, Icon::phone);
  EXPECT_EQ(getDrawerMenuIcon(std::string("")).kind, Icon::none);
}

// The count is a number like any other the program shows: in the language's own digits.
TEST(Bell, BadgeText) {
  struct Case {
    int unread;
    const char* language;
    std::optional<std::string> badge;
  };
  // Zero and negative counts give no badge at all, not an empty text. Persian and Arabic have
  // separate digit sets in Unicode: 12 becomes U+06F1 U+06F2 in "fa", and 305 becomes U+0663
  // U+0660 U+0665 in "ar".
  for (const Case& c : {
           Case{0, "en", std::nullopt},
           Case{-3, "fa", std::nullopt},
           Case{1, "en", "1"},
           Case{12, "tr", "12"},
           Case{12, "fa", "\u06F1\u06F2"},
           Case{305, "ar", "\u0663\u0660\u0665"},
           Case{7, "zh", "7"},
       }) {
    EXPECT_EQ(bellBadgeText(c.unread, c.language), c.badge) << c.unread << " " << c.language;
  }
}

}  // namespace
}  // namespace app
