#include "app/view/start/app_binding.h"

#include "app/core/context.h"
#include "app/data/network/api_session.h"
#include "app/data/network/app_service.h"

namespace app {

std::vector<AppBinding::Registration> AppBinding::controllerRegistrations() {
  std::vector<Registration> order;
  // The controllers, in this order, each over its own repository on the shared AppService:
  //   1 TrafficSender(AppRepository)
  //   2 MainController(AppRepository)
  //   3 NotificationController(NotificationRepository)
  //   4 LogController()
  //   5 SettingsController()
  // CONTROLLERS NOT IN THIS BRANCH YET: their registrations join here at merge, for example
  //   order.push_back([](Context& c, const std::shared_ptr<AppService>&) {
  //     c.registerFactory<MainController>(
  //         [](Context& c) { return std::make_unique<MainController>(c); });
  //   });
  return order;
}

void AppBinding::initControllers(Context& context, const std::vector<Registration>& registrations) {
  auto service = std::make_shared<AppService>(context);
  for (const auto& registration : registrations) registration(context, service);
  auto& session = context.get<ApiSession>();
  session.setApiClient(buildHttp(context));
}

}  // namespace app
