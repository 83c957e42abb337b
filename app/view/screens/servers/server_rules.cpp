/*
 * Holds the decisions behind the server list: what a delay, a tag or a selection means for
 * display, and what a tap on a server or protocol does. One integer carries both state and
 * measurement, with -2, -1 and 0 as states and positive values as milliseconds, and the badge
 * kind, the tap check and the picture all read it that way. The two select functions pass the
 * choice to ServerSelectionController first and then leave the screen.
 */
#include "app/view/screens/servers/server_rules.h"

#include "app/core/context.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/ui/ui_services.h"

namespace app {

DelayBadge delayBadgeFor(int delay) {
  if (delay == -2) return DelayBadge::ping;
  if (delay == -1) return DelayBadge::refresh;
  if (delay == 0) return DelayBadge::spinner;
  return DelayBadge::delay;
}

bool badgeTapMeasures(int delay) { return delay != 0; }

std::string delayClassPicture(int delayMs) {
  // The upper bounds are exclusive: 199 is still fast, 200 is good, 600 is notbad and 1500 is
  // weak.
  if (delayMs < 200) return "assets/images/fast_stat.svg";
  if (delayMs < 600) return "assets/images/good_stat.svg";
  if (delayMs < 1500) return "assets/images/notbad_stat.svg";
  return "assets/images/weak_stat.svg";
}

bool showsFastestTile(const std::optional<VpnService>& selected, bool usernameEmpty) {
  return !usernameEmpty && selected && selected->protocolType == ProtocolType::v2ray_protocol;
}

bool hasDelayBadge(const VpnService& server) {
  return server.protocolType == ProtocolType::v2ray_protocol;
}

bool groupIsSelected(const CountryServices& group, const std::optional<VpnService>& selected) {
  // Without the check on the selected id, a server that has no id would equal a selected one that
  // has none, since two empty optionals compare equal.
  if (!group.servers || !selected || !selected->id) return false;
  for (const VpnService& server : *group.servers)
    if (server.id == selected->id) return true;
  return false;
}

std::optional<std::string> tagLabel(const Json& tag, const std::string& language) {
  if (!tag.is_object()) return std::nullopt;
  const auto translations = tag.find("translations");
  if (translations == tag.end() || !translations->is_object()) return std::nullopt;
  // An entry that is not a string counts as missing, so the loop goes on to "en"; when the
  // language is already "en", the same key is merely looked up twice.
  for (const std::string& code : {language, std::string("en")}) {
    const auto entry = translations->find(code);
    if (entry != translations->end() && entry->is_string()) return entry->get<std::string>();
  }
  return std::nullopt;
}

namespace {

void goBack(Context& ctx) {
  // With no navigator registered the selection still stands and only the step back is left out.
  if (auto* navigator = ctx.find<Navigator>()) navigator->back();
}

}  // namespace

void selectServer(Context& ctx, const VpnService& server) {
  ctx.get<ServerSelectionController>().selectServer(server);
  goBack(ctx);
}

void selectProtocol(Context& ctx, std::shared_ptr<const Protocols> protocol) {
  ctx.get<ServerSelectionController>().selectProtocol(std::move(protocol));
  goBack(ctx);
}

}  // namespace app
