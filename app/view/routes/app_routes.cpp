/*
 * Builds the table that ties each route path to a screen name and a function that makes the
 * screen. The table holds only strings and builders, so no screen exists until an entry's builder
 * is called with the Context. Entries come from the template helper below, except the
 * restricted-devices one, which is written out because its builder does one more step.
 */
#include "app/view/routes/app_routes.h"

#include "app/core/context.h"
#include "app/logic/controllers/account_controller.h"
#include "app/view/screens/about/about_screen.h"
#include "app/view/screens/devices/devices_screen.h"
#include "app/view/screens/domain_rules/domain_rule_set_screen.h"
#include "app/view/screens/fast_connect/fast_connect_screens.h"
#include "app/view/screens/home/home_screen.h"
#include "app/view/screens/notifications/notification_screens.h"
#include "app/view/screens/plans/plan_screen.h"
#include "app/view/screens/servers/server_screen.h"
#include "app/view/screens/settings/dns_screen.h"
#include "app/view/screens/settings/settings_screen.h"
#include "app/view/screens/share_vpn/share_vpn_screen.h"
#include "app/view/screens/sign_in/change_password_screen.h"
#include "app/view/screens/sign_in/qrcode_screen.h"
#include "app/view/screens/sign_in/scanner_screen.h"
#include "app/view/screens/sign_in/sign_in_screen.h"
#include "app/view/screens/splash/splash_screen.h"
#include "app/view/screens/update/update_screen.h"

namespace app {

namespace {

// A built screen, made with the Context.
template <class Screen>
AppRoute screen(const char* route, const char* name) {
  // The lambda captures nothing and passes no parent, so whoever calls the builder must give the
  // new widget an owner. Screen must be constructible from a Context alone.
  return AppRoute{route, name, [](Context& context) -> QWidget* { return new Screen(context); }};
}

}  // namespace

// Each call builds a fresh vector, so a caller may change or keep its copy without touching
// another's.
std::vector<AppRoute> getAppRoutes() {
  using namespace routes;
  return {
      screen<SplashScreen>(kSplash, "SplashScreen"),
      screen<SignInScreen>(kSignIn, "SignInScreen"),
      screen<QrcodeScreen>(kSignInQr, "QrcodeScreen"),
      screen<ScannerScreen>(kScanner, "ScannerScreen"),
      screen<ChangePasswordScreen>(kChangePassword, "ChangePasswordScreen"),
      screen<HomeScreen>(kHome, "HomeScreen"),
      screen<ServerScreen>(kNodeSelection, "ServerScreen"),
      screen<PlanScreen>(kPlan, "PlanScreen"),
      screen<ProtocolScreen>(kProtocol, "ProtocolScreen"),
      screen<SettingsScreen>(kSettings, "SettingsScreen"),
      screen<UpdateScreen>(kUpdate, "UpdateScreen"),
      {kRestrictDevices, "RestrictActiveDevicesScreen",
       [](Context& context) -> QWidget* {
         // The result is not used here; the lookup has simply finished by the time the screen's
         // constructor runs.
         context.get<AccountController>();
         return new RestrictActiveDevicesScreen(context);
       }},
      screen<DevicesScreen>(kDevices, "DevicesScreen"),
      screen<DnsScreen>(kDns, "DnsScreen"),
      screen<ShareVpnScreen>(kShareVpn, "ShareVpnScreen"),
      screen<NotificationScreen>(kNotifications, "NotificationScreen"),
      screen<MessageDetailScreen>(kMessagesDetail, "MessageDetailScreen"),
      screen<FastConnectScreen>(kFastConnect, "FastConnectScreen"),
      screen<FastConnectScreen2>(kFastConnect2, "FastConnectScreen2"),
      screen<AboutScreen>(kAbout, "AboutScreen"),
      screen<DomainRuleSetScreen>(kDomainRuleSet, "DomainRuleSetScreen"),
  };
}

}  // namespace app
