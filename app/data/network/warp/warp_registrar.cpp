/*
 * Fills key placeholders in server configurations, registering a WARP device when no usable
 * identity is stored. resolveText and resolve first look for a placeholder, so configurations
 * without one cause neither a store access nor a request. Otherwise ensureIdentity supplies the
 * identity, from the encrypted store or from registerDevice, and fill puts it in. The registrar
 * may be destroyed while a request runs, so code after an await keeps to locals, parameters and
 * static methods, and uses the Context only once stillAsked has agreed.
 */
#include "app/data/network/warp/warp_registrar.h"

#include <QDateTime>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/core/context.h"
#include "app/core/utils/json_limits.h"
#include "app/data/network/api_session.h"
#include "app/data/network/http_transport.h"
#include "app/data/network/warp/wireguard_keys.h"
#include "app/data/storage/shared_store.h"

namespace app {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Matched literally, wherever they occur inside a text.
constexpr auto kPrivatePlaceholder = "$private_key";
constexpr auto kPublicPlaceholder = "$public_key";

}  // namespace

bool WarpRegistrar::needsWarpKeysText(const QString& text) {
  return text.contains(QLatin1String(kPrivatePlaceholder)) ||
         text.contains(QLatin1String(kPublicPlaceholder));
}

bool WarpRegistrar::needsWarpKeysText(std::string_view text) {
  return text.find(kPrivatePlaceholder) != std::string_view::npos ||
         text.find(kPublicPlaceholder) != std::string_view::npos;
}

// Must look at the same values as the loop in resolve: a placeholder found only there would never
// be reached, because resolve returns early when this says false.
bool WarpRegistrar::needsWarpKeys(const OrderedJson& map) {
  if (!map.is_object()) return false;
  for (const auto& [key, value] : map.items())
    if (value.is_string() &&
        needsWarpKeysText(std::string_view(value.get_ref<const std::string&>())))
      return true;
  return false;
}

QString WarpRegistrar::fill(QString text, const WarpIdentity& identity) {
  text.replace(QLatin1String(kPrivatePlaceholder), identity.privateKey);
  // The public placeholder takes the WARP peer's key, not the device's own public key: a tunnel
  // configuration names the peer by it, while the device is known by its private key.
  text.replace(QLatin1String(kPublicPlaceholder), identity.serverPubKey);
  return text;
}

QCoro::Task<QString> WarpRegistrar::resolveText(QString text, StillAsked stillAsked) {
  // Returns without suspending on a registration, and stillAsked is not consulted.
  if (!needsWarpKeysText(text)) co_return text;
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<WarpIdentity> ensuring = ensureIdentity(std::move(stillAsked));
  const WarpIdentity identity = co_await std::move(ensuring);
  co_return fill(std::move(text), identity);
}

QCoro::Task<OrderedJson> WarpRegistrar::resolve(OrderedJson map, StillAsked stillAsked) {
  if (!needsWarpKeys(map)) co_return map;
  QCoro::Task<WarpIdentity> ensuring = ensureIdentity(std::move(stillAsked));
  const WarpIdentity identity = co_await std::move(ensuring);
  // Built anew in the order of the original members, since ordered_json keeps insertion order.
  // Values that are not texts, nested objects included, are copied unchanged.
  OrderedJson out = OrderedJson::object();
  for (const auto& [key, value] : map.items()) {
    // A text without a placeholder stays as it is.
    if (value.is_string() &&
        needsWarpKeysText(std::string_view(value.get_ref<const std::string&>())))
      out[key] = fill(QString::fromStdString(value.get<std::string>()), identity).toStdString();
    else
      out[key] = value;
  }
  co_return out;
}

QCoro::Task<WarpIdentity> WarpRegistrar::ensureIdentity(StillAsked stillAsked) {
  // A stored identity with one of its keys missing is not used; it leads to a new registration,
  // which then overwrites it.
  if (auto cached = loadCached(); cached && cached->isValid()) co_return *cached;
  Context& ctx = ctx_;  // The registrar may go during the await; only this is read after.
  // Taken before the request so that a clear during the wait shows as a difference: 4 before and 5
  // after means the store was emptied, and the identity is not saved.
  const std::uint64_t clearsBefore = ctx.get<SharedStore>().clears();
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<WarpIdentity> registering = registerDevice();
  // A failed registration throws from here, so none of the checks below run and nothing is stored.
  const WarpIdentity identity = co_await std::move(registering);
  // Asked before the Context is touched: it may have gone with what asked.
  if (stillAsked && !stillAsked())
    throw WarpError("the WARP registration answered after its connect had ended");
  if (!identity.isValid()) throw WarpError("WARP registration returned an incomplete identity");
  // Cleared meanwhile (a sign-out, a cleared cache): the identity is the old account's.
  if (ctx.get<SharedStore>().clears() == clearsBefore) saveCached(ctx, identity);
  // Returned even when it was not saved: the caller that still asks can use it, and the next call
  // registers again.
  co_return identity;
}

// None covers an absent, unparsable or non-object entry alike, so a damaged one is handled as if
// nothing were stored. Missing keys are not judged here; ensureIdentity does that.
std::optional<WarpIdentity> WarpRegistrar::loadCached() {
  const std::string stored = ctx_.get<SharedStore>().getEncrypted(kIdentityKey);
  if (stored.empty()) return std::nullopt;
  const auto value = app::json::parseBounded(stored);
  if (!value || !value->is_object()) return std::nullopt;
  return WarpIdentity::fromJson(*value);
}

// Static and given the Context, because ensureIdentity calls it after an await, when the registrar
// itself may no longer exist.
void WarpRegistrar::saveCached(Context& ctx, const WarpIdentity& identity) {
  ctx.get<SharedStore>().setEncrypted(kIdentityKey, identity.toJson().dump());
}

// Each level's type is checked before it is entered, so an answer of another shape gives none
// instead of a JSON exception. From {"config":{"peers":[{"public_key":"abc"}]}} it returns abc;
// further peers are ignored.
std::optional<QString> warpPeerPublicKey(const OrderedJson& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto config = answer.find("config");
  if (config == answer.end() || !config->is_object()) return std::nullopt;
  const auto peers = config->find("peers");
  if (peers == config->end() || !peers->is_array() || peers->empty()) return std::nullopt;
  const OrderedJson& first = peers->front();
  if (!first.is_object()) return std::nullopt;
  const auto key = first.find("public_key");
  // is_string() must come first, since get<std::string>() throws on any other type.
  if (key == first.end() || !key->is_string() || key->get<std::string>().empty())
    return std::nullopt;
  return QString::fromStdString(key->get<std::string>());
}

QCoro::Task<WarpIdentity> WarpRegistrar::registerDevice() {
  // A new pair for each registration. Only the public half goes into the body; the private half
  // waits in the coroutine's frame until the answer comes.
  const WireguardKeypair keys = WireguardKeys::generateKeypair();
  const OrderedJson body = {
      {"key", keys.publicKey.toStdString()},
      {"tos", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
      {"type", "PC"},
      {"model", "standalone-app"},
      {"name", "quillet"},
      {"locale", "en_US"},
  };
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(ctx_.get<ApiEnvironment>().warpApi + QLatin1String(kRegistrationPath));
  request.timeout = ctx_.get<NetTiming>().warpTimeout;
  request.headers = {{"CF-Client-Version", "a-7.21-0721"},
                     {"User-Agent", "okhttp/3.12.1"},
                     {"Content-Type", "application/json"},
                     {"Accept", "application/json"}};
  request.body = QByteArray::fromStdString(body.dump());

  QCoro::Task<HttpResponse> sending = sendHttp(
      std::make_shared<HttpTransport>(ctx_.get<TrustedAuthorities>().trust), std::move(request));
  const HttpResponse response = co_await std::move(sending);
  // The transport's error text becomes what(), and so the message the connect shows.
  if (!response.isSuccess()) throw WarpError(response.errorText.toStdString());

  // Parses a view of the body without copying it; response stays alive in the frame meanwhile.
  const auto answer = app::json::parseBounded(
      std::string_view(response.body.constData(), static_cast<std::size_t>(response.body.size())));
  // An unparsable answer is passed on as JSON null, which has no peer key, so it ends in the same
  // error as an answer lacking one.
  const auto peerKey = warpPeerPublicKey(answer ? *answer : OrderedJson());
  if (!peerKey)
    throw WarpError(
        "WARP registration returned no peer public key \xE2\x80\x94 cannot build a tunnel config "
        "without the real server key");
  // Joins the locally made pair with the peer key from the answer. ctx_ is not touched after the
  // await above.
  co_return WarpIdentity{keys.privateKey, keys.publicKey, *peerKey};
}

}  // namespace app
