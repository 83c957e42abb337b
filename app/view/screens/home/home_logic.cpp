/*
 * Holds the decisions of the home screen as free functions, apart from any widget: what the
 * connect button shows, how names and delays are displayed, which tile appears and what follows a
 * frame. The functions work from their arguments alone, and afterFrameStep is the one that changes
 * its input, through the flags it is given.
 */
#include "app/view/screens/home/home_logic.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "app/core/constant/enums.h"
#include "app/core/constant/hex_color.h"
#include "app/core/utils/number_text.h"
#include "app/view/l10n/bidi_text.h"

namespace app {

// The order of the tests is the priority: an expired account shows the warning even while
// connected.
VpnIcon getVpnIcon(ReqStatus status, bool accountExpired, bool connectedToForceVpn) {
  if (accountExpired) return {"assets/images/warning.svg", VpnIcon::Fit::height, 72};
  if (connectedToForceVpn) return {"assets/images/ic_power.svg", VpnIcon::Fit::square, 40};
  if (status == ReqStatus::SUCCESS) return {"assets/images/shield.svg", VpnIcon::Fit::height, 62};
  return {"assets/images/ic_power.svg", VpnIcon::Fit::square, 40};
}

ConnectButtonLook connectButtonLook(ReqStatus status, bool accountExpired,
                                    bool connectedToForceVpn) {
  ConnectButtonLook look;
  if (connectedToForceVpn || status == ReqStatus::INITIAL || status == ReqStatus::FAILED) {
    look.circle = CircleLook::idle;
  } else if (status == ReqStatus::LOADING) {
    look.circle = CircleLook::connecting;
    // Returns before an icon is chosen, so the look has none while connecting, even for an expired
    // account. The emergency configuration is tested earlier and keeps the circle idle during
    // loading.
    return look;
  } else {
    look.circle = CircleLook::connected;
  }
  look.icon = getVpnIcon(status, accountExpired, connectedToForceVpn);
  look.showConnectedTexts = !accountExpired && status == ReqStatus::SUCCESS && !connectedToForceVpn;
  return look;
}

std::string getHomeBackgroundImage(const std::optional<std::string>& pattern) {
  if (!pattern) return "";
  if (*pattern == "Dotted") return "assets/images/back1.png";
  if (*pattern == "Squared") return "assets/images/back2.png";
  if (*pattern == "Circle Tunnel") return "assets/images/back3.png";
  if (*pattern == "World") return "assets/images/back4.png";
  if (*pattern == "Wave") return "assets/images/back5.png";
  return "";
}

std::string makeVpnServiceForShowWith25Length(std::string_view name) {
  static const QRegularExpression tag(R"(\s*:\w+\b\s*)");
  const QString original = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  const QString cleaned = QString(original).replace(tag, " ").trimmed();
  // The length is judged without the tags, but a short name is returned with them: "Berlin :de
  // fast" counts as "Berlin fast". A longer name loses its tags.
  if (cleaned.size() <= 25) return std::string(name);
  qsizetype cut = 25;
  // If the 25th unit is the first half of a surrogate pair, the cut moves to 24 and drops the pair
  // whole.
  if (cleaned.at(cut - 1).isHighSurrogate()) --cut;
  return (cleaned.left(cut) + "...").toStdString();
}

PingLineKind pingLineKind(int ping) {
  if (ping == 0) return PingLineKind::measuring;
  if (ping == -1) return PingLineKind::retry;
  if (ping < -1) return PingLineKind::idle;
  return PingLineKind::value;
}

Argb delayBandColor(int milliseconds) {
  // The upper bounds are exclusive: 199 is in the first band and 200 in the second.
  if (milliseconds < 200) return 0xFF2ECC71;
  if (milliseconds < 600) return 0xFF8BC34A;
  if (milliseconds < 1500) return 0xFFFFA726;
  return 0xFFEF5350;
}

std::string connectionText(const ConnectionTextInput& in) {
  if (in.balancerFastest) return in.fastestTitle + " :" + in.providerIconCode.value_or("");
  const std::string upper = QString::fromStdString(in.serverName).toUpper().toStdString();
  std::string name = makeVpnServiceForShowWith25Length(toSpecificLanguage(upper, in.language));
  name = nameForLanguage(name, in.language);
  // The flash tag is added after shortening, so it neither counts towards the 25 characters nor
  // gets stripped.
  return (in.fastest ? std::string(":ic_flash ") : std::string()) + name;
}

std::string modeTileSubtitle(const std::string& presetTitle) {
  const auto cut = presetTitle.find('(');
  return cut == std::string::npos ? presetTitle : presetTitle.substr(0, cut);
}

bool modeTileShown(const std::optional<ProtocolType>& type, std::optional<bool> childProtection,
                   std::optional<bool> readyToApply) {
  const bool known =
      type && (*type == ProtocolType::v2ray_protocol || *type == ProtocolType::amneziawg_protocol ||
               *type == ProtocolType::openvpn_protocol);
  // An unset option counts as false and does not hide the tile, while an unset protocol does.
  return known && !childProtection.value_or(false) && !readyToApply.value_or(false);
}

RenewAction renewalChoice(const Data* dashboard) {
  if (dashboard && dashboard->metaData) {
    for (const auto& item : *dashboard->metaData) {
      if (item.name != "Show Account Renewal Page") continue;
      // The first entry with this name decides, and a missing value reads as "0".
      return item.value.value_or("0") == "1" ? RenewAction::openPlans : RenewAction::openRenewLink;
    }
  }
  return RenewAction::openRenewLink;
}

AfterFrameStep afterFrameStep(HomeScreenFlags& flags, bool updateAvailable) {
  if (!flags.updateCheckStarted) {
    // Set before any answer arrives, so further frames do not start a second check. The caller
    // clears it again if the check went unanswered.
    flags.updateCheckStarted = true;
    return AfterFrameStep::startUpdateCheck;
  }
  if (updateAvailable && !flags.updateNotificationsShown && flags.updateScreenClosed) {
    flags.updateNotificationsShown = true;
    return AfterFrameStep::showNotifications;
  }
  return AfterFrameStep::none;
}

}  // namespace app
