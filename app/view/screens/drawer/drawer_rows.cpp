/*
 * Turns the dashboard data into the drawer's rows as plain values, with no widget involved.
 * drawerRows() sets the order and decides which optional rows appear; for the link rows it takes
 * the items left by the reserved-name filter and gives each an icon, a title key and a phone mark.
 * Rows compare by value, which lets a caller tell whether a new list differs from the one it
 * shows.
 */
#include "app/view/screens/drawer/drawer_rows.h"

#include <QString>
#include <array>

#include "app/core/utils/number_text.h"
#include "app/logic/controllers/account_display.h"

namespace app {

DrawerIcon getDrawerMenuIcon(const std::optional<std::string>& iconCode) {
  using Kind = DrawerIcon::Kind;
  if (!iconCode) return {};
  const std::string& code = *iconCode;
  if (code == "web") return {Kind::asset, "assets/images/global.svg"};
  if (code == "telg") return {Kind::asset, "assets/images/telegram.svg"};
  if (code == "sup") return {Kind::asset, "assets/images/support.svg"};
  if (code == "pay") return {Kind::payment, ""};
  if (code == "tel") return {Kind::phone, ""};
  if (code == "wapp") return {Kind::asset, "assets/images/watsapp.png"};
  return {};
}

bool isReservedDrawerName(const std::optional<std::string>& name) {
  static const std::array<std::string, 5> reserved = {"Banner File", "Banner Link", "App Name",
                                                      "Account renewal", "App Theme"};
  // An item without a name is not reserved, so it stays in the menu. The match is exact: "App
  // Theme" is dropped, "app theme" is kept.
  if (!name) return false;
  for (const auto& r : reserved)
    if (*name == r) return true;
  return false;
}

std::vector<AppData> listDrawerMenuItems(const Data* data) {
  std::vector<AppData> items;
  if (!data || !data->appData) return items;
  for (const AppData& item : *data->appData)
    if (!isReservedDrawerName(item.name)) items.push_back(item);
  return items;
}

namespace {

std::string lower(const std::string& text) {
  return QString::fromStdString(text).toLower().toStdString();
}

}  // namespace

std::vector<DrawerRow> drawerRows(const Data* data, bool updateAvailable) {
  using Kind = DrawerRow::Kind;
  using Icon = DrawerIcon::Kind;
  std::vector<DrawerRow> rows;
  if (AccountDisplay::showPlans(data))
    rows.push_back({Kind::renewAccount,
                    {Icon::asset, "assets/images/renew_account.svg"},
                    "drawerRenewAccount"});
  rows.push_back(
      {Kind::changePassword, {Icon::asset, "assets/images/changepassword.svg"}, "changePassword"});
  rows.push_back({Kind::settings, {Icon::asset, "assets/images/settings.svg"}, "settings"});
  for (const AppData& item : listDrawerMenuItems(data)) {
    // The lower-cased icon code doubles as the translation key. An item without a code gets an
    // empty key, and the tile then shows the item's own name.
    DrawerRow row{Kind::link, getDrawerMenuIcon(item.icon), lower(item.icon.value_or("")), item};
    row.opensPhoneDialog = item.name && lower(*item.name) == "phone";
    rows.push_back(std::move(row));
  }
  if (updateAvailable) rows.push_back({Kind::update, {Icon::update, ""}, "drawerUpdate"});
  rows.push_back({Kind::about, {Icon::userGroup, ""}, "aboutUS"});
  rows.push_back({Kind::logout, {Icon::asset, "assets/images/logout.svg"}, "logout"});
  return rows;
}

std::optional<std::string> bellBadgeText(int unread, std::string_view language) {
  // Negative counts hide the badge just as zero does.
  if (unread <= 0) return std::nullopt;
  return localNumber(std::to_string(unread), language);
}

}  // namespace app
