#include "app/data/models/app_update_rp.h"

namespace app {

AppUpdateRp AppUpdateRp::fromJson(const Json& object) {
  AppUpdateRp rp;
  readErrorShape(rp, object);
  if (rp.error) return rp;
  const Json* data = json::member(object, "data");
  if (!data) throw JsonTypeError("the update answer has no \"data\"");
  json::requireObject(*data, "data");
  rp.id = json::optString(*data, "id");
  rp.sellerId = json::optString(*data, "seller_id");
  rp.storeUrl = json::optString(*data, "store_url");
  rp.directUrl = json::optString(*data, "direct_url");
  const Json* optional = json::member(*data, "is_optional");
  // Any JSON number equal to 1 (1 and 1.0 alike); a boolean or a text is not a number.
  rp.isOptional = optional && optional->is_number() && optional->get<double>() == 1.0;
  if (optional) rp.isOptionalValue = *optional;
  rp.type = json::optString(*data, "type");
  rp.version = json::optString(*data, "version");
  rp.description = json::optString(*data, "description").value_or("/n");
  return rp;
}

Json AppUpdateRp::toJson() const {
  Json out = Json::object();
  json::put(out, "id", id);
  json::put(out, "seller_id", sellerId);
  json::put(out, "store_url", storeUrl);
  json::put(out, "direct_url", directUrl);
  // Written as the backend sends it, so that the copy reads back the same.
  if (!isOptionalValue.is_null())
    out["is_optional"] = isOptionalValue;
  else
    out["is_optional"] = isOptional ? 1 : 0;
  json::put(out, "type", type);
  json::put(out, "version", version);
  return out;
}

}  // namespace app
