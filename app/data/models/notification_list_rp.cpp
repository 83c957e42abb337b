/*
 * Reads a list of notifications from JSON and writes it back, each item being converted by its own
 * fromJson and toJson. The list's fromJson starts from a fresh result and leaves the filling to
 * readJson.
 */
#include "app/data/models/notification_list_rp.h"

namespace app {

Notifications Notifications::fromJson(const Json& object) {
  json::requireObject(object, "notification");
  Notifications n;
  n.id = json::optString(object, "id");
  n.title = json::optString(object, "title");
  n.body = json::optString(object, "body");
  n.createdAt = json::optString(object, "created_at");
  n.isRead = json::optBool(object, "is_read");
  return n;
}

Json Notifications::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "title", title);
  json::put(out, "body", body);
  json::put(out, "created_at", createdAt);
  json::put(out, "is_read", isRead);
  return out;
}

NotificationListRp NotificationListRp::fromJson(const Json& object) {
  NotificationListRp rp;
  rp.readJson(object);
  return rp;
}

void NotificationListRp::readJson(const Json& object) {
  json::requireObject(object, "notification list");
  notifications = json::optObjectList<Notifications>(
      object, "notifications", [](const Json& item) { return Notifications::fromJson(item); });
  // Reset after the list is read, so if that throws, error and message keep their earlier values.
  error = false;
  message.reset();
}

Json NotificationListRp::toJson() const {
  Json out = Json::object();
  // The list alone is written: error and message are left out, and an absent list gives {}.
  if (notifications) {
    out["notifications"] =
        json::listToJson(*notifications, [](const Notifications& n) { return n.toJson(); });
  }
  return out;
}

}  // namespace app
