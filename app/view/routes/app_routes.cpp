#include "app/view/routes/app_routes.h"

#include "app/view/routes/placeholder_screen.h"
#include "app/view/screens/home/home_screen.h"
#include "app/view/screens/sign_in/change_password_screen.h"
#include "app/view/screens/sign_in/qrcode_screen.h"
#include "app/view/screens/sign_in/scanner_screen.h"
#include "app/view/screens/sign_in/sign_in_screen.h"
#include "app/view/screens/splash/splash_screen.h"

namespace app {

namespace {

AppRoute placeholder(const char* route, const char* screen) {
  std::string name = route;
  std::string screenName = screen;
  return AppRoute{name, screenName, [name, screenName](Context&) -> QWidget* {
                    return new PlaceholderScreen(screenName, name);
                  }};
}

template <class Screen>
AppRoute screen(const char* route, const char* name) {
  return AppRoute{route, name, [](Context& context) -> QWidget* { return new Screen(context); }};
}

}  // namespace

std::vector<AppRoute> getAppRoutes() {
  using namespace routes;
  return {
      screen<SplashScreen>(kSplash, "SplashScreen"),
      screen<SignInScreen>(kSignIn, "SignInScreen"),
      screen<QrcodeScreen>(kSignInQr, "QrcodeScreen"),
      screen<ScannerScreen>(kScanner, "ScannerScreen"),
      screen<ChangePasswordScreen>(kChangePassword, "ChangePasswordScreen"),
      AppRoute{kHome, "HomeScreen", [](Context& c) -> QWidget* { return new HomeScreen(c); }},
      placeholder(kNodeSelection, "ServerScreen"),
      placeholder(kPlan, "PlanScreen"),
      placeholder(kProtocol, "ProtocolScreen"),
      placeholder(kSettings, "SettingsScreen"),
      placeholder(kUpdate, "UpdateScreen"),
      // Its builder looks up MainController first, once that controller is registered here.
      placeholder(kRestrictDevices, "RestrictActiveDevicesScreen"),
      placeholder(kDevices, "DevicesScreen"),
      placeholder(kDns, "DnsScreen"),
      placeholder(kShareVpn, "ShareVpnScreen"),
      placeholder(kNotifications, "NotificationScreen"),
      placeholder(kMessagesDetail, "MessageDetailScreen"),
      placeholder(kFastConnect, "FastConnectScreen"),
      placeholder(kFastConnect2, "FastConnectScreen2"),
      placeholder(kAbout, "AboutScreen"),
      placeholder(kDomainRuleSet, "DomainRuleSetScreen"),
  };
}

}  // namespace app
