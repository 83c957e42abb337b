#pragma once

#include <optional>
#include <string>

#include "app/data/models/dashboard_items.h"

namespace app {

struct UtilServices;
class SharedStore;

// The line under the progress bar: the stage text, and the share in percent (rounded to a
// whole number, digits of the language, then "%").
struct ProgressLine {
  std::string text;
  std::string percent;
};
ProgressLine progressLine(double progress, const UtilServices& services,
                          const std::string& language);

// A provider's name in the stored language, else its "en" name; "" without either.
std::string providerName(const SharedStore& store, const ISP& provider);

// The picture of a provider.
std::string providerPicture(const ISP& provider);

}  // namespace app
