#include "host/xray/core_document.h"

#include "host/xray/bounded_json.h"
#include "messaging/xray_client/document.h"

namespace host {

CoreDocument BuildCoreDocument(const XrayJson& config, bool with_inbounds) {
  namespace model = messaging::xray_client;
  CoreDocument built;
  try {
    built.document = model::Document(config, with_inbounds);
  } catch (const model::Refused& refused) {
    built.document = XrayJson::object();
    XrayFailure failure = XrayFailure::kConfigValueRefused;
    if (refused.kind() == model::Refused::Kind::kAssetFile)
      failure = XrayFailure::kConfigNamesAssetFile;
    if (refused.kind() == model::Refused::Kind::kListenBeyondLoopback)
      failure = XrayFailure::kInboundBeyondLoopback;
    built.refusal = XrayError{failure, refused.place()};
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
