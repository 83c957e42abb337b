#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/data/network/cancel_token.h"

namespace app {

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  HttpHeaders headers;
  std::optional<QByteArray> body;  // sent as given, with the JSON content type
  // Longest wait for the next bytes of the exchange; zero waits for ever.
  std::chrono::milliseconds timeout{0};
  // Longest wait until the request has been sent (connection and TLS handshake included).
  std::chrono::milliseconds connectTimeout{10000};
  // The largest answer body read; a larger one fails the request as soon as its announced length
  // or the bytes received pass it. Each kind of answer sets its own (answer_bounds.h).
  qint64 maxResponseBytes = 64ll * 1024 * 1024;
  // Longest wait for the whole answer, however steadily its bytes come; zero takes
  // answerDeadline(maxResponseBytes).
  std::chrono::milliseconds deadline{0};
  std::shared_ptr<CancelToken> cancelToken;
  // Sent on one connection only. A connection that drops before the answer otherwise gets the
  // request again on a new one (the HTTP client's own recovery); with this set, the exchange
  // fails instead. For a request with a body whose repetition matters, such as the sign-in.
  bool sendOnce = false;

  void setHeader(const QByteArray& name, const QByteArray& value);
  QByteArray header(const QByteArray& name) const;
};

// The whole-answer deadline of an answer bounded by `maxResponseBytes`: 60 s, plus 1 s for each
// 256 KiB of the bound (a slow link of 2 Mbit/s reads an answer at its bound in time). An
// answer that drips a byte at a time never trips the time-out for the next bytes; this ends it.
std::chrono::milliseconds answerDeadline(qint64 maxResponseBytes);

struct HttpResponse {
  int status = 0;  // the HTTP status; 0 when no answer arrived
  QByteArray body;
  QByteArray contentType;
  // Aborted through the request's cancellation token, or by closing the transport.
  bool cancelled = false;
  bool timedOut = false;  // no next bytes in time, or the whole answer not within its deadline
  bool refused = false;   // not sent: a header held CR, LF or NUL
  bool tooLarge = false;  // the answer passed the request's maxResponseBytes and was cut off
  QString errorText;      // empty for a 2xx answer

  bool hasAnswer() const { return status != 0; }
  bool isSuccess() const { return status >= 200 && status < 300 && !cancelled && !timedOut; }
};

}  // namespace app
