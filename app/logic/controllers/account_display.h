#pragma once

#include <QDateTime>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/data/models/login_rp.h"

namespace app {

class SharedStore;
struct UtilServices;

// The texts and gauges the home screen, the drawer and the plan screen show for the account,
// each read from the dashboard in use. A translations map is read for the stored language with
// its "en" entry as the fallback; a missing map or entry gives "".
class AccountDisplay {
 public:
  AccountDisplay(const SharedStore& store, const UtilServices& services)
      : store_(store), services_(services) {}

  std::string getTrafficUnit(const ActivePlan* plan) const;
  // The plan's traffic amount as the backend wrote it; "" for an unlimited plan.
  static std::string totalTrafficAmount(const ActivePlan* plan);
  // The remaining traffic, or the used amount when that is missing.
  static std::string usedTrafficStr(const ActivePlan* plan);
  // 100 for an unlimited plan; else used ÷ plan amount × 100, and 0 when the amount is zero or
  // missing.
  static double calculateTrafficProgress(const ActivePlan* plan);
  // Whole days from start to expiry; none without a plan or its dates.
  static std::optional<std::int64_t> totalDays(const ActivePlan* plan);
  static std::string usedDaysStr(const ActivePlan* plan);
  // Whole days since the start ÷ whole days from start to expiry × 100; 0 without a plan, and
  // for a plan shorter than one whole day.
  static double calculateDateProgress(const ActivePlan* plan, const QDateTime& now);
  // The map's "fa" entry in Persian, else its "en" entry.
  std::string getCurrentActivePlanTitle(const std::optional<Json>& titles) const;
  std::string getPriceUnit(const ActivePlan* plan) const;
  std::string getPlanPeriodUnit(const Plans& plan) const;

  // The last "appData" item named "Banner File" / "Banner Link".
  static std::optional<std::string> bannerImage(const Data* data);
  static std::optional<std::string> bannerOpenLink(const Data* data);
  // Some "metaData" item whose name holds "Show Account Renewal Page" has the value "1".
  static bool showPlans(const Data* data);

 private:
  std::string translated(const std::optional<Json>& map) const;

  const SharedStore& store_;
  const UtilServices& services_;
};

// The offered version is newer than the running one: both split at "." into the same number
// of decimal parts, compared from the first. Different part counts, or a part that is not a
// decimal number, mean no update.
bool isNewerVersion(const std::string& offered, const std::string& running);

// The plans grouped by user count in ascending order, each group in dashboard order. Plans
// without a user count belong to no group.
std::map<std::int64_t, std::vector<Plans>> groupPlansByUserCount(const std::vector<Plans>& plans);

// The in-app notices not yet shown, given the ids already shown ("receivedNotificationKey":
// ids joined by ","), and that text with their ids appended.
struct UnseenNotices {
  std::vector<InAppNotification> notices;
  std::string received;
};
UnseenNotices unseenNotices(const std::vector<InAppNotification>& notices, std::string received);

}  // namespace app
