#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/models/dashboard_items.h"
#include "app/data/models/login_rp.h"

namespace app {

// The picture of a menu row.
struct DrawerIcon {
  enum class Kind {
    none,       // an empty box
    asset,      // `asset`, tinted with the row's colour
    payment,    // a payment glyph
    phone,      // a phone glyph
    update,     // an update glyph
    userGroup,  // a round user-group glyph
  };
  Kind kind = Kind::none;
  std::string asset;
  bool operator==(const DrawerIcon&) const = default;
};

// The picture of a dashboard link by its exact "icon" code.
DrawerIcon getDrawerMenuIcon(const std::optional<std::string>& iconCode);

// Names of "appData" items that are settings, never menu rows.
bool isReservedDrawerName(const std::optional<std::string>& name);

// The dashboard links of the menu, in list order.
std::vector<AppData> listDrawerMenuItems(const Data* data);

// One row of the menu.
struct DrawerRow {
  enum class Kind { renewAccount, changePassword, settings, link, update, about, logout };
  Kind kind;
  DrawerIcon icon;
  std::string titleKey;           // a translation key
  std::optional<AppData> item;    // a link's item
  bool opensPhoneDialog = false;  // a link item named "phone" in any letter case
  bool operator==(const DrawerRow&) const = default;
};

// The menu rows in order: renewal (when the dashboard asks for it), change password, settings,
// the dashboard links, update (when one is offered), about, logout.
std::vector<DrawerRow> drawerRows(const Data* data, bool updateAvailable);

// The bell's badge text: none at 0, else the count in the language's digits.
std::optional<std::string> bellBadgeText(int unread, std::string_view language);

}  // namespace app
