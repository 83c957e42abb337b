/*
 * Turns a protocol, a server authorization and a description into a connect envelope and sends its
 * JSON text over the tunnel channel. Both connect and prepareEnvelopeText first let
 * resolveAuthorization decode the input and fill WARP keys, then call envelopeText, which picks
 * the DNS pair and dumps the result of buildEnvelope. Failures travel upwards as exceptions:
 * connect turns them into text for the user, prepareEnvelopeText lets them through. After a wait,
 * connect asks whether it is still wanted before it uses the context again.
 */
#include "app/logic/tunnel_bridge/amnezia_channel.h"

#include <QByteArray>

#include "app/core/context.h"
#include "app/core/utils/util_services.h"
#include "app/data/network/warp/warp_registrar.h"
#include "app/logic/tunnel_bridge/bounded_json.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/connect_failure_text.h"
#include "app/logic/tunnel_bridge/dns_presets.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "app/logic/tunnel_bridge/notification_labels.h"
#include "app/logic/tunnel_bridge/text_replace.h"
#include "messaging/tunnel_contract.h"

namespace app {

namespace {

// The text form of a value: a text as it is, anything else as JSON; "" for null.
std::string textOf(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  return json::dump(value);
}

// A missing member and a null one both give "", so callers can test the result with empty(); a
// number such as 443 gives "443".
std::string memberText(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? std::string() : textOf(*it);
}

// A text authorization that decodes to an object is used as that object.
std::optional<Json> decodedAuthorization(std::optional<Json> authorization) {
  if (!authorization || !authorization->is_string()) return authorization;
  try {
    Json decoded = parseBounded(authorization->get_ref<const std::string&>());
    // A text like "[1]" parses but is no object, so it leaves the block and the original text is
    // returned.
    if (decoded.is_object()) return decoded;
  } catch (const std::exception&) {
    // Stays the text it was.
  }
  return authorization;
}

}  // namespace

// buildEnvelope calls this before it looks at the authorization, so an unsupported protocol throws
// first and its last branch can only mean AmneziaWG.
std::pair<std::string, std::string> AmneziaChannel::_protoKeys(ProtocolType protocol) {
  switch (protocol) {
    case ProtocolType::v2ray_protocol:
      return {"XRAY", "xray_config_data"};
    case ProtocolType::amneziawg_protocol:
      return {"AWG", "awg_config_data"};
    case ProtocolType::openvpn_protocol:
      return {"OPENVPN", "openvpn_config_data"};
    default:
      throw EnvelopeError("Unsupported Amnezia protocol: " + std::string(name(protocol)));
  }
}

ConnectEnvelope AmneziaChannel::buildEnvelope(ProtocolType protocol,
                                              const std::optional<Json>& authorization,
                                              const std::string& description,
                                              const std::string& dns1, const std::string& dns2,
                                              const std::optional<std::string>& serverHost) {
  auto [protocolName, configKey] = _protoKeys(protocol);
  std::string host = serverHost.value_or("");
  const bool isObject = authorization && authorization->is_object();
  Json configData = Json::object();
  std::optional<Json> cloak;

  if (protocol == ProtocolType::openvpn_protocol) {
    const Json* source = nullptr;
    if (isObject) {
      // The wrapped form wins over a flat one; an "openvpn" member that is no object still leaves
      // the "directives" test its chance.
      const auto inner = authorization->find("openvpn");
      if (inner != authorization->end() && inner->is_object()) {
        source = &*inner;
      } else if (authorization->contains("directives")) {
        source = &*authorization;
      }
    }
    // A text authorization ends here too, since resolveAuthorization decodes text for AmneziaWG
    // only. Past this check the authorization is surely an object, which the lookup of "cloak"
    // relies on.
    if (!source)
      throw EnvelopeError(
          "Unsupported OpenVPN authorization_string: expected {directives, ca, cert, key, ...} "
          "(optionally wrapped in {openvpn: ...})");
    std::string config = _assembleOvpn(*source);
    // Looked up in the outer object: in the wrapped form "cloak" stands beside "openvpn", not
    // inside it.
    const auto cloakObject = authorization->find("cloak");
    if (cloakObject != authorization->end() && cloakObject->is_object()) {
      // The Cloak settings travel as base64 of their JSON text in a single "config" member, not as
      // a nested object.
      const QByteArray text = QByteArray::fromStdString(json::dump(*cloakObject));
      cloak = Json{{"config", text.toBase64().toStdString()}};
      // The host is taken from the first source that has one: the caller's serverHost, then
      // Cloak's RemoteHost, then the "remote " line of the configuration.
      if (host.empty()) host = memberText(*cloakObject, "RemoteHost");
    }
    config = replaceAll(std::move(config), "$PRIMARY_DNS", dns1);
    config = replaceAll(std::move(config), "$SECONDARY_DNS", dns2);
    // Has to read the text before the next line moves it away.
    if (host.empty()) host = _extractOvpnRemote(config);
    configData["config"] = std::move(config);
  } else if (protocol == ProtocolType::v2ray_protocol) {
    // "config" is a string in either case: a text goes in unchanged, anything else as its JSON. No
    // host is derived here, so without serverHost hostName stays "".
    configData["config"] = authorization && authorization->is_string()
                               ? authorization->get<std::string>()
                               : json::dump(authorization.value_or(Json(nullptr)));
  } else {
    // Here the authorization object itself becomes the configuration data, with no "config" member
    // around it; without an object the data stays {}.
    if (isObject) configData = *authorization;
    if (host.empty()) host = memberText(configData, "hostName");
  }

  // The shared settings are filled here and the protocol's own members below. mtu and shareVpn
  // stay unset, so toJson leaves them out.
  ConnectEnvelope envelope =
      makeConnectEnvelope(ctx_, std::move(protocolName), description, std::move(host), dns1, dns2);
  envelope.configKey = std::move(configKey);
  envelope.configData = std::move(configData);
  envelope.cloakConfigData = std::move(cloak);
  return envelope;
}

QCoro::Task<std::optional<Json>> AmneziaChannel::resolveAuthorization(
    ProtocolType protocol, std::optional<Json> authorization, StillWanted stillWanted) {
  if (protocol != ProtocolType::amneziawg_protocol) co_return authorization;
  authorization = decodedAuthorization(std::move(authorization));
  if (authorization && authorization->is_object() && WarpRegistrar::needsWarpKeys(*authorization)) {
    // The registrar lives in this coroutine's frame, so it lasts until the awaited resolve has
    // ended; returning the task without awaiting it would destroy the registrar too early.
    WarpRegistrar registrar(ctx_);
    // Coroutine rule: see the README, "Developers".
    auto resolving = registrar.resolve(*authorization, std::move(stillWanted));
    co_return co_await std::move(resolving);
  }
  co_return authorization;
}

std::string AmneziaChannel::envelopeText(ProtocolType protocol,
                                         const std::optional<Json>& authorization,
                                         const std::string& description,
                                         const std::optional<std::string>& serverHost) {
  // Read only when the text is built, so a DNS choice changed during the WARP registration still
  // counts.
  const std::string dns1 = getSelectedDnsAddress(ctx_);
  const std::string dns2 = getSelectedDnsAddress2(ctx_);
  return json::dump(
      buildEnvelope(protocol, authorization, description, dns1, dns2, serverHost).toJson());
}

QCoro::Task<std::string> AmneziaChannel::prepareEnvelopeText(
    ProtocolType protocol, std::optional<Json> authorization, std::string description,
    std::optional<std::string> serverHost) {
  // Coroutine rule: see the README, "Developers".
  auto resolving = resolveAuthorization(protocol, std::move(authorization));
  const auto resolved = co_await std::move(resolving);
  co_return envelopeText(protocol, resolved, description, serverHost);
}

QCoro::Task<std::optional<std::string>> AmneziaChannel::connect(
    ProtocolType protocol, std::optional<Json> authorization, std::string description,
    std::optional<std::string> serverHost, StillWanted stillWanted) {
  // An empty stillWanted means yes. The lambda refers to the parameter, so resolveAuthorization
  // below gets a copy; moving it there would leave nothing to ask.
  const auto wanted = [&] { return !stillWanted || stillWanted(); };
  try {
    // Coroutine rule: see the README, "Developers".
    auto resolving = resolveAuthorization(protocol, std::move(authorization), stillWanted);
    const auto resolved = co_await std::move(resolving);
    // Has to come before the next line, which uses ctx_ for the first time after a wait.
    if (!wanted()) co_return std::nullopt;
    const messaging::MethodChannel channel = conf::channel(ctx_);
    // Awaited before the connect is sent: an error reply to the labels throws, and the envelope
    // then never goes out.
    auto labelling =
        invokeMethodValue(channel, messaging::tunnel_contract::kSetNotificationLabels,
                          textArgument(notificationLabels(ctx_.get<UtilServices>(), std::nullopt)));
    co_await std::move(labelling);
    if (!wanted()) co_return std::nullopt;
    // The envelope text is built before the call is made, so an EnvelopeError reaches the handler
    // below with no connect sent.
    auto connecting =
        invokeMethodValue(channel, messaging::tunnel_contract::kAmneziaConnect,
                          textArgument(envelopeText(protocol, resolved, description, serverHost)));
    // The question is not repeated after a success: nothing is returned either way and ctx_ is not
    // used again.
    co_await std::move(connecting);
  } catch (const std::exception& failure) {
    // Ended meanwhile: nothing is reported, and this channel may have gone with its Context.
    if (!wanted()) co_return std::nullopt;
    co_return connectFailureText(ctx_.get<UtilServices>(), failure);
  }
  co_return std::nullopt;
}

}  // namespace app
