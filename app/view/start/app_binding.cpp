/*
 * Fills the Context with controller factories, then gives the API session its HTTP client.
 * controllerRegistrations builds a list of functions and initControllers calls them in turn; they
 * only store factories, with hooks that run at a controller's first lookup. Creation therefore
 * follows the order of the lookups, not that of the list, and a hook that depends on another
 * controller has to look it up itself.
 */
#include "app/view/start/app_binding.h"

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/data/network/api_session.h"
#include "app/data/network/app_service.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connected_info_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/controller_registration.h"
#include "app/logic/controllers/fast_connect_controller.h"
#include "app/logic/controllers/log_controller.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/controllers/session_controller.h"
#include "app/logic/settings/settings_controller.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/view/widgets/network_image_cache.h"

namespace app {

std::vector<AppBinding::Registration> AppBinding::controllerRegistrations() {
  std::vector<Registration> order;
  // The controllers, in this order, each over its own repository on the shared AppService:
  //   1 TrafficSender(AppRepository)
  //   2 the connection controllers: the selection, the connection, the emergency connection,
  //     the connected-state services, fast connect, the account (AppRepository) and the
  //     session (AppRepository)
  //   3 NotificationController(NotificationRepository)
  //   4 LogController()
  //   5 SettingsController()
  // Each controller's onInit runs right after its creation, as its first lookup returns.
  order.push_back([](Context& c, const std::shared_ptr<AppService>&) {
    c.registerFactory<TrafficSender>([](Context& c) { return std::make_unique<TrafficSender>(c); });
  });
  order.push_back([](Context& c, const std::shared_ptr<AppService>&) {
    c.registerFactory<ServerSelectionController>(
        [](Context& c) { return std::make_unique<ServerSelectionController>(c); },
        [](ServerSelectionController& controller) { controller.onInit(); });
    // This hook runs after the registration has returned, so it holds the Context by pointer; the
    // Context must still exist at the first lookup.
    c.registerFactory<ConnectionController>(
        [](Context& c) { return std::make_unique<ConnectionController>(c); },
        [context = &c](ConnectionController& controller) {
          controller.onInit();
          connectControllerSignals(*context, controller);
          followConnection(*context, controller);
        });
    // The account's first lookup reads the cached dashboard, which applies to the selection
    // restored from the store first.
    c.registerFactory<AccountController>(
        [](Context& c) { return std::make_unique<AccountController>(c); },
        [context = &c](AccountController& controller) {
          // Both lookups are made for their effect alone: each creates its controller, if that has
          // not happened yet, and runs its onInit. The account's own onInit stays last, after
          // followAccount too, because it reads the cached dashboard and needs all of this in
          // place.
          context->get<ServerSelectionController>();
          context->get<ConnectionController>();
          followAccount(*context, controller);
          controller.onInit();
        });
    registerControllerPorts(c);
    registerControllerHooks(c);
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
  // A Scheduler already placed in the Context is kept; QtScheduler is only the default.
  if (!context.find<Scheduler>()) context.put<Scheduler>(std::make_unique<QtScheduler>());
  // The registrations above ignore this argument, so the service outlives the call only if a
  // registration passed in by the caller keeps the pointer.
  auto service = std::make_shared<AppService>(context);
  // An exception from a registration leaves at once and skips the later ones, the API client and
  // the image hook; runBlock catches it and goes on with the start.
  for (const auto& registration : registrations) registration(context, service);
  auto& session = context.get<ApiSession>();
  session.setApiClient(buildHttp(context));
  installImagePreCacheHook(context);
}

}  // namespace app
