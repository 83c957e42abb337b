#pragma once

#include <QDateTime>
#include <optional>
#include <string>

#include "app/core/constant/enums.h"
#include "app/data/models/notification_list_rp.h"

namespace app {

// The date line of a message: "created_at" read as an ISO-8601 date-time (a zone designator
// gives the UTC time, a text without one is shown as written), in the language's calendar and
// digits; `now` when the member is absent; a text that is not a date-time is shown as it is.
std::string notificationDateLine(const std::optional<std::string>& createdAt,
                                 const std::string& language, const QDateTime& now);

// What the inbox shows.
enum class InboxBody { spinner, empty, list };
InboxBody inboxBodyFor(ReqStatus status, const std::optional<NotificationListRp>& list);

// An item is unread unless it says it was read.
inline bool isUnread(const Notifications& item) { return !item.isRead.value_or(false); }

}  // namespace app
