#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/data/models/json_access.h"
#include "app/data/models/protocols.h"
#include "app/data/models/vpn_service.h"

namespace app {

class Context;

// What the delay badge at the end of a server row shows for a value of getServicePing.
enum class DelayBadge {
  ping,     // -2: nothing measured
  refresh,  // -1: failed or timed out
  spinner,  // 0: measuring
  delay,    // milliseconds: the delay-class picture above the figure
};
DelayBadge delayBadgeFor(int delay);

// A tap on the badge measures the server again, except while it is being measured.
bool badgeTapMeasures(int delay);

// The picture of a delay in milliseconds.
std::string delayClassPicture(int delayMs);

// The fastest-connection tile: only for a selected v2ray server and a user with a user name.
bool showsFastestTile(const std::optional<VpnService>& selected, bool usernameEmpty);

// Only v2ray rows have a delay badge.
bool hasDelayBadge(const VpnService& server);

// A group starts open when one of its servers is the selected one.
bool groupIsSelected(const CountryServices& group, const std::optional<VpnService>& selected);

// A tag's label: its "translations" entry for the language, else the "en" one; none when
// neither is there (the chip is then left out).
std::optional<std::string> tagLabel(const Json& tag, const std::string& language);

// A tap on a server row: clears both fast-connect flags; the selected server only announces;
// another server is selected, and while connected the tunnel is remade for it (while a
// connect is being made, the controller remakes it once that connect succeeds); then back.
void selectServer(Context& ctx, const VpnService& server);

// A tap on a protocol tile: clears both fast-connect flags, selects the group (shared with the
// dashboard that holds it), goes back.
void selectProtocol(Context& ctx, std::shared_ptr<const Protocols> protocol);

}  // namespace app
