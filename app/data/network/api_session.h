#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/data/network/api_client.h"
#include "app/data/network/cancel_token.h"
#include "app/data/network/http_transport.h"
#include "app/data/network/owned_transports.h"
#include "app/data/network/payload_codec.h"

namespace app {

class Context;

// The authorities the application's HTTPS clients trust beyond the system's: by default those
// of ORVANTA_EXTRA_CA_FILE. Lives in the Context.
struct TrustedAuthorities {
  TlsTrust trust = TlsTrust::fromEnvironment();
};

// Where the payload key comes from: by default the KeyProvider's general pair, built anew for
// each call. Lives in the Context; tests give their own key.
struct PayloadKeySource {
  std::function<PayloadKey()> current = keyProviderPayloadKey;
  static PayloadKey keyProviderPayloadKey();
};

// The process-wide state of the API transport. Lives in the Context.
class ApiSession {
 public:
  explicit ApiSession(Context& ctx) : ctx_(ctx) {}

  // The current base URL of the API ("EndPoints.BASE_LINK"), set by every rebuild.
  QString baseLink;
  // Set by the first qualifying 401; cleared only by a successful sign-in.
  bool sessionExpiring = false;
  // The last emergency Xray configuration downloaded (Base64 of UTF-8 JSON).
  QString forceConfig;

  // The client of all API requests; built at first use.
  std::shared_ptr<ApiClient> apiClient();
  void setApiClient(std::shared_ptr<ApiClient> client) { apiClient_ = std::move(client); }

  // The token shared by most API requests; created at first use.
  std::shared_ptr<CancelToken> cancelToken();
  // Cancels the current token with the reason and puts a new one in its place.
  void cancelAndRenewToken(const QString& reason);

  // A connection pool for a new client; closed when the session goes, with requests of its
  // clients still in flight.
  std::shared_ptr<HttpTransport> openTransport();

 private:
  Context& ctx_;
  std::shared_ptr<ApiClient> apiClient_;
  std::shared_ptr<CancelToken> cancelToken_;
  OwnedTransports transports_;
};

// Builds a new API client on the current base URL (and sets `baseLink`). The caller stores it
// with ApiSession::setApiClient.
std::shared_ptr<ApiClient> buildHttp(Context& ctx);

}  // namespace app
