#pragma once

#include <QUrl>
#include <string_view>

namespace app {

// The build's support address and website host, shown as link texts on the about screen.
inline constexpr std::string_view kSupportEmail = "support@orvanta.net";
inline constexpr std::string_view kWebsiteHost = "orvanta.net";

// "mailto:" and the support address.
QUrl supportMailUrl();
// The website's home page over HTTPS.
QUrl websiteUrl();
// The website's "/privacy.html" over HTTPS.
QUrl privacyPolicyUrl();

}  // namespace app
