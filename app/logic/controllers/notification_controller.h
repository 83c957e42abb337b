#pragma once

#include <QObject>
#include <optional>

#include "app/core/constant/enums.h"
#include "app/core/time/scheduler.h"
#include "app/data/models/notification_list_rp.h"
#include "app/data/network/repository/notification_repository.h"

namespace app {

class Context;

// The backend's notification list: loading it (retried every 5 s while it fails and someone is
// signed in), marking messages read and counting the unread ones. Screens bind to it and
// rebuild on `changed`. Lives in the Context for the rest of the process.
class NotificationController : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kRetryDelay{5000};

  explicit NotificationController(Context& ctx);

  // Starts the first load; called once, right after the first lookup.
  void onInit();

  void getNotification();
  void markNotificationAsRead(const Notifications& item);
  // Loaded messages not yet read (a message without a read flag counts as unread); 0 before a
  // list has loaded.
  int unreadMessagesCount() const;
  // Empties the "notifications" box and drops the loaded list (sign-out, clear cache).
  void clear();

  // The message opened in the detail screen.
  std::optional<Notifications> notifications;
  int notificationPageSize = 10;
  ReqStatus notificationListStatus = ReqStatus::INITIAL;
  std::optional<NotificationListRp> notificationList;
  ReqStatus markReadStatus = ReqStatus::INITIAL;

 signals:
  void changed();

 private:
  // A failed list is asked again after a while, while signed in.
  void retryList();
  void onMarked(const std::string& id);
  bool signedIn() const;

  Context& ctx_;
  NotificationRepository repository_;
  ScheduledCall retry_;
};

}  // namespace app
