/*
 * Turns the fields of one plan into the strings of its table row; the three cell texts end in
 * localNumber with the caller's language, while the column head is a plain join.
 */
#include "app/view/screens/plans/plan_texts.h"

#include "app/core/utils/number_text.h"
#include "app/data/storage/shared_store.h"

namespace app {

std::string planTrafficText(const Plans& plan, std::string_view ultimate,
                            std::string_view language) {
  if (!plan.trafficAmount) return std::string(ultimate);
  return localNumber(showDouble(SharedStore::formatDouble(*plan.trafficAmount)), language);
}

std::string planTimeText(const Plans& plan, std::string_view periodUnit,
                         std::string_view language) {
  // A plan without a period keeps the blank, so its text is " " followed by the unit.
  const std::string period = plan.period ? std::to_string(*plan.period) : std::string();
  return localNumber(period + " " + std::string(periodUnit), language);
}

std::string planPriceText(const Plans& plan, std::string_view language) {
  return localNumber(showDouble(plan.price.value_or("")), language);
}

std::string planHeaderText(std::string_view title, std::string_view unit) {
  return std::string(title) + " (" + std::string(unit) + ")";
}

}  // namespace app
