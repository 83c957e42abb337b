/*
 * Answers small questions about the interface language, the host machine and the age of the server
 * list. What depends on the system comes in through UtilServices, so the product name, network
 * interfaces, clock and translations are supplied by the caller. Failures while reading the
 * machine's details turn into fallback values instead of reaching the caller. The Windows version
 * check builds on the device name, so the strings of the two must stay in step.
 */
#include "app/core/utils/common_util.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cctype>

namespace app {

namespace {

std::string lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative char values,
  // which bytes above 0x7F can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

bool isLanguageRTL(std::string_view language) { return language == "fa" || language == "ar"; }

std::string lngToLocale(std::string_view language) {
  for (auto known : {languageFa, languageEn, languageAr, languageEs, languageZh, languageTr}) {
    if (language == known) return std::string(known);
  }
  return std::string(languageEn);
}

bool isDebugApi() { return false; }

std::string getCurrentExeDir() {
  // Qt knows this path once the application object exists. The canonical path has symbolic links
  // resolved, and is empty if the file cannot be found.
  QFileInfo exe(QCoreApplication::applicationFilePath());
  return exe.canonicalPath().toStdString();
}

std::string getDeviceName(const UtilServices& services) {
  std::optional<std::string> product;
  try {
    product = services.windowsProductName ? services.windowsProductName() : std::nullopt;
  } catch (...) {
    product.reset();
  }
  if (!product) return "Windows";
  // Order matters: "Windows 8.1" stands before "Windows 8", which it contains, so "Windows 8.1
  // Pro" gives "Windows 8.1".
  for (const char* name :
       {"Windows 11", "Windows 10", "Windows 8.1", "Windows 8", "Windows 7", "Windows Vista"}) {
    if (product->find(name) != std::string::npos) return name;
  }
  return "";
}

bool checkWindowsIsOlderThan10(const UtilServices& services) {
  // An unreadable name ("Windows") or an unlisted one ("") matches nothing below and so counts as
  // not older.
  const std::string name = lower(getDeviceName(services));
  for (const char* old : {"windows 8", "windows 8.1", "windows vista", "windows 7"}) {
    if (name.find(old) != std::string::npos) return true;
  }
  return false;
}

std::string getDeviceLocalIp(const UtilServices& services) {
  try {
    const auto interfaces = services.networkInterfaces();
    // The outer loop runs over the names, so their order here decides, not the order in which the
    // system lists its interfaces.
    for (const char* preferred : {"wlan0", "wlan", "wlan1", "ap0", "en0", "eth0"}) {
      auto it = std::find_if(interfaces.begin(), interfaces.end(),
                             [&](const NetworkInterfaceInfo& i) { return i.name == preferred; });
      if (it != interfaces.end() && !it->addresses.empty()) {
        return it->addresses.front().toString().toStdString();
      }
    }
    for (const auto& iface : interfaces) {
      for (const QHostAddress& address : iface.addresses) {
        if (!address.isLoopback()) return address.toString().toStdString();
      }
    }
  } catch (...) {
    // Any failure gives the loopback address.
  }
  return "127.0.0.1";
}

std::optional<std::string> generateLastUpdateServersText(const std::optional<QDateTime>& lastUpdate,
                                                         const UtilServices& services) {
  if (!lastUpdate || !lastUpdate->isValid()) return services.translate("updateConnections");
  const qint64 seconds = lastUpdate->secsTo(services.now());
  const qint64 hours = seconds / 3600;
  // A refresh time in the future gives negative hours and so also ends here, without a text.
  if (hours < 6) return std::nullopt;
  // Divisions drop the remainder and the largest unit that fits wins: 13 days read as 1 week, 45
  // days as 1 month, 360 days as 12 months.
  const qint64 days = seconds / 86400;
  // One sentence per unit, so each language words it and places the count its own way.
  if (days >= 365) return services.translatePlural("lastUpdatedYearsAgo", days / 365, {});
  if (days >= 30) return services.translatePlural("lastUpdatedMonthsAgo", days / 30, {});
  if (days >= 7) return services.translatePlural("lastUpdatedWeeksAgo", days / 7, {});
  if (days >= 1) return services.translatePlural("lastUpdatedDaysAgo", days, {});
  return services.translatePlural("lastUpdatedHoursAgo", hours, {});
}

bool isNullOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace app
