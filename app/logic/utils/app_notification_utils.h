#pragma once

#include <qcoro/qcorotask.h>

namespace app {

// Local notifications. On Windows only the set-up hook runs, and it does nothing.
class AppNotificationUtils {
 public:
  // Completes at once; called at start-up and by the start-up clean-up.
  static QCoro::Task<> initAwesome();
};

}  // namespace app
