#include "messaging/xray_client/document.h"

#include "messaging/xray_client/inbounds.h"
#include "messaging/xray_client/observatory.h"
#include "messaging/xray_client/outbounds.h"
#include "messaging/xray_client/routing.h"

namespace messaging::xray_client {
namespace {

constexpr const char* kMembers[] = {"inbounds", "outbounds", "routing", "dns", "burstObservatory"};

}  // namespace

Json DocumentMember(const std::string& name, const Json& value) {
  if (name == "inbounds") return Inbounds(value, name);
  if (name == "outbounds") return Outbounds(value, name);
  if (name == "routing") return Routing()(value, name);
  if (name == "dns") return Dns()(value, name);
  if (name == "burstObservatory") return BurstObservatory()(value, name);
  Refuse(name);
}

Json Document(const Json& value, bool with_inbounds) {
  if (!value.is_object()) Refuse("the top");
  Json out = Json::object();
  for (const char* name : kMembers) {
    if (!with_inbounds && std::string_view(name) == "inbounds") continue;
    const auto found = value.find(name);
    if (found == value.end() || found->is_null()) continue;
    out[name] = DocumentMember(name, *found);
  }
  return out;
}

}  // namespace messaging::xray_client
