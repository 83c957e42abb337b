/*
 * Loads the notification list, keeps its read marks up to date and repeats a failed load while a
 * session exists. Each request reports through a RequestFeedback, which sets the matching status
 * member and emits changed. A failed load arms a timer that calls the load again, so the two
 * methods form a loop that ends on success or when the token is gone. Callbacks can arrive after
 * the controller's end, so they go through a guarded pointer or through the feedback's own owner
 * check.
 */
#include "app/logic/controllers/notification_controller.h"

#include <QPointer>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/process_values.h"
#include "app/logic/controllers/request_feedback.h"
#include "app/logic/ui/ui_services.h"

namespace app {

NotificationController::NotificationController(Context& ctx) : ctx_(ctx), repository_(ctx) {}

void NotificationController::onInit() { getNotification(); }

bool NotificationController::signedIn() const { return !ctx_.get<ProcessValues>().token().empty(); }

void NotificationController::getNotification() {
  if (notificationListStatus == ReqStatus::LOADING) return;
  // A load asked for directly replaces the waiting retry, so the two do not both run.
  retry_.cancel();
  QPointer<NotificationController> self(this);
  // The list loads behind the screens: no mask.
  const RequestFeedback shown(
      this, notificationListStatus, ctx_.find<Feedback>(), [this] { emit changed(); }, false);
  startDetached(repository_.getNotification([shown] { shown.loading(); },
                                            [this, shown](const NotificationListRp& result) {
                                              // The raw this and the reference to the result are
                                              // sound because succeeded() runs the function before
                                              // it returns, and only while the owner exists.
                                              shown.succeeded(
                                                  [this, &result] { notificationList = result; });
                                            },
                                            [self, shown](const BaseModel& result) {
                                              // failed() answers false once the controller has
                                              // gone, so self is not null when it is used.
                                              if (shown.failed(result.message)) self->retryList();
                                            }));
}

void NotificationController::retryList() {
  // Each try without a session would only earn another 401; a sign-in loads the list again.
  if (!signedIn()) return;
  QPointer<NotificationController> self(this);
  retry_ = ctx_.get<Scheduler>().callAfter(kRetryDelay, [self] {
    // The token is tested again, since a sign-out may have happened during the delay.
    if (self && self->signedIn()) self->getNotification();
  });
}

void NotificationController::markNotificationAsRead(const Notifications& item) {
  // One status serves all messages, so a second message cannot be marked while the first request
  // is running.
  if (item.isRead.value_or(false) || markReadStatus == ReqStatus::LOADING) return;
  const std::string id = item.id.value_or("");
  QPointer<NotificationController> self(this);
  const RequestFeedback shown(
      this, markReadStatus, ctx_.find<Feedback>(), [this] { emit changed(); }, false);
  startDetached(repository_.markNotificationAsRead(
      id, [shown] { shown.loading(); },
      [self, id](const BaseModel&) {
        if (self) self->onMarked(id);
      },
      [shown](const BaseModel& result) { shown.failed(result.message); }));
}

void NotificationController::onMarked(const std::string& id) {
  markReadStatus = ReqStatus::SUCCESS;
  if (notificationList && notificationList->notifications) {
    // Updating the loaded copy lowers the unread count without another load; the loop goes on
    // after a match, so repeated ids are all marked.
    for (auto& message : *notificationList->notifications)
      if (message.id.value_or("") == id) message.isRead = true;
  }
  emit changed();
}

int NotificationController::unreadMessagesCount() const {
  if (!notificationList || !notificationList->notifications) return 0;
  int count = 0;
  // Flags true, unset and false give 2.
  for (const auto& message : *notificationList->notifications)
    if (!message.isRead.value_or(false)) ++count;
  return count;
}

void NotificationController::clear() {
  ctx_.get<LocalStorageProvider>().notificationsBox().clear();
  notificationList.reset();
  emit changed();
}

}  // namespace app
