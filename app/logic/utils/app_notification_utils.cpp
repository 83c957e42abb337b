/*
 * Supplies the start-up hook as a coroutine that finishes without suspending.
 */
#include "app/logic/utils/app_notification_utils.h"

namespace app {

QCoro::Task<> AppNotificationUtils::initAwesome() { co_return; }

}  // namespace app
