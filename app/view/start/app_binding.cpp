#include "app/view/start/app_binding.h"

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/data/network/api_session.h"
#include "app/data/network/app_service.h"
#include "app/logic/controllers/log_controller.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/controllers/main_controller_port.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/logic/settings/settings_controller.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/view/widgets/network_image_cache.h"

namespace app {

std::vector<AppBinding::Registration> AppBinding::controllerRegistrations() {
  std::vector<Registration> order;
  // The controllers, in this order, each over its own repository on the shared AppService:
  //   1 TrafficSender(AppRepository)
  //   2 MainController(AppRepository)
  //   3 NotificationController(NotificationRepository)
  //   4 LogController()
  //   5 SettingsController()
  // Each controller's onInit runs right after its creation, as its first lookup returns.
  order.push_back([](Context& c, const std::shared_ptr<AppService>&) {
    c.registerFactory<TrafficSender>([](Context& c) { return std::make_unique<TrafficSender>(c); });
  });
  order.push_back([](Context& c, const std::shared_ptr<AppService>&) {
    c.registerFactory<MainController>(
        [](Context& c) { return std::make_unique<MainController>(c); },
        [](MainController& controller) { controller.onInit(); });
    registerMainControllerPort(c);
    registerMainControllerAccountPorts(c);
  });
  order.push_back([](Context& c, const std::shared_ptr<AppService>&) {
    c.registerFactory<NotificationController>(
        [](Context& c) { return std::make_unique<NotificationController>(c); },
        [](NotificationController& controller) { controller.onInit(); });
  });
  order.push_back([](Context& c, const std::shared_ptr<AppService>&) {
    c.registerFactory<LogController>([](Context& c) { return std::make_unique<LogController>(c); },
                                     [](LogController& controller) { controller.onInit(); });
  });
  order.push_back([](Context& c, const std::shared_ptr<AppService>&) {
    c.registerFactory<SettingsController>(
        [](Context& c) { return std::make_unique<SettingsController>(c); },
        [](SettingsController& controller) { controller.onInit(); });
  });
  return order;
}

void AppBinding::initControllers(Context& context, const std::vector<Registration>& registrations) {
  if (!context.find<Scheduler>()) context.put<Scheduler>(std::make_unique<QtScheduler>());
  auto service = std::make_shared<AppService>(context);
  for (const auto& registration : registrations) registration(context, service);
  auto& session = context.get<ApiSession>();
  session.setApiClient(buildHttp(context));
  installImagePreCacheHook(context);
}

}  // namespace app
