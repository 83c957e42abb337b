/*
 * Converts the running plan, purchasable plans and queued plans between JSON and structs. Each
 * reader is a template over the kind of parsed value, so fromJson and fromFast share one set of
 * rules. The running plan's dates go through readPlanDate, and a plan's traffic amount may go
 * through parseDecimal. A date that cannot be read is absorbed by the reader, while a bad traffic
 * amount throws out of it.
 */
#include "app/data/models/plans.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/data/models/json_access_fast.h"

namespace app {

std::optional<DateTime> readPlanDate(std::string_view text) {
  // A text such as "1403-07-01" is split into fields and converted from the Solar Hijri calendar,
  // because taken as a plain ISO date it would mean the Gregorian year 1403.
  if (text.substr(0, 2) == "14") {
    auto f = DateTime::parseIsoFields(text);
    if (!f) return std::nullopt;
    return DateTime::fromJalali(f->year, f->month, f->day, f->hour, f->minute, f->second);
  }
  return DateTime::parseIso(text);
}

template <class V>
static ActivePlan readActivePlan(const V& object) {
  json::requireObject(object, "activePlan");
  ActivePlan p;
  try {
    // value() throws std::bad_optional_access when the text is absent, and the handler below ends
    // the date step there, so a missing created_at also drops a good expire_date.
    auto created = readPlanDate(json::optString(object, "created_at").value());
    auto expire = readPlanDate(json::optString(object, "expire_date").value());
    // Both are stored or neither. An unreadable date can come back empty instead of throwing, so
    // it has to be tested here as well.
    if (created && expire) {
      p.createdAt = created;
      p.expireDate = expire;
    }
  } catch (const std::exception&) {
    // A missing or malformed date leaves both dates absent.
  }
  // These amounts are held as Json, not as C++ numbers, so whether one is a number or a text is
  // left to the code that uses it.
  p.usedUplinkTrafficAmount = json::optAny(object, "used_uplink_traffic_amount");
  p.usedDownlinkTrafficAmount = json::optAny(object, "used_downlink_traffic_amount");
  p.fullUsedAmount = json::optAny(object, "full_used_amount");
  p.totalRemainingTraffic = json::optAny(object, "total_remaining_traffic");
  p.totalRemainingDays = json::optAny(object, "total_remaining_days");
  p.isTrafficLimitExceeded = json::optBool(object, "is_traffic_limit_exceeded");
  p.planTrafficAmount = json::optAny(object, "plan_traffic_amount");
  p.priceUnitTitleBarTranslations = json::optObject(object, "price_unit_title_bar_translations");
  p.isPlanTrafficAmountUnlimited = json::optBool(object, "is_plan_traffic_amount_unlimited");
  p.trafficAmountUnitTranslations = json::optObject(object, "traffic_amount_unit_translations");
  p.periodUnitTranslations = json::optObject(object, "period_unit_translations");
  p.titleTranslations = json::optObject(object, "title_translations");
  return p;
}

Json ActivePlan::toJson() const {
  Json out = Json::object();
  // Both date keys are written in every case, with null for an absent date.
  out["created_at"] = createdAt ? Json(createdAt->toIso8601()) : Json(nullptr);
  out["expire_date"] = expireDate ? Json(expireDate->toIso8601()) : Json(nullptr);
  json::put(out, "used_uplink_traffic_amount", usedUplinkTrafficAmount);
  json::put(out, "used_downlink_traffic_amount", usedDownlinkTrafficAmount);
  json::put(out, "full_used_amount", fullUsedAmount);
  json::put(out, "total_remaining_traffic", totalRemainingTraffic);
  json::put(out, "total_remaining_days", totalRemainingDays);
  json::put(out, "is_traffic_limit_exceeded", isTrafficLimitExceeded);
  json::put(out, "plan_traffic_amount", planTrafficAmount);
  json::put(out, "price_unit_title_bar_translations", priceUnitTitleBarTranslations);
  json::put(out, "is_plan_traffic_amount_unlimited", isPlanTrafficAmountUnlimited);
  json::put(out, "traffic_amount_unit_translations", trafficAmountUnitTranslations);
  json::put(out, "period_unit_translations", periodUnitTranslations);
  json::put(out, "title_translations", titleTranslations);
  return out;
}

double parseDecimal(std::string_view text) {
  // The cast matters: std::isspace is undefined for a negative char, which a byte of UTF-8 text
  // can be.
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  std::string t(text);
  // These spellings are taken before the character check below, which would reject their letters.
  if (t == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (t == "Infinity" || t == "+Infinity") return std::numeric_limits<double>::infinity();
  if (t == "-Infinity") return -std::numeric_limits<double>::infinity();
  // Only digits, one point, an exponent and signs: strtod alone would also take hexadecimal,
  // "inf" and "nan(...)".
  bool digit = false;
  for (char c : t) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') {
      throw JsonFormatError("not a number: \"" + t + "\"");
    }
  }
  // Catches empty text and text made of signs, points or exponent letters alone, such as "-" or
  // "e".
  if (!digit) throw JsonFormatError("not a number: \"" + t + "\"");
  char* end = nullptr;
  double value = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it cannot use. "1.5.2" passes the character check, but
  // parsing ends before the second point, so the whole text is refused.
  if (end != t.c_str() + t.size()) throw JsonFormatError("not a number: \"" + t + "\"");
  return value;
}

template <class V>
static Plans readPlans(const V& object) {
  json::requireObject(object, "plan");
  Plans p;
  p.id = json::optString(object, "id");
  p.period = json::optInt(object, "period");
  p.giftDays = json::optInt(object, "gift_days");
  p.price = json::optString(object, "price");
  // A number is taken directly, and the string " 10.5 " becomes 10.5. Another kind is judged by
  // its JSON text: true dumps as "true", whose letters make parseDecimal throw, and as nothing
  // here catches that, the whole plan fails to read.
  if (const auto amount = json::optAny(object, "traffic_amount")) {
    if (amount->is_number()) {
      p.trafficAmount = amount->template get<double>();
    } else if (amount->is_string()) {
      p.trafficAmount = parseDecimal(amount->template get_ref<const std::string&>());
    } else {
      p.trafficAmount = parseDecimal(json::dump(*amount));
    }
  }
  p.isActive = json::optBool(object, "is_active");
  p.userCount = json::optInt(object, "user_count");
  p.trafficAmountUnitTranslations = json::optObject(object, "traffic_amount_unit_translations");
  p.periodUnitTranslations = json::optObject(object, "period_unit_translations");
  p.priceUnitTranslations = json::optObject(object, "price_unit_translations");
  return p;
}

Json Plans::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "period", period);
  json::put(out, "gift_days", giftDays);
  json::put(out, "price", price);
  json::put(out, "traffic_amount", trafficAmount);
  json::put(out, "is_active", isActive);
  json::put(out, "user_count", userCount);
  json::put(out, "traffic_amount_unit_translations", trafficAmountUnitTranslations);
  json::put(out, "period_unit_translations", periodUnitTranslations);
  json::put(out, "price_unit_translations", priceUnitTranslations);
  return out;
}

template <class V>
static InQueuePlan readInQueuePlan(const V& object) {
  json::requireObject(object, "in-queue plan");
  InQueuePlan p;
  p.id = json::optString(object, "id");
  p.title = json::optString(object, "title");
  p.titleTranslations = json::optObject(object, "title_translations");
  // readPlanDate is not applied to these two, so a malformed date does not empty the field.
  p.createdAt = json::optString(object, "created_at");
  p.queuedAt = json::optString(object, "queued_at");
  return p;
}

Json InQueuePlan::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "title", title);
  json::put(out, "title_translations", titleTranslations);
  json::put(out, "created_at", createdAt);
  json::put(out, "queued_at", queuedAt);
  return out;
}

// Each pair from here on forwards to one shared reader, so a rule changed there holds for both
// parsed forms.
ActivePlan ActivePlan::fromJson(const Json& object) { return readActivePlan(object); }

ActivePlan ActivePlan::fromFast(const json::FastValue& object) { return readActivePlan(object); }

Plans Plans::fromJson(const Json& object) { return readPlans(object); }

Plans Plans::fromFast(const json::FastValue& object) { return readPlans(object); }

InQueuePlan InQueuePlan::fromJson(const Json& object) { return readInQueuePlan(object); }

InQueuePlan InQueuePlan::fromFast(const json::FastValue& object) { return readInQueuePlan(object); }

}  // namespace app
