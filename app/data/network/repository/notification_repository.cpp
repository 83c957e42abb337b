/*
 * Wraps the service's notification requests in callbacks. Each operation calls onLoading, awaits
 * the service's task and then chooses a callback by the result's error flag. After the await only
 * the result and the callbacks in the coroutine's frame are used, so nothing depends on the
 * repository still being there.
 */
#include "app/data/network/repository/notification_repository.h"

#include "app/core/context.h"

namespace app {

// Only the service's reference is kept, so the Context must outlive each call made through it.
NotificationRepository::NotificationRepository(Context& ctx) : service_(ctx.get<AppService>()) {}

QCoro::Task<> NotificationRepository::getNotification(OnLoading onLoading,
                                                      OnSuccess<NotificationListRp> onSuccess,
                                                      OnError onError) {
  if (onLoading) onLoading();
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<NotificationListRp> calling = service_.getAllNotifications();
  NotificationListRp result = co_await std::move(calling);
  if (!result.error) {
    // Moved, so the callback can take over the list without copying it.
    if (onSuccess) onSuccess(std::move(result));
  } else if (onError) {
    onError(result);
  }
}

QCoro::Task<> NotificationRepository::markNotificationAsRead(std::string notificationId,
                                                             OnLoading onLoading,
                                                             OnSuccess<BaseModel> onSuccess,
                                                             OnError onError) {
  if (onLoading) onLoading();
  // The id is moved into the call and must not be read afterwards.
  QCoro::Task<JustMessageRp> calling = service_.markNotificationAsRead(std::move(notificationId));
  JustMessageRp result = co_await std::move(calling);
  if (!result.error) {
    // The service answers with a JustMessageRp, but the callback receives it as a BaseModel and so
    // sees only that part.
    if (onSuccess) onSuccess(std::move(result));
  } else if (onError) {
    onError(result);
  }
}

}  // namespace app
