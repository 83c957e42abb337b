#include "app/view/routes/app_routes.h"

#include "app/core/context.h"
#include "app/logic/controllers/main_controller.h"
#include "app/view/routes/placeholder_screen.h"
#include "app/view/screens/devices/devices_screen.h"
#include "app/view/screens/domain_rules/domain_rule_set_screen.h"
#include "app/view/screens/share_vpn/share_vpn_screen.h"

namespace app {

namespace {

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
      placeholder(kNodeSelection, "ServerScreen"),
      placeholder(kPlan, "PlanScreen"),
      placeholder(kProtocol, "ProtocolScreen"),
      placeholder(kSettings, "SettingsScreen"),
      placeholder(kUpdate, "UpdateScreen"),
      {kRestrictDevices, "RestrictActiveDevicesScreen",
       [](Context& context) -> QWidget* {
         context.get<MainController>();
         return new RestrictActiveDevicesScreen(context);
       }},
      {kDevices, "DevicesScreen",
       [](Context& context) -> QWidget* { return new DevicesScreen(context); }},
      placeholder(kDns, "DnsScreen"),
      {kShareVpn, "ShareVpnScreen",
       [](Context& context) -> QWidget* { return new ShareVpnScreen(context); }},
      placeholder(kNotifications, "NotificationScreen"),
      placeholder(kMessagesDetail, "MessageDetailScreen"),
      placeholder(kFastConnect, "FastConnectScreen"),
      placeholder(kFastConnect2, "FastConnectScreen2"),
      placeholder(kAbout, "AboutScreen"),
      {kDomainRuleSet, "DomainRuleSetScreen",
       [](Context& context) -> QWidget* { return new DomainRuleSetScreen(context); }},
  };
}

}  // namespace app
