#include "app/logic/tunnel_bridge/xray_client_model.h"

#include "app/logic/tunnel_bridge/xray_model_values.h"
#include "messaging/xray_client/document.h"

namespace app {

namespace {

namespace model = messaging::xray_client;

Json modelled(const char* member, const Json& value) {
  try {
    return model::DocumentMember(member, value);
  } catch (const model::Refused& refused) {
    const std::string why = "the server's settings cannot be used at " + refused.place();
    if (refused.kind() == model::Refused::Kind::kAssetFile) throw AssetFileError(why);
    throw UnsafeServerConfigError(why);
  }
}

}  // namespace

Json modelOutbounds(const Json& list) { return modelled("outbounds", list); }
Json modelRouting(const Json& value) { return modelled("routing", value); }
Json modelDns(const Json& value) { return modelled("dns", value); }
Json modelObservatory(const Json& value) { return modelled("burstObservatory", value); }

}  // namespace app
