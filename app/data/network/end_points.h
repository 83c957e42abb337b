#pragma once

namespace app::EndPoints {

// Paths of the API endpoints, each appended to the current base URL on every request.
inline constexpr const char* LOGIN = "/login";
inline constexpr const char* DASHBOARD = "/dashboard";
inline constexpr const char* LOGOUT = "/logout";
inline constexpr const char* APP_UPDATES = "/app-updates";
inline constexpr const char* CHANGE_PASSWORD = "/change-password";
inline constexpr const char* REFRESH_STATUS = "/refresh-status";
inline constexpr const char* TERMINATE_OTHER_SESSION = "/terminate-other-session";
inline constexpr const char* TERMINATE_EXACT_SESSION = "/terminate-exact-session";
inline constexpr const char* NOTIFICATIONS = "/notifications";
inline constexpr const char* MARK_NOTIFICATION_AS_READ = "/mark-notification-as-read";
inline constexpr const char* UPDATE_TRAFFIC_USAGE = "/update-traffic-usage";

}  // namespace app::EndPoints
