/*
 * Builds the about screen's link addresses from the header's constants, so a new host there moves
 * the website and the privacy page together.
 */
#include "app/view/screens/about/about_links.h"

#include <QString>

namespace app {

namespace {
QString host() { return QString::fromUtf8(kWebsiteHost.data(), kWebsiteHost.size()); }
}  // namespace

QUrl supportMailUrl() {
  return QUrl(QStringLiteral("mailto:") +
              QString::fromUtf8(kSupportEmail.data(), kSupportEmail.size()));
}

QUrl websiteUrl() { return QUrl(QStringLiteral("https://") + host()); }

QUrl privacyPolicyUrl() { return QUrl(QStringLiteral("https://") + host() + "/privacy.html"); }

}  // namespace app
