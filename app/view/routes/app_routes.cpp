#include "app/view/routes/app_routes.h"

#include "app/view/routes/placeholder_screen.h"
#include "app/view/screens/fast_connect/fast_connect_screens.h"
#include "app/view/screens/notifications/notification_screens.h"
#include "app/view/screens/servers/server_screen.h"

namespace app {

namespace {

template <class Screen>
AppRoute screen(const char* route, const char* name) {
  return AppRoute{route, name, [](Context& context) -> QWidget* { return new Screen(context); }};
}

AppRoute placeholder(const char* route, const char* screen) {
  std::string name = route;
  std::string screenName = screen;
  return AppRoute{name, screenName, [name, screenName](Context&) -> QWidget* {
                    return new PlaceholderScreen(screenName, name);
                  }};
}

}  // namespace

std::vector<AppRoute> getAppRoutes() {
  using namespace routes;
  return {
      placeholder(kSplash, "SplashScreen"),
      placeholder(kSignIn, "SignInScreen"),
      placeholder(kSignInQr, "QrcodeScreen"),
      placeholder(kScanner, "ScannerScreen"),
      placeholder(kChangePassword, "ChangePasswordScreen"),
      placeholder(kHome, "HomeScreen"),
      screen<ServerScreen>(kNodeSelection, "ServerScreen"),
      placeholder(kPlan, "PlanScreen"),
      screen<ProtocolScreen>(kProtocol, "ProtocolScreen"),
      placeholder(kSettings, "SettingsScreen"),
      placeholder(kUpdate, "UpdateScreen"),
      // Its builder looks up MainController first, once that controller is registered here.
      placeholder(kRestrictDevices, "RestrictActiveDevicesScreen"),
      placeholder(kDevices, "DevicesScreen"),
      placeholder(kDns, "DnsScreen"),
      placeholder(kShareVpn, "ShareVpnScreen"),
      screen<NotificationScreen>(kNotifications, "NotificationScreen"),
      screen<MessageDetailScreen>(kMessagesDetail, "MessageDetailScreen"),
      screen<FastConnectScreen>(kFastConnect, "FastConnectScreen"),
      screen<FastConnectScreen2>(kFastConnect2, "FastConnectScreen2"),
      placeholder(kAbout, "AboutScreen"),
      placeholder(kDomainRuleSet, "DomainRuleSetScreen"),
  };
}

}  // namespace app
