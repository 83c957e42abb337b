/*
 * Turns a server's Xray configuration into a connect request and sends it over the method channel.
 * The configuration is first written as text with inbounds and routing present, then its
 * placeholders are filled, and that final text is both searched for the server's host and wrapped
 * in the envelope. The host search exists twice, over ordered Json and over simdjson elements, and
 * the two must give the same answer. Notification labels go out before the envelope, and the
 * caller's still-wanted check is asked after each of these waits. The state stream is independent
 * of sending and is created on first use.
 */
#include "app/logic/tunnel_bridge/v2ray_channel.h"

#include <simdjson.h>

#include <QString>

#include "app/core/context.h"
#include "app/core/utils/fast_json.h"
#include "app/core/utils/local_ip.h"
#include "app/core/utils/util_services.h"
#include "app/data/network/warp/warp_registrar.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/tunnel_bridge/bounded_json.h"
#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/connect_failure_text.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "app/logic/tunnel_bridge/dns_presets.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "app/logic/tunnel_bridge/notification_labels.h"
#include "app/logic/tunnel_bridge/text_replace.h"
#include "app/logic/tunnel_bridge/v2ray_templates.h"
#include "app/logic/tunnel_bridge/xray_model_values.h"
#include "messaging/tunnel_contract.h"

namespace app {

namespace {

// The text of an "address" value that is set and not blank.
std::optional<std::string> addressText(const Json& server) {
  if (!server.is_object()) return std::nullopt;
  const auto address = server.find("address");
  if (address == server.end() || address->is_null()) return std::nullopt;
  // A value that is not text, such as a number, is taken by its JSON text.
  std::string text =
      trimmed(address->is_string() ? address->get_ref<const std::string&>() : json::dump(*address));
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> outboundHost(const Json& outbound) {
  const auto settings = outbound.find("settings");
  if (settings == outbound.end() || !settings->is_object()) return std::nullopt;
  for (const char* key : {"vnext", "servers"}) {
    const auto list = settings->find(key);
    // Only the first entry of each list is looked at: if it has no usable address, the search
    // moves on to the next key, not to the next entry.
    if (list == settings->end() || !list->is_array() || list->empty()) continue;
    if (auto host = addressText(list->front())) return host;
  }
  return std::nullopt;
}

bool isProxyOutbound(const Json& outbound) {
  const auto tag = outbound.find("tag");
  return tag != outbound.end() && tag->is_string() && *tag == "proxy";
}

// The same three over the parsed text in place. An object's member is its last one of the
// name, as nlohmann's reading keeps it.
using Element = simdjson::dom::element;

// Callers must have checked is_object() first, because value_unsafe() skips the error check. The
// scan does not stop at the first match: {"tag":"a","tag":"proxy"} gives "proxy".
std::optional<Element> member(Element object, std::string_view key) {
  std::optional<Element> found;
  // Named: a range over the temporary result would end with it.
  const simdjson::dom::object fields = object.get_object().value_unsafe();
  for (const auto field : fields)
    if (field.key == key) found = field.value;
  return found;
}

std::optional<std::string> addressText(Element server) {
  if (!server.is_object()) return std::nullopt;
  const auto address = member(server, "address");
  if (!address || address->is_null()) return std::nullopt;
  // A temporary made by dumpCompact lives until the end of this full expression, and trimmed has
  // copied the characters into its own string by then.
  std::string text = trimmed(address->is_string() ? address->get_string().value_unsafe()
                                                  : std::string_view(json::dumpCompact(*address)));
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> outboundHost(Element outbound) {
  const auto settings = member(outbound, "settings");
  if (!settings || !settings->is_object()) return std::nullopt;
  for (const char* key : {"vnext", "servers"}) {
    const auto list = member(*settings, key);
    if (!list || !list->is_array()) continue;
    const simdjson::dom::array items = list->get_array().value_unsafe();
    // An empty array has no first element to dereference below.
    if (items.begin() == items.end()) continue;
    if (auto host = addressText(*items.begin())) return host;
  }
  return std::nullopt;
}

bool isProxyOutbound(Element outbound) {
  const auto tag = member(outbound, "tag");
  return tag && tag->is_string() && tag->get_string().value_unsafe() == "proxy";
}

// _extractServerHost over the parsed text in place.
std::string serverHost(Element config) {
  if (!config.is_object()) return {};
  const auto outbounds = member(config, "outbounds");
  if (!outbounds || !outbounds->is_array()) return {};
  const simdjson::dom::array list = outbounds->get_array().value_unsafe();
  // Two passes over the same list: outbounds tagged "proxy" first, then all of them. With "direct"
  // naming h1 and a later "proxy" naming h2 the result is h2; if the "proxy" one names no address,
  // the second pass gives h1.
  for (const bool proxyOnly : {true, false}) {
    for (const Element outbound : list) {
      if (!outbound.is_object() || (proxyOnly && !isProxyOutbound(outbound))) continue;
      if (auto host = outboundHost(outbound)) return *host;
    }
  }
  return {};
}

// The host of the configuration text as _extractServerHost(parseBounded(text)) finds it; throws
// where that parse throws.
std::string serverHostOfText(const std::string& text) {
  requireWithinBounds(text);
  json::FastDocument document;
  if (!document.parse(text)) throw JsonFormatError("not a JSON document");
  // Without an in-place root the document's ordered Json goes through the twin search, so a change
  // to one search must be made in the other too.
  if (const auto root = document.root()) return serverHost(*root);
  return V2rayChannel::_extractServerHost(document.ordered());
}

// Whether the configuration text is an object that has both members: then writing it out again
// after reading it (as _buildConfig does) gives the same text.
bool isCompleted(const std::string& text) {
  // Text outside the bounds throws here instead of giving false. Text that does not parse, or has
  // no in-place root, gives false and is left to parseBounded in _buildConfig.
  requireWithinBounds(text);
  json::FastDocument document;
  if (!document.parse(text)) return false;
  const auto root = document.root();
  // Presence is enough: a null "routing" counts, just as contains() counts it in _buildConfig.
  return root && root->is_object() && member(*root, "inbounds") && member(*root, "routing");
}

}  // namespace

V2rayChannel::V2rayChannel(Context& ctx) : ctx_(ctx) {}
V2rayChannel::~V2rayChannel() = default;

ConnectionStateStream& V2rayChannel::pressureConnectionStream() {
  // The messenger is checked before stream_ is set, so a call that comes too early throws and a
  // later one can still create the stream.
  if (!stream_) {
    messaging::BinaryMessenger* messenger = ctx_.get<ChannelMessenger>().messenger;
    if (!messenger) throw std::logic_error("the state stream has no messenger yet");
    stream_ = std::make_unique<ConnectionStateStream>();
    stream_->listen(*messenger);
  }
  return *stream_;
}

std::string V2rayChannel::_buildConfig(const V2rayCoreConfig& config) {
  std::string text = config.customOutbounds.dump();
  // A completed configuration, the usual case, is written as it is.
  if (config.customOutbounds.isObject() && isCompleted(text)) return text;
  Json decoded = parseBounded(text);
  // Called only where routing is lacking, so a customRouting that does not decode causes no
  // failure when the configuration brings its own.
  auto routing = [&] {
    return config.customRouting ? parseBounded(config.customRouting->dump()) : v2Routing();
  };
  if (decoded.is_object()) {
    if (!decoded.contains("inbounds")) decoded["inbounds"] = v2rayInBound();
    if (!decoded.contains("routing")) decoded["routing"] = routing();
    return json::dump(decoded);
  }
  // Anything other than an object becomes the value of "outbounds" unchecked, so a decoded null
  // gives "outbounds": null.
  Json document = Json::object();
  document["inbounds"] = v2rayInBound();
  document["outbounds"] = std::move(decoded);
  document["routing"] = routing();
  return json::dump(document);
}

std::string V2rayChannel::_extractServerHost(const Json& decodedConfig) {
  if (!decodedConfig.is_object()) return {};
  const auto outbounds = decodedConfig.find("outbounds");
  if (outbounds == decodedConfig.end() || !outbounds->is_array()) return {};
  // The same two passes as in serverHost, with the same preference for "proxy".
  for (const bool proxyOnly : {true, false}) {
    for (const Json& outbound : *outbounds) {
      if (!outbound.is_object() || (proxyOnly && !isProxyOutbound(outbound))) continue;
      if (auto host = outboundHost(outbound)) return *host;
    }
  }
  return {};
}

ConnectEnvelope V2rayChannel::_buildAmneziaEnvelope(const std::string& label,
                                                    const std::optional<std::string>& serverHost,
                                                    const std::string& configText) {
  std::string host;
  // The address inside the configuration wins over the caller's serverHost. Text that cannot be
  // read counts as naming no host, so it does not stop the connect here; if the caller gave none
  // either, the host stays empty.
  try {
    host = serverHostOfText(configText);
  } catch (const std::exception&) {
    host.clear();
  }
  if (host.empty()) host = trimmed(serverHost.value_or(""));
  ConnectEnvelope envelope =
      makeConnectEnvelope(ctx_, "XRAY", label, std::move(host), getSelectedDnsAddress(ctx_),
                          getSelectedDnsAddress2(ctx_));
  envelope.mtu = "1500";
  envelope.shareVpn = ctx_.get<SharedStore>().getShareVPN() == "1";
  envelope.configKey = "xray_config_data";
  // The configuration is held as one string value, not as a nested document, so its exact text is
  // kept.
  envelope.configData = Json{{"config", configText}};
  return envelope;
}

QCoro::Task<std::string> V2rayChannel::prepareConfigText(V2rayCoreConfig config,
                                                         bool needToSendTrafficUsage,
                                                         StillWanted stillWanted) {
  const std::string localAddress = getDeviceLocalIp(ctx_.get<UtilServices>());
  // The local address goes in before the WARP check, so the registrar receives text that already
  // has it.
  std::string text = replaceAll(_buildConfig(config), kLocalDnsPlaceholder, localAddress);
  if (WarpRegistrar::needsWarpKeysText(std::string_view(text))) {
    // The registrar lives in the coroutine's frame and this block contains the wait, so it
    // outlives the task that uses it.
    WarpRegistrar registrar(ctx_);
    // Coroutine rule: see the README, "Developers".
    QCoro::Task<QString> resolving =
        registrar.resolveText(QString::fromStdString(text), std::move(stillWanted));
    text = (co_await std::move(resolving)).toStdString();
  }
  // Set only once the text is ready: if building or registration throws, the earlier flag stays.
  ctx_.get<ConnectionValues>().needSendTraffic = needToSendTrafficUsage;
  co_return text;
}

QCoro::Task<std::optional<std::string>> V2rayChannel::toggleV2rayVpn(
    std::string label, V2rayCoreConfig config, bool needToSendTrafficUsage, bool isForceProxy,
    std::optional<std::string> serverHost, StillWanted stillWanted) {
  (void)isForceProxy;
  // An empty callback counts as yes. The lambda refers to the coroutine's own parameter, which
  // must keep its value across the waits, so prepareConfigText is given a copy rather than the
  // moved callback.
  const auto wanted = [&] { return !stillWanted || stillWanted(); };
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<std::string> preparing =
      prepareConfigText(std::move(config), needToSendTrafficUsage, stillWanted);
  const std::string text = co_await std::move(preparing);
  // Preparing may have waited for a WARP registration, during which the user can cancel. Nothing
  // has been sent yet, and the empty result is the same as for a connect that was sent.
  if (!wanted()) co_return std::nullopt;
  const messaging::MethodChannel channel = conf::channel(ctx_);
  auto labelling =
      invokeMethodValue(channel, messaging::tunnel_contract::kSetNotificationLabels,
                        textArgument(notificationLabels(ctx_.get<UtilServices>(), label)));
  // Awaited outside the try block, so an error reply to the labels is thrown as it is and the
  // envelope is never sent.
  co_await std::move(labelling);
  // The labels are already out at this point; only the envelope is held back.
  if (!wanted()) co_return std::nullopt;
  const std::string envelope = json::dump(_buildAmneziaEnvelope(label, serverHost, text).toJson());
  try {
    QCoro::Task<messaging::EncodableValue> sent = invokeMethodValue(
        channel, messaging::tunnel_contract::kAmneziaConnect, textArgument(envelope));
    co_await std::move(sent);
  } catch (const ChannelError& refusal) {
    // A missing component is the user's to mend: it is named rather than thrown.
    auto named = componentFailureText(ctx_.get<UtilServices>(), refusal);
    // A refusal without a translated text goes on to the caller as the original ChannelError.
    if (!named) throw;
    qWarning("orvanta: the connect failed: %s", refusal.what());
    co_return named;
  }
  co_return std::nullopt;
}

}  // namespace app
