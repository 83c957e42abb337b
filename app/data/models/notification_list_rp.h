#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/data/models/base_model.h"

namespace app {

// One message of the notification list.
struct Notifications {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> createdAt;
  std::optional<bool> isRead;

  static Notifications fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const Notifications&) const = default;
};

struct NotificationListRp : BaseModel {
  std::optional<std::vector<Notifications>> notifications;

  static NotificationListRp fromJson(const Json& object);
  // Fills this result: the list, error clear, no message.
  void readJson(const Json& object);
  Json toJson() const;
};

}  // namespace app
