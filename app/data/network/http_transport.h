#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <memory>

#include "app/data/network/http_types.h"

class QNetworkAccessManager;

namespace app {

// Certificate authorities trusted in addition to the system's, for loopback hosts only.
// Validation itself is always the standard one; this only widens the set of roots for a server
// on this machine, which is how a developer build trusts the test backend's authority. The
// real API, configuration and WARP hosts are always checked against the system's roots alone.
struct TlsTrust {
  QList<QSslCertificate> extraAuthorities;

  // Reads the PEM file named by ORVANTA_EXTRA_CA_FILE, when that is set.
  static TlsTrust fromEnvironment();
};

// One HTTPS connection pool: no cookie jar, no proxy (not even the system's), no redirects,
// standard certificate validation. The pool runs its connections on a network thread of its own
// until it is closed or destroyed.
class HttpTransport {
 public:
  explicit HttpTransport(const TlsTrust& trust = {});
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Only while open.
  QNetworkAccessManager& manager() { return *manager_; }
  // Ends the pool now, even while exchanges still hold it: each exchange in flight ends as
  // cancelled, its connection closes and the network thread is stopped before this returns;
  // later requests come back cancelled unsent. For an owner that goes while its requests run,
  // so that none of them (nor a thread of theirs) outlives it.
  void close();
  bool isOpen() const { return manager_ != nullptr; }
  // The configuration for a request to the host: the extra authorities only for loopback.
  const QSslConfiguration& sslFor(const QUrl& url) const;

 private:
  std::unique_ptr<QNetworkAccessManager> manager_;
  QSslConfiguration ssl_;
  QSslConfiguration loopbackSsl_;
};

// Sends one request and waits for its answer. Never throws: every failure (no connection,
// refused certificate, time-out, cancellation, a redirect, a body over the request's limit, a
// header value with CR, LF or NUL) comes back in the response. The transport is
// held until the exchange ends, so the caller may drop its own reference meanwhile.
QCoro::Task<HttpResponse> sendHttp(std::shared_ptr<HttpTransport> transport, HttpRequest request);

}  // namespace app
