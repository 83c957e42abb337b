#pragma once

#include <qcoro/qcorotask.h>

#include <string>

#include "app/data/network/app_service.h"
#include "app/data/network/repository/repository_callbacks.h"

namespace app {

class Context;

// The notification operations in callback style; each ends in exactly one result callback.
class NotificationRepository {
 public:
  explicit NotificationRepository(Context& ctx);

  QCoro::Task<> getNotification(OnLoading onLoading, OnSuccess<NotificationListRp> onSuccess,
                                OnError onError);
  // Only the error flag of the result is looked at.
  QCoro::Task<> markNotificationAsRead(std::string notificationId, OnLoading onLoading,
                                       OnSuccess<BaseModel> onSuccess, OnError onError);

 private:
  AppService& service_;
};

}  // namespace app
