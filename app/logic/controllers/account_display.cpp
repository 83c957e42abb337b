/*
 * Turns the dashboard's plan, banner and metadata members into the texts and numbers that screens
 * show, and holds the helpers with which the account controller compares versions, groups plans
 * and picks unseen notices. Backend values pass through a few lenient readers first, so a missing
 * or unusable one ends as an empty text, a zero or no value instead of an exception. Translated
 * texts depend on the language kept in the store. Nothing here changes the dashboard or writes to
 * the store: unseenNotices returns the new list of received ids, and its caller saves it.
 */
#include "app/logic/controllers/account_display.h"

#include <charconv>

#include "app/core/utils/util_services.h"
#include "app/data/storage/shared_store.h"

namespace app {
namespace {

// A member the backend may send as a number or a text, as text ("" when missing or null).
std::string valueText(const std::optional<Json>& value) {
  if (!value || value->is_null()) return "";
  // A text is taken out as it is, since dump would keep its JSON quotes; a number such as 12.5 is
  // dumped as 12.5.
  if (value->is_string()) return value->get<std::string>();
  return value->dump();
}

std::optional<double> valueNumber(const std::optional<Json>& value) {
  if (!value) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  if (value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be a number: "12.5" gives 12.5, while "12 GB" stops at the space and
    // gives no value.
    if (error == std::errc() && end == text.data() + text.size()) return number;
  }
  return std::nullopt;
}

// Whole days between two instants, cut toward zero.
std::optional<std::int64_t> wholeDays(const std::optional<DateTime>& from, const QDateTime& to) {
  if (!from) return std::nullopt;
  // 36 hours give 1 day and minus 36 hours give minus 1; anything under a day either way gives 0.
  return from->toQDateTime().secsTo(to) / 86400;
}

// The plan's full length, from creation to expiry; without either date there is none. The total
// shown and the date progress both use it, so they agree.
std::optional<std::int64_t> planDays(const ActivePlan& plan) {
  if (!plan.expireDate) return std::nullopt;
  return wholeDays(plan.createdAt, plan.expireDate->toQDateTime());
}

std::optional<std::string> lastAppDataValue(const Data* data, std::string_view name) {
  std::optional<std::string> found;
  if (!data || !data->appData) return found;
  // The loop runs to the end on purpose of its result: when a name occurs twice, the later entry
  // wins.
  for (const auto& item : *data->appData)
    if (item.name == name) found = item.value;
  return found;
}

}  // namespace

std::string AccountDisplay::translated(const std::optional<Json>& map) const {
  if (!map || !map->is_object()) return "";
  return store_.getLanguage(*map).value_or("");
}

std::string AccountDisplay::getTrafficUnit(const ActivePlan* plan) const {
  return plan ? translated(plan->trafficAmountUnitTranslations) : "";
}

std::string AccountDisplay::totalTrafficAmount(const ActivePlan* plan) {
  if (!plan || plan->isPlanTrafficAmountUnlimited.value_or(false)) return "";
  return valueText(plan->planTrafficAmount);
}

std::string AccountDisplay::usedTrafficStr(const ActivePlan* plan) {
  if (!plan) return "";
  const auto& remaining = plan->totalRemainingTraffic;
  // The remaining traffic comes first; the used amount stands in when it is missing or an explicit
  // JSON null.
  return valueText(remaining && !remaining->is_null() ? remaining : plan->fullUsedAmount);
}

// A percentage: 5 used of 20 gives 25, and 30 of 20 gives 150, as nothing caps it. An unlimited
// plan gives 100 before its amounts are looked at.
double AccountDisplay::calculateTrafficProgress(const ActivePlan* plan) {
  if (!plan) return 0;
  if (plan->isPlanTrafficAmountUnlimited.value_or(false)) return 100;
  const auto amount = valueNumber(plan->planTrafficAmount);
  const auto used = valueNumber(plan->fullUsedAmount);
  if (!amount || *amount == 0 || !used) return 0;
  return *used / *amount * 100;
}

std::optional<std::int64_t> AccountDisplay::totalDays(const ActivePlan* plan) {
  return plan ? planDays(*plan) : std::nullopt;
}

std::string AccountDisplay::usedDaysStr(const ActivePlan* plan) {
  return plan ? valueText(plan->totalRemainingDays) : "";
}

double AccountDisplay::calculateDateProgress(const ActivePlan* plan, const QDateTime& now) {
  if (!plan) return 0;
  const auto total = planDays(*plan);
  const auto passed = wholeDays(plan->createdAt, now);
  // A length below one day covers both a zero divisor and an expiry before the creation.
  if (!total || *total < 1 || !passed) return 0;
  // Converted before dividing, or whole-number division would turn 12 of 30 days into 0 instead of
  // 40 percent.
  return static_cast<double>(*passed) / static_cast<double>(*total) * 100;
}

std::string AccountDisplay::getCurrentActivePlanTitle(const std::optional<Json>& titles) const {
  if (!titles || !titles->is_object()) return "";
  // Every language but "fa" reads the "en" title, and a missing title does not fall back to the
  // other one.
  const auto entry = titles->find(store_.getLanguage() == "fa" ? "fa" : "en");
  return entry != titles->end() && entry->is_string() ? entry->get<std::string>() : "";
}

std::string AccountDisplay::getPriceUnit(const ActivePlan* plan) const {
  return plan ? translated(plan->priceUnitTitleBarTranslations) : "";
}

std::string AccountDisplay::getPlanPeriodUnit(const Plans& plan) const {
  return translated(plan.periodUnitTranslations);
}

std::optional<std::string> AccountDisplay::bannerImage(const Data* data) {
  return lastAppDataValue(data, "Banner File");
}

std::optional<std::string> AccountDisplay::bannerOpenLink(const Data* data) {
  return lastAppDataValue(data, "Banner Link");
}

bool AccountDisplay::showPlans(const Data* data) {
  if (!data || !data->metaData) return false;
  // The name only has to contain the text, but the value must be exactly "1"; a missing value
  // counts as "0".
  for (const auto& item : *data->metaData)
    if (item.name && item.name->find("Show Account Renewal Page") != std::string::npos &&
        item.value.value_or("0") == "1")
      return true;
  return false;
}

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // At the last part end is npos, so the length is larger than what is left and substr stops at
    // the end of the text. An empty text therefore gives one empty part, never an empty list.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::optional<long long> decimal(const std::string& part) {
  long long value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // An empty part, trailing characters such as in "4b" and a number too large for the type all
  // give no value.
  if (part.empty() || error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

}  // namespace

// Parts are compared as numbers from the left, so "2.10.0" is newer than "2.9.0". Equal versions,
// and versions with a different number of parts, are not newer.
bool isNewerVersion(const std::string& offered, const std::string& running) {
  const auto a = split(offered, '.');
  const auto b = split(running, '.');
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = decimal(a[i]);
    const auto y = decimal(b[i]);
    if (!x || !y) return false;
    if (*x != *y) return *x > *y;
  }
  return false;
}

std::map<std::int64_t, std::vector<Plans>> groupPlansByUserCount(const std::vector<Plans>& plans) {
  std::map<std::int64_t, std::vector<Plans>> groups;
  for (const auto& plan : plans)
    if (plan.userCount) groups[*plan.userCount].push_back(plan);
  return groups;
}

// The received ids are one comma-separated text: with "a,b" received, notices b and c give c to
// show and "a,b,c" to store.
UnseenNotices unseenNotices(const std::vector<InAppNotification>& notices, std::string received) {
  UnseenNotices result;
  for (const auto& notice : notices) {
    const std::string id = notice.id.value_or("");
    bool seen = false;
    // Whole ids are compared, so "1" is not taken as seen because of "12".
    for (const auto& known : split(received, ','))
      if (known == id) seen = true;
    if (seen) continue;
    // Added inside the loop, so an id that occurs twice in the same list is shown once.
    received = received.empty() ? id : received + "," + id;
    result.notices.push_back(notice);
  }
  result.received = std::move(received);
  return result;
}

}  // namespace app
