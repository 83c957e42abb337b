#include "app/logic/tunnel_bridge/real_ping_probe.h"

#include <QString>
#include <cstdio>

#include "app/core/constant/enums.h"
#include "app/core/context.h"
#include "app/core/utils/local_ip.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/network/warp/warp_registrar.h"
#include "app/data/storage/read_effects.h"
#include "app/logic/tunnel_bridge/bounded_json.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "app/logic/tunnel_bridge/server_config_reduction.h"
#include "app/logic/tunnel_bridge/text_replace.h"
#include "app/logic/tunnel_bridge/xray_model_values.h"
#include "messaging/tunnel_contract.h"

namespace app {

namespace {

constexpr int64_t kNoAnswerDelay = 10000;
constexpr int64_t kLongestDelay = 5000;

// A failed probe says what kind of failure it was, never what it was sent.
const char* failureKind(const std::exception& failure) {
  if (dynamic_cast<const ChannelError*>(&failure)) return "the channel call failed";
  if (dynamic_cast<const WarpError*>(&failure)) return "the WARP registration failed";
  if (dynamic_cast<const JsonFormatError*>(&failure) ||
      dynamic_cast<const JsonTypeError*>(&failure) ||
      dynamic_cast<const nlohmann::ordered_json::exception*>(&failure))
    return "the server configuration cannot be read";
  return "an unexpected failure";
}

// ["v2", the configuration, the test address]. Coroutine rule: see the README, "Developers".
messaging::EncodableValue pingArguments(const std::string& config, const std::string& testUrl) {
  messaging::EncodableList list;
  list.emplace_back("v2");
  list.emplace_back(config);
  list.emplace_back(testUrl);
  return list;
}

}  // namespace

int64_t RealPingProbe::reportedDelay(std::optional<int64_t> answer) {
  const int64_t delay = answer.value_or(kNoAnswerDelay);
  return delay <= kLongestDelay ? delay : -1;
}

VpnService RealPingProbe::strippedCopy(const VpnService& service) {
  VpnService copy = VpnService::fromJson(
      service.toJson(), modelReading(ctx_),
      CountryValues{service.iconPath, service.code, service.countryNameTranslations});
  if (copy.config.coreConfig) {
    try {
      Json decoded = parseBounded(copy.config.coreConfig->customOutbounds.dump());
      // A delay test needs the outbounds only, rebuilt from the client model; nothing else of
      // the server's reaches the core.
      Json given = decoded.is_object()
                       ? Json(decoded.contains("outbounds") ? std::move(decoded["outbounds"])
                                                            : Json(nullptr))
                       : std::move(decoded);
      if (!given.is_null()) refuseAssetFiles(given);
      Json outbounds = given.is_null() ? Json(nullptr) : clientMember("outbounds", given);
      if (decoded.is_object()) {
        Json whole = Json::object();
        if (!outbounds.is_null()) whole["outbounds"] = std::move(outbounds);
        outbounds = std::move(whole);
      }
      copy.config.coreConfig->customOutbounds = std::move(outbounds);
      copy.config.coreConfig->customRouting.reset();
    } catch (const JsonFormatError&) {
      // Left as it is; the probe below finds it unusable.
    }
  }
  return copy;
}

QCoro::Task<> RealPingProbe::getRealPingAService(VpnService service, OnResult onResult,
                                                 StillWanted stillWanted) {
  const auto wanted = [&] { return !stillWanted || stillWanted(); };
  try {
    const VpnService copy = strippedCopy(service);
    if (copy.protocolType != ProtocolType::v2ray_protocol) co_return;
    if (!copy.config.coreConfig) throw JsonFormatError("no Xray configuration");
    requireWithinBounds(copy.config.coreConfig->customOutbounds.dump());
    std::string text = replaceAll(json::dump(copy.config.coreConfig->toJson(true)),
                                  kLocalDnsPlaceholder, getDeviceLocalIp(ctx_.get<UtilServices>()));
    if (WarpRegistrar::needsWarpKeysText(QString::fromStdString(text))) {
      WarpRegistrar registrar(ctx_);
      // Asked when the registration answers, before anything is touched: ended meanwhile, it
      // throws, and nothing of this probe (it may have gone with its Context) is read again.
      // Coroutine rule: see the README, "Developers".
      QCoro::Task<QString> resolving =
          registrar.resolveText(QString::fromStdString(text), stillWanted);
      text = (co_await std::move(resolving)).toStdString();
    }
    const std::string testUrl = ctx_.get<DashboardValues>().v2rayPingTestLink;
    auto measuring =
        invokeMethodValue(conf::channel(ctx_), messaging::tunnel_contract::kGetRealPing,
                          pingArguments(text, testUrl));
    const messaging::EncodableValue answer = co_await std::move(measuring);
    std::optional<int64_t> delay;
    if (!answer.IsNull()) {
      delay = integerValue(answer);
      if (!delay) throw ChannelError("bad_answer", "getRealPing did not answer a delay");
    }
    if (onResult) onResult(copy.id.value_or(""), reportedDelay(delay));
  } catch (const std::exception& failure) {
    // Ended meanwhile: the registration's refusal is no failure of the delay test.
    if (!wanted()) co_return;
    std::printf("RealPingProbe: the delay test failed (%s)\n", failureKind(failure));
    std::fflush(stdout);
  }
}

}  // namespace app
