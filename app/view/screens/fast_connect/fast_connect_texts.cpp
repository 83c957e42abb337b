/*
 * Turns a progress share or a provider record into the strings that the fast-connect screens show.
 * The functions keep no state of their own, and missing provider fields become empty strings.
 */
#include "app/view/screens/fast_connect/fast_connect_texts.h"

#include <cmath>

#include "app/core/utils/number_text.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/shared_store.h"

namespace app {

namespace {

// The stage text of the fast-connect test for a share from 0 to 1, translated.
std::string connectionTestingDes(double share, const UtilServices& services) {
  // The first text covers shares up to 0.1 and also NaN, since no comparison below holds for them.
  // An upper bound belongs to the lower stage: 0.25 gives the second text, 0.26 the third.
  const char* key = "connectionTestingDes1";
  if (share > 0.1 && share <= 0.25) {
    key = "connectionTestingDes2";
  } else if (share > 0.25 && share <= 0.5) {
    key = "connectionTestingDes3";
  } else if (share > 0.5 && share <= 0.8) {
    key = "connectionTestingDes4";
  } else if (share > 0.8 && share <= 1) {
    key = "connectionTestingDes5";
  }
  return services.translate(key);
}

}  // namespace

ProgressLine progressLine(double progress, const UtilServices& services,
                          const std::string& language) {
  // A share of 0.256 becomes 26. A non-finite share becomes 0, because converting it to an integer
  // would be undefined.
  const double percent = std::isfinite(progress) ? std::round(progress * 100) : 0;
  const long long whole = static_cast<long long>(percent);
  return {connectionTestingDes(progress, services),
          localNumber(std::to_string(whole) + "%", language)};
}

std::string providerName(const SharedStore& store, const ISP& provider) {
  if (!provider.langs) return "";
  return store.getLanguage(*provider.langs).value_or("");
}

std::string providerPicture(const ISP& provider) {
  return "assets/images/" + provider.iconCode.value_or("") + ".png";
}

}  // namespace app
