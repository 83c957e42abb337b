/*
 * Turns a message's creation time into its date line and picks the inbox view that fits the
 * request status and the list.
 */
#include "app/view/screens/notifications/inbox_texts.h"

#include "app/core/constant/enums.h"
#include "app/core/utils/date_text.h"
#include "app/core/utils/date_time.h"

namespace app {

std::string notificationDateLine(const std::optional<std::string>& createdAt,
                                 const std::string& language, const QDateTime& now) {
  if (!createdAt) return dateTo_yyyy_m_d_h_m(DateTime::fromQDateTime(now), language);
  const std::optional<DateTime> date = DateTime::parseIso(*createdAt);
  if (!date) return *createdAt;
  return dateTo_yyyy_m_d_h_m(*date, language);
}

InboxBody inboxBodyFor(ReqStatus status, const std::optional<NotificationListRp>& list) {
  if (status != ReqStatus::SUCCESS) return InboxBody::spinner;
  // A missing list, missing notifications and an empty list count alike, so InboxBody::list
  // promises at least one message.
  if (!list || !list->notifications || list->notifications->empty()) return InboxBody::empty;
  return InboxBody::list;
}

}  // namespace app
