#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/constant/enums.h"
#include "app/core/constant/hex_color.h"
#include "app/data/models/login_rp.h"
#include "app/view/screens/home/home_screen_flags.h"

namespace app {

// What the round connect button draws for the controller's state.
enum class CircleLook { idle, connecting, connected };

// The picture inside the circle: an asset name, sized either by its height (scaled by the
// window height) or as a square (scaled by the window width).
struct VpnIcon {
  std::string asset;
  enum class Fit { height, square } fit = Fit::square;
  double size = 0;
  bool operator==(const VpnIcon&) const = default;
};

struct ConnectButtonLook {
  CircleLook circle = CircleLook::idle;
  std::optional<VpnIcon> icon;  // none while connecting
  bool showConnectedTexts = false;
};

// The picture of the circle: warning when expired, the power picture while the emergency
// configuration is in use, the shield when connected, else the power picture.
VpnIcon getVpnIcon(ReqStatus status, bool accountExpired, bool connectedToForceVpn);
ConnectButtonLook connectButtonLook(ReqStatus status, bool accountExpired,
                                    bool connectedToForceVpn);

// The picture of a background pattern name ("" for none).
std::string getHomeBackgroundImage(const std::optional<std::string>& pattern);

// Display form of a server name: the name itself when its text without ":tag" words has at
// most 25 characters (UTF-16 units), else the first 25 of that text and "..." (a surrogate
// pair is never cut in half).
std::string makeVpnServiceForShowWith25Length(std::string_view name);

// The delay line of the connection card.
enum class PingLineKind { measuring, retry, idle, value };
PingLineKind pingLineKind(int ping);
// The band colour of a measured delay in milliseconds.
Argb delayBandColor(int milliseconds);

// The subtitle of the connection tile. `fastestTitle` is the translated "fastestConnection".
struct ConnectionTextInput {
  bool balancerFastest = false;
  bool fastest = false;
  std::string fastestTitle;
  std::optional<std::string> providerIconCode;
  std::string serverName;
  std::string language;
};
std::string connectionText(const ConnectionTextInput& in);

// The DNS preset title up to its first "(" (whole without one).
std::string modeTileSubtitle(const std::string& presetTitle);
// The mode tile is shown for a known protocol, without child protection and for a server not
// marked ready to apply.
bool modeTileShown(const std::optional<ProtocolType>& type, std::optional<bool> childProtection,
                   std::optional<bool> readyToApply);

// What the renew button does.
enum class RenewAction { openPlans, openRenewLink };
RenewAction renewalChoice(const Data* dashboard);

enum class AfterFrameStep { none, startUpdateCheck, showNotifications };
// The step of one home frame; marks the flags it acts on.
AfterFrameStep afterFrameStep(HomeScreenFlags& flags, bool updateAvailable);

}  // namespace app
