#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <memory>

#include "app/data/network/http_types.h"

class QNetworkAccessManager;

namespace app {

// Certificate authorities trusted in addition to the system's. Validation itself is always
// the standard one; this only widens the set of roots, which is how a developer build trusts
// the test backend's authority.
struct TlsTrust {
  QList<QSslCertificate> extraAuthorities;

  // Reads the PEM file named by ORVANTA_EXTRA_CA_FILE, when that is set.
  static TlsTrust fromEnvironment();
};

// One HTTPS connection pool: no cookie jar, no proxy (not even the system's), standard
// certificate validation.
class HttpTransport {
 public:
  explicit HttpTransport(const TlsTrust& trust = {});
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  QNetworkAccessManager& manager() { return *manager_; }
  const QSslConfiguration& ssl() const { return ssl_; }

 private:
  std::unique_ptr<QNetworkAccessManager> manager_;
  QSslConfiguration ssl_;
};

// Sends one request and waits for its answer. Never throws: every failure (no connection,
// refused certificate, time-out, cancellation) comes back in the response. The transport is
// held until the exchange ends, so the caller may drop its own reference meanwhile.
QCoro::Task<HttpResponse> sendHttp(std::shared_ptr<HttpTransport> transport, HttpRequest request);

}  // namespace app
