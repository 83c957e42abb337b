/*
 * Reduces the system's product name to a short Windows name, then judges the version by comparing
 * that name as text.
 */
#include "app/core/utils/device_name.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace app {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string getDeviceName(const UtilServices& services) {
  std::optional<std::string> product;
  try {
    // A missing provider, an empty answer and an exception all end as no product name.
    product = services.windowsProductName ? services.windowsProductName() : std::nullopt;
  } catch (...) {
    product.reset();
  }
  if (!product) return "Windows";
  // Order matters: "Windows 8" is also found inside "Windows 8.1", so the longer name comes first.
  for (const char* name :
       {"Windows 11", "Windows 10", "Windows 8.1", "Windows 8", "Windows 7", "Windows Vista"}) {
    if (product->find(name) != std::string::npos) return name;
  }
  return "";
}

// Unrecognised names, "" and the plain "Windows" match nothing here and count as not older.
bool checkWindowsIsOlderThan10(const UtilServices& services) {
  const std::string name = lower(getDeviceName(services));
  for (const char* old : {"windows 8", "windows 8.1", "windows vista", "windows 7"}) {
    if (name.find(old) != std::string::npos) return true;
  }
  return false;
}

}  // namespace app
