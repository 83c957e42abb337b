/*
 * Builds the login answer and its dashboard data from parsed JSON and writes them back as JSON.
 * fromDocument picks the simdjson or the Json route, and both end in the same templates,
 * readLoginRp and readData, so a change to the reading rules is made once. Besides filling the
 * model, reading records values for the caller in the ModelReading it is given and may hand a
 * token to a callback. A JsonTypeError thrown midway yields no model, but leaves in place what was
 * already recorded or handed over.
 */
#include "app/data/models/login_rp.h"

#include <algorithm>

#include "app/core/utils/fast_json.h"
#include "app/data/models/json_access_fast.h"

namespace app {

namespace {

template <class T>
Json listJson(const std::vector<T>& items) {
  return json::listToJson(items, [](const T& item) { return item.toJson(); });
}

// For a simdjson value, a missing or null member gives nullopt and one that is not an object
// throws, so T's reader is only given objects.
template <class T, class V>
std::optional<T> optModel(const V& object, std::string_view key) {
  const auto value = json::objectMember(object, key);
  if (!value) return std::nullopt;
  return json::readModel<T>(*value);
}

// Countries with an empty server list go, then groups left with an empty country list.
void dropEmptyGroups(std::vector<Protocols>& groups) {
  // An absent list is not an empty one: a country without a server list stays, and so does a group
  // without a country list. A group whose only country has servers [] loses that country here, is
  // then empty itself, and goes in the last step.
  for (Protocols& group : groups) {
    if (!group.countries) continue;
    std::erase_if(*group.countries,
                  [](const CountryServices& c) { return c.servers && c.servers->empty(); });
  }
  std::erase_if(groups, [](const Protocols& g) { return g.countries && g.countries->empty(); });
}

}  // namespace

template <class V>
static Data readData(const V& object, ModelReading& reading,
                     const Data::TokenCallback& onGetToken) {
  json::requireObject(object, "dashboard");
  Data d;
  // The token is passed on before the rest is read, so the callback has run even if a later member
  // throws. It is not stored in Data, and without a callback its kind is not checked. The member
  // test ensures that optString has a value to dereference.
  if (json::member(object, "token") && onGetToken) {
    onGetToken(*json::optString(object, "token"));
  }
  d.services = json::optObjectList<Protocols>(object, "Services", [&reading](const auto& item) {
    return json::readModel<Protocols>(item, reading);
  });
  // Runs after the whole list is read, so a faulty entry in a group that would be dropped still
  // fails the read.
  if (d.services) dropEmptyGroups(d.services.mutate());

  if (const auto user = json::objectMember(object, "User"))
    d.user = json::readModel<User>(*user, reading);
  d.appColors = optModel<AppColors>(object, "appColors");
  d.activePlan = optModel<ActivePlan>(object, "activePlan");
  d.plans = json::optObjectList<Plans>(
      object, "Plans", [](const auto& item) { return json::readModel<Plans>(item); });

  // These items follow stricter rules than the metaData items of the same type: a missing name
  // ends the whole read, and so does an "App Name" item without a value. If "App Name" occurs
  // twice, both values are recorded, in list order.
  d.appData = json::optObjectList<AppData>(object, "appData", [&reading](const auto& item) {
    AppData entry = json::readModel<AppData>(item);
    if (!entry.name) throw JsonTypeError("an \"appData\" item has no name");
    if (*entry.name == "App Name") {
      if (!entry.value) throw JsonTypeError("the \"App Name\" item has no value");
      reading.effects.appNames.push_back(*entry.value);
    }
    return entry;
  });

  d.metaData = json::optObjectList<AppData>(
      object, "metaData", [](const auto& item) { return json::readModel<AppData>(item); });
  d.notifications = json::optObjectList<InAppNotification>(
      object, "notifications",
      [](const auto& item) { return json::readModel<InAppNotification>(item); });
  d.simIsps = json::optObjectList<ISP>(object, "sim_isps",
                                       [](const auto& item) { return json::readModel<ISP>(item); });
  d.globalV2rayServiceConfig =
      optModel<GlobalV2rayServiceConfig>(object, "global_v2ray_service_config");
  d.pingConfig = optModel<PingConfig>(object, "pingConfig");
  d.inQueuePlans = json::optObjectList<InQueuePlan>(object, "in_queue_plans", [](const auto& item) {
    return json::readModel<InQueuePlan>(item);
  });

  // When the link is absent, neither copy is touched: the model keeps its default and the effect
  // keeps what the caller had there. The minutes below work the same way.
  if (auto link = json::optString(object, "v2ray_ping_test_link")) {
    reading.effects.v2rayPingTestLink = *link;
    d.v2rayPingTestLink = *link;
  }
  if (auto minutes = json::optInt(object, "send_external_config_traffic_in_minutes")) {
    reading.effects.sendTrafficMinutes = *minutes;
    d.sendExternalConfigTrafficInMinutes = *minutes;
  }
  d.backgroundPattren = json::optString(object, "backgroundPattren");
  return d;
}

// Inserts "Services" ahead of the members from headJson, which leaves it out. With five head
// members, room is asked for six.
Json Data::toJson() const {
  Json head = headJson();
  if (!services) return head;
  Json out = json::objectWithRoom(head.size() + 1);
  out["Services"] = listJson(*services);
  // head is a local about to be discarded, so its values are moved, not copied.
  for (auto& [key, value] : head.get_ref<Json::object_t&>()) out[key] = std::move(value);
  return out;
}

// Writes the members other than "Services". Optional models appear only when set, while the ping
// link and the traffic minutes are written even at their defaults. At most fourteen members can
// result, within the 16 asked for.
Json Data::headJson() const {
  Json out = json::objectWithRoom(16);
  if (user) out["User"] = user->toJson();
  if (appColors) out["appColors"] = appColors->toJson();
  if (plans) out["Plans"] = listJson(*plans);
  if (appData) out["appData"] = listJson(*appData);
  if (metaData) out["metaData"] = listJson(*metaData);
  if (globalV2rayServiceConfig)
    out["global_v2ray_service_config"] = globalV2rayServiceConfig->toJson();
  if (pingConfig) out["pingConfig"] = pingConfig->toJson();
  if (activePlan) out["activePlan"] = activePlan->toJson();
  if (notifications) out["notifications"] = listJson(*notifications);
  if (simIsps) out["sim_isps"] = listJson(*simIsps);
  if (inQueuePlans) out["in_queue_plans"] = listJson(*inQueuePlans);
  out["v2ray_ping_test_link"] = v2rayPingTestLink;
  json::put(out, "backgroundPattren", backgroundPattren);
  out["send_external_config_traffic_in_minutes"] = sendExternalConfigTrafficInMinutes;
  return out;
}

// Accepts exactly 64 characters from 0-9 and a-f; an empty text, 63 digits or a capital A fails.
// readLoginRp then leaves answerDigest at its default and does not throw.
static bool isDigest(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

template <class V>
static LoginRp readLoginRp(const V& object, ModelReading& reading) {
  json::requireObject(object, "LoginRp");
  LoginRp rp;
  // The presence of "error" decides, not its value. Such an answer returns early with only the
  // message read, so data, token and digest stay at their defaults.
  if (json::member(object, "error")) {
    rp.error = true;
    rp.message = json::optString(object, "message");
    return rp;
  }
  rp.error = false;
  if (const auto data = json::objectMember(object, "data"))
    rp.data = json::readModel<Data>(*data, reading);
  rp.token = json::optString(object, "token");
  // A digest of another form is not one this program wrote: the next refresh reads in full.
  if (const auto digest = json::optString(object, "answerDigest"); digest && isDigest(*digest))
    rp.answerDigest = *digest;
  return rp;
}

// The error, message and token are not written, so an answer read as an error comes out as {}. The
// digest is written only along with the data.
Json LoginRp::toJson() const {
  Json out = Json::object();
  if (data) out["data"] = data->toJson();
  if (data && !answerDigest.empty()) out["answerDigest"] = answerDigest;
  return out;
}

Data Data::fromJson(const Json& object, ModelReading& reading, const TokenCallback& onGetToken) {
  return readData(object, reading, onGetToken);
}

Data Data::fromFast(const json::FastValue& object, ModelReading& reading,
                    const TokenCallback& onGetToken) {
  return readData(object, reading, onGetToken);
}

LoginRp LoginRp::fromJson(const Json& object, ModelReading& reading) {
  return readLoginRp(object, reading);
}

LoginRp LoginRp::fromFast(const json::FastValue& object, ModelReading& reading) {
  return readLoginRp(object, reading);
}

// The root must be tested first because FastValue::root dereferences it; a document without one is
// read from its ordered() form. The FastValue merely points at the document's shared handle, so
// the document has to stay alive during the call.
Data Data::fromDocument(const json::FastDocument& document, ModelReading& reading,
                        const TokenCallback& onGetToken) {
  if (document.root()) return fromFast(json::FastValue::root(document), reading, onGetToken);
  return fromJson(document.ordered(), reading, onGetToken);
}

LoginRp LoginRp::fromDocument(const json::FastDocument& document, ModelReading& reading) {
  if (document.root()) return fromFast(json::FastValue::root(document), reading);
  return fromJson(document.ordered(), reading);
}

}  // namespace app
