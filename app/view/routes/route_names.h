/*
 * Gives the route paths as compile-time constants, which the route table pairs with screen
 * builders. They are inline, so the units that include the header share one definition of each.
 */
#pragma once

namespace app::routes {

inline constexpr char kSplash[] = "/";
inline constexpr char kSignIn[] = "/SIGN_IN_ROUTE";
// This path begins with the whole of kSignIn, and "/" begins them all, so paths must be compared
// in full and not by prefix.
inline constexpr char kSignInQr[] = "/SIGN_IN_ROUTE_QR";
inline constexpr char kScanner[] = "/SCANNER_SCREEN_ROUTE";
inline constexpr char kChangePassword[] = "/CHANGE_PASSWORD_ROUTE";
inline constexpr char kHome[] = "/HOME_ROUTE";
inline constexpr char kNodeSelection[] = "/NODE_SELECTION_ROUTE";
inline constexpr char kPlan[] = "/PLAN_ROUTE";
inline constexpr char kProtocol[] = "/PROTOCOL_ROUTE";
inline constexpr char kSettings[] = "/SETTINGS_ROUTE";
inline constexpr char kUpdate[] = "/UPDATE_ROUTE";
inline constexpr char kRestrictDevices[] = "/RESTRICT_DEVICES_SCREEN";
inline constexpr char kDevices[] = "/DEVICES_SCREEN";
inline constexpr char kDns[] = "/DNS_SCREEN_ROUTE";
inline constexpr char kShareVpn[] = "/SHARE_VPN_ROUTE";
inline constexpr char kNotifications[] = "/NOTIFICATIONS_ROUTE";
inline constexpr char kMessagesDetail[] = "/MESSAGES_DETAIL_ROUTE";
inline constexpr char kFastConnect[] = "/FAST_CONNECT_ROUTE";
inline constexpr char kFastConnect2[] = "/FAST_CONNECT2_ROUTE";
inline constexpr char kAbout[] = "/ABOUT_ROUTE";
inline constexpr char kDomainRuleSet[] = "/DOMAIN_RULE_SET_ROUTE";

}  // namespace app::routes
