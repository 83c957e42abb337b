#include "host/xray/core_document.h"

#include "host/xray/bounded_json.h"
#include "host/xray/core_inbounds.h"
#include "host/xray/core_model.h"
#include "host/xray/core_outbounds.h"
#include "host/xray/core_routing.h"

namespace host {

CoreDocument BuildCoreDocument(const XrayJson& config, bool with_inbounds) {
  using Model = XrayJson (*)(const XrayJson&, const std::string&);
  struct Member {
    const char* name;
    Model model;
  };
  static constexpr Member kMembers[] = {{"inbounds", core_model::Inbounds},
                                        {"outbounds", core_model::Outbounds},
                                        {"routing", core_model::Routing},
                                        {"dns", core_model::Dns},
                                        {"burstObservatory", core_model::BurstObservatory}};
  CoreDocument built;
  if (!config.is_object()) {
    built.refusal = XrayError{XrayFailure::kConfigValueRefused, "the top"};
    return built;
  }
  try {
    for (const Member& member : kMembers) {
      if (!with_inbounds && std::string_view(member.name) == "inbounds") continue;
      const auto found = config.find(member.name);
      if (found == config.end() || found->is_null()) continue;
      built.document[member.name] = member.model(*found, member.name);
    }
  } catch (const core_model::Refused& refused) {
    built.document = XrayJson::object();
    built.refusal = XrayError{refused.failure(), refused.place()};
  }
  return built;
}

std::optional<XrayError> CoreDocumentRefusal(const XrayJson& config) {
  return BuildCoreDocument(config, true).refusal;
}

std::optional<std::string> PingCoreDocument(const std::string& text) {
  const XrayJson config = ParseBoundedJson(text);
  if (!config.is_object()) return std::nullopt;
  const CoreDocument built = BuildCoreDocument(config, false);
  if (built.refusal) return std::nullopt;
  return built.document.dump(-1, ' ', false, XrayJson::error_handler_t::replace);
}

}  // namespace host
