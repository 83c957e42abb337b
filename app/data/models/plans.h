#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/utils/date_time.h"
#include "app/data/models/json_access.h"

namespace app {

// The running plan.
struct ActivePlan {
  std::optional<DateTime> createdAt;
  std::optional<DateTime> expireDate;
  std::optional<Json> usedUplinkTrafficAmount;
  std::optional<Json> usedDownlinkTrafficAmount;
  std::optional<Json> fullUsedAmount;
  std::optional<Json> totalRemainingTraffic;
  std::optional<Json> totalRemainingDays;
  std::optional<bool> isTrafficLimitExceeded;
  std::optional<Json> planTrafficAmount;
  std::optional<Json> priceUnitTitleBarTranslations;
  std::optional<bool> isPlanTrafficAmountUnlimited;
  std::optional<Json> trafficAmountUnitTranslations;
  std::optional<Json> periodUnitTranslations;
  std::optional<Json> titleTranslations;

  // The two dates are read together: when either cannot be read, both stay absent. A date text
  // that begins with "14" is a Solar Hijri date-time.
  static ActivePlan fromJson(const Json& object);
  static ActivePlan fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const ActivePlan&) const = default;
};

// One plan date as the backend writes it; nothing when it is not a date (or not a Solar Hijri
// one, for a text that begins with "14").
std::optional<DateTime> readPlanDate(std::string_view text);

// A purchasable plan.
struct Plans {
  std::optional<std::string> id;
  std::optional<std::int64_t> period;
  std::optional<std::int64_t> giftDays;
  std::optional<std::string> price;
  std::optional<double> trafficAmount;  // any value whose text form is a decimal number
  std::optional<bool> isActive;
  std::optional<std::int64_t> userCount;
  std::optional<Json> trafficAmountUnitTranslations;
  std::optional<Json> periodUnitTranslations;
  std::optional<Json> priceUnitTranslations;

  static Plans fromJson(const Json& object);
  static Plans fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const Plans&) const = default;
};

// A bought plan waiting its turn (dates kept as texts).
struct InQueuePlan {
  std::optional<std::string> id;
  std::optional<std::string> title;
  std::optional<Json> titleTranslations;
  std::optional<std::string> createdAt;
  std::optional<std::string> queuedAt;

  static InQueuePlan fromJson(const Json& object);
  static InQueuePlan fromFast(const json::FastValue& object);
  Json toJson() const;
  bool operator==(const InQueuePlan&) const = default;
};

// Reads a decimal number text like "10.5", " 7 ", "1e3"; throws JsonFormatError otherwise.
double parseDecimal(std::string_view text);

}  // namespace app
