/*
 * Builds the notification texts from the current translations and packs them into one JSON text,
 * adding a connected title only when a label is given.
 */
#include "app/logic/tunnel_bridge/notification_labels.h"

#include "app/core/utils/util_services.h"
#include "app/data/models/json_access.h"

namespace app {

std::string translateWithArgument(const UtilServices& services, std::string_view key,
                                  std::string_view argument) {
  std::string text = services.translate(key);
  // The inserted argument is not searched again, so a label containing "{}" stays intact. A
  // translation without the mark is returned unchanged and the argument is dropped.
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

std::string notificationLabels(const UtilServices& services,
                               const std::optional<std::string>& connectedLabel) {
  Json labels = Json::object();
  labels["connected"] = services.translate("connected");
  labels["connecting"] = services.translate("connecting");
  // The JSON name and the translation key differ here.
  labels["disconnected"] = services.translate("notConnected");
  labels["connect"] = services.translate("connect");
  labels["disconnect"] = services.translate("disconnect");
  if (connectedLabel)
    labels["connectedTitle"] = translateWithArgument(services, "connectedToStr", *connectedLabel);
  return json::dump(labels);
}

}  // namespace app
