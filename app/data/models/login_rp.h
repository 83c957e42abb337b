#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/data/models/app_colors.h"
#include "app/data/models/base_model.h"
#include "app/data/models/dashboard_items.h"
#include "app/data/models/json_access.h"
#include "app/data/models/model_reading.h"
#include "app/data/models/plans.h"
#include "app/data/models/protocols.h"
#include "app/data/models/shared_optional.h"
#include "app/data/models/user.h"
#include "app/data/models/v2ray_core_config.h"

namespace app {

namespace json {
class FastDocument;
}

// The dashboard.
struct Data {
  // Shared by copies of the dashboard until one changes it: the groups can hold every server of
  // the account, and a change elsewhere in the dashboard (a device signed out) copies the rest.
  SharedOptional<std::vector<Protocols>> services;
  std::optional<User> user;
  std::optional<AppColors> appColors;
  std::optional<std::vector<Plans>> plans;
  std::optional<std::vector<AppData>> appData;
  std::optional<std::vector<AppData>> metaData;
  std::optional<GlobalV2rayServiceConfig> globalV2rayServiceConfig;
  std::optional<PingConfig> pingConfig;
  std::optional<ActivePlan> activePlan;
  std::optional<std::vector<InAppNotification>> notifications;
  std::optional<std::vector<ISP>> simIsps;
  std::optional<std::vector<InQueuePlan>> inQueuePlans;
  std::string v2rayPingTestLink;  // "" when absent
  std::optional<std::string> backgroundPattren;
  std::int64_t sendExternalConfigTrafficInMinutes = 60;

  using TokenCallback = std::function<void(const std::string&)>;

  // Reads in a fixed order: the token (handed to onGetToken), the groups (then empty countries
  // and groups are filtered out), the user, the colours, the plans, "appData" (an "App Name"
  // item is noted as the app name), the rest, the ping test link and the traffic-report interval.
  // What the rest of the process is to do about it is noted in `reading`, nothing else.
  static Data fromJson(const Json& object, ModelReading& reading,
                       const TokenCallback& onGetToken = {});
  static Data fromFast(const json::FastValue& object, ModelReading& reading,
                       const TokenCallback& onGetToken = {});
  // From a parsed document, whichever way it was parsed.
  static Data fromDocument(const json::FastDocument& document, ModelReading& reading,
                           const TokenCallback& onGetToken = {});
  Json toJson() const;
  // toJson() without "Services", which toJson() writes first.
  Json headJson() const;
  bool operator==(const Data&) const = default;
};

// The result of sign-in and of a dashboard request.
struct LoginRp : BaseModel {
  std::optional<Data> data;
  std::optional<std::string> token;
  // The SHA-256 (lowercase hex) of the answer's gzip bytes this dashboard was inflated from, with
  // the gzip header's time counted as zero (gzipDigest); empty once it is changed here, or when
  // not known. Stored with it, so that a refresh that brings the same payload again is known
  // without inflating or reading it.
  std::string answerDigest;
  // The answer was the payload of the dashboard held, whose digest the request named: nothing
  // was inflated or read, and `data` is empty.
  bool sameAsHeld = false;

  // The stored form: a non-null "error" makes an error result with "message" as its message.
  static LoginRp fromJson(const Json& object, ModelReading& reading);
  static LoginRp fromFast(const json::FastValue& object, ModelReading& reading);
  static LoginRp fromDocument(const json::FastDocument& document, ModelReading& reading);
  // {"data": ...} when there is a dashboard, else {}; "answerDigest" beside it when known.
  Json toJson() const;
};

}  // namespace app
