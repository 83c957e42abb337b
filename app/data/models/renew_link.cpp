/*
 * Looks up the dashboard's "Account renewal" item and opens its value through the services given.
 * A missing dashboard, data or item list counts as no link.
 */
#include "app/data/models/renew_link.h"

#include <QUrl>
#include <string_view>

#include "app/data/models/login_rp.h"

namespace app {
namespace {

const AppData* findAppData(const LoginRp* dashboard, std::string_view name) {
  if (!dashboard || !dashboard->data || !dashboard->data->appData) return nullptr;
  for (const AppData& item : *dashboard->data->appData) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

}  // namespace

bool isRenewLinkExist(const LoginRp* dashboard) {
  if (!dashboard || !dashboard->data || !dashboard->data->appData) return false;
  for (const AppData& item : *dashboard->data->appData) {
    if (item.name == "Account renewal" && item.value && !item.value->empty()) return true;
  }
  return false;
}

void openRenewLink(const LoginRp* dashboard, const UtilServices& services) {
  try {
    const AppData* item = findAppData(dashboard, "Account renewal");
    if (!item || !item->value) return;
    // Strict mode makes QUrl report malformed text as invalid instead of repairing it, which the
    // isValid() test below relies on.
    QUrl url(QString::fromStdString(*item->value), QUrl::StrictMode);
    // Only web addresses: a server-given value must not start other handlers.
    const QString scheme = url.scheme().toLower();
    // The host test drops a text such as "https:", which has a permitted scheme but names no site.
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return;
    // openUrl may be unset, and then nothing is opened.
    if (services.openUrl) services.openUrl(url);
  } catch (...) {
    // Ignored, as any failure to open the link.
  }
}

}  // namespace app
