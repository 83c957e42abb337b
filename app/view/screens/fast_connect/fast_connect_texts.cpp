#include "app/view/screens/fast_connect/fast_connect_texts.h"

#include <cmath>

#include "app/core/utils/exts.h"
#include "app/data/storage/shared_store.h"

namespace app {

ProgressLine progressLine(double progress, const UtilServices& services,
                          const std::string& language) {
  const double percent = std::isfinite(progress) ? std::round(progress * 100) : 0;
  const long long whole = static_cast<long long>(percent);
  return {connectionTestingDes(progress, services),
          toSpecificLanguage(std::to_string(whole), language) + "%"};
}

std::string providerName(const SharedStore& store, const ISP& provider) {
  if (!provider.langs) return "";
  return store.getLanguage(*provider.langs).value_or("");
}

std::string providerPicture(const ISP& provider) {
  return "assets/images/" + provider.iconCode.value_or("") + ".png";
}

}  // namespace app
