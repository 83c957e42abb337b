#include "app/data/network/http_transport.h"

#include <qcoro/qcorosignal.h>

#include <QFile>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "app/core/config/net_timing.h"

namespace app {

namespace {

class RefusingCookieJar : public QNetworkCookieJar {
 public:
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

}  // namespace

TlsTrust TlsTrust::fromEnvironment() {
  TlsTrust trust;
  const QString path = qEnvironmentVariable("ORVANTA_EXTRA_CA_FILE");
  if (path.isEmpty()) return trust;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly))
    trust.extraAuthorities = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
  return trust;
}

HttpTransport::HttpTransport(const TlsTrust& trust)
    : manager_(std::make_unique<QNetworkAccessManager>()),
      ssl_(QSslConfiguration::defaultConfiguration()) {
  manager_->setProxy(QNetworkProxy::NoProxy);
  manager_->setCookieJar(new RefusingCookieJar);  // the manager takes ownership
  manager_->setAutoDeleteReplies(false);
  ssl_.setPeerVerifyMode(QSslSocket::VerifyPeer);
  loopbackSsl_ = ssl_;
  if (!trust.extraAuthorities.isEmpty()) loopbackSsl_.addCaCertificates(trust.extraAuthorities);
}

const QSslConfiguration& HttpTransport::sslFor(const QUrl& url) const {
  const QString host = url.host();
  const QHostAddress address(host);
  const bool loopback = address.isNull()
                            ? host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                            : address.isLoopback();
  return loopback ? loopbackSsl_ : ssl_;
}

HttpTransport::~HttpTransport() = default;

void HttpTransport::close() {
  // The manager deletes its replies, which ends their exchanges, and stops its thread.
  manager_.reset();
}

namespace {

// The most of an answer's body taken from the reply in one step of the event loop.
constexpr qint64 kBodyStepBytes = 1 << 20;

// Deletes the reply once the exchange ends, unless closing the transport deleted it already.
class ReplyHolder {
 public:
  explicit ReplyHolder(QNetworkReply* reply) : reply_(reply) {}
  ~ReplyHolder() {
    if (reply_) reply_->deleteLater();
  }
  ReplyHolder(const ReplyHolder&) = delete;
  ReplyHolder& operator=(const ReplyHolder&) = delete;

  QNetworkReply* get() const { return reply_.data(); }
  QNetworkReply* operator->() const { return reply_.data(); }
  explicit operator bool() const { return !reply_.isNull(); }

 private:
  QPointer<QNetworkReply> reply_;
};

// The end of one exchange, announced once: the reply finished, or closing the transport deleted
// it. Awaited instead of the reply, whose own queued signal would be lost with it.
class ExchangeEnd : public QObject {
  Q_OBJECT
 public:
  explicit ExchangeEnd(QNetworkReply* reply) {
    connect(reply, &QNetworkReply::finished, this, &ExchangeEnd::end);
    connect(reply, &QObject::destroyed, this, &ExchangeEnd::end);
  }

 signals:
  void ended();

 private:
  void end() {
    if (done_) return;
    done_ = true;
    emit ended();
  }

  bool done_ = false;
};

// A request body that can be read once. When a connection drops, Qt's HTTP client rewinds
// the body to send the request again on a new connection; this one refuses to rewind, so the
// exchange ends with an error instead.
class OneShotBody : public QIODevice {
 public:
  explicit OneShotBody(QByteArray data) : data_(std::move(data)) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  qint64 size() const override { return data_.size(); }
  bool reset() override { return false; }

 protected:
  qint64 readData(char* out, qint64 max) override {
    const qint64 n = std::min(max, data_.size() - offset_);
    if (n <= 0) return 0;
    std::memcpy(out, data_.constData() + offset_, static_cast<std::size_t>(n));
    offset_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray data_;
  qint64 offset_ = 0;
};

void cancelled(HttpResponse& out, const QString& reason) {
  out.cancelled = true;
  out.errorText = QStringLiteral("request cancelled: ") + reason;
}

QNetworkRequest toNetworkRequest(const HttpTransport& transport, const HttpRequest& request) {
  QNetworkRequest out(request.url);
  out.setSslConfiguration(transport.sslFor(request.url));
  // A redirect is an answer like any other 3xx: never followed, so no token or credentials
  // reach another host and no POST turns into a GET.
  out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Cookies are neither sent nor kept.
  out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  for (const auto& [name, value] : request.headers) out.setRawHeader(name, value);
  if (request.body && out.rawHeader("Content-Type").isEmpty())
    out.setRawHeader("Content-Type", "application/json");
  out.setTransferTimeout(static_cast<int>(request.timeout.count()));
  return out;
}

bool isSafeHeaderText(const QByteArray& text) {
  return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

bool headersAreSafe(const HttpHeaders& headers) {
  for (const auto& [name, value] : headers) {
    if (name.isEmpty() || !isSafeHeaderText(name) || !isSafeHeaderText(value)) return false;
  }
  return true;
}

}  // namespace

QCoro::Task<HttpResponse> sendHttp(std::shared_ptr<HttpTransport> transport, HttpRequest request) {
  HttpResponse out;
  const auto token = request.cancelToken;
  if (token && token->isCancelled()) {
    cancelled(out, token->reason());
    co_return out;
  }

  if (!transport->isOpen()) {
    cancelled(out, QStringLiteral("transport closed"));
    co_return out;
  }

  if (!headersAreSafe(request.headers)) {
    // Sent as is, such a value would add lines of its own to the request.
    out.refused = true;
    out.errorText = QStringLiteral("request refused: a header holds a line break or NUL");
    co_return out;
  }

  QNetworkRequest networkRequest = toNetworkRequest(*transport, request);
  std::unique_ptr<OneShotBody> oneShot;
  if (request.sendOnce && request.body) {
    networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body->size());
    oneShot = std::make_unique<OneShotBody>(*request.body);
  }
  QNetworkAccessManager& manager = transport->manager();
  const ReplyHolder reply(
      oneShot        ? manager.sendCustomRequest(networkRequest, request.method, oneShot.get())
      : request.body ? manager.sendCustomRequest(networkRequest, request.method, *request.body)
                     : manager.sendCustomRequest(networkRequest, request.method));
  // The body lives as long as the reply, which reads it until it finishes.
  if (oneShot) oneShot.release()->setParent(reply.get());
  QMetaObject::Connection onCancel;
  if (token) {
    QPointer<QNetworkReply> guard(reply.get());
    onCancel = QObject::connect(token.get(), &CancelToken::cancelled, reply.get(), [guard] {
      if (guard) guard->abort();
    });
  }

  // Until the request has been sent, the connect time-out applies; after that only the
  // transfer time-out.
  bool connectTimedOut = false;
  bool tooLarge = false;
  QTimer connectTimer;
  connectTimer.setSingleShot(true);
  QObject::connect(&connectTimer, &QTimer::timeout, reply.get(),
                   [&connectTimedOut, r = reply.get()] {
                     connectTimedOut = true;
                     r->abort();
                   });
  QObject::connect(reply.get(), &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                   [&tooLarge, r = reply.get(), limit = request.maxResponseBytes](qint64 received,
                                                                                  qint64 total) {
                     if (received > limit || total > limit) {
                       tooLarge = true;
                       r->abort();
                     }
                   });
  // The body is taken in as it arrives, a bounded piece at a time with the event loop running
  // between pieces, and handed over whole at the end: reading it all at once copied a large
  // answer in one long step. Never more than the limit is held.
  QByteArray body;
  bool stepQueued = false;
  // Lives as long as this exchange: a step queued for the reply runs only while it does.
  const auto exchange = std::make_shared<int>(0);
  std::function<void()> takeStep = [&body, &tooLarge, &stepQueued, &takeStep, r = reply.get(),
                                    limit = request.maxResponseBytes,
                                    alive = std::weak_ptr<int>(exchange)] {
    stepQueued = false;
    const qint64 available = r->isOpen() ? r->bytesAvailable() : 0;
    if (tooLarge || available <= 0) return;
    if (body.size() + available > limit) {
      tooLarge = true;
      r->abort();
      return;
    }
    if (body.isEmpty()) {
      // Room for the whole answer when its length is known and allowed.
      const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
      if (length > available && length <= limit) body.reserve(length);
    }
    const qint64 step = std::min(available, kBodyStepBytes);
    const qsizetype at = body.size();
    body.resize(at + step);
    body.resize(at + std::max<qint64>(r->read(body.data() + at, step), 0));
    if (r->bytesAvailable() > 0) {
      stepQueued = true;
      QMetaObject::invokeMethod(
          r,
          [&takeStep, alive] {
            if (alive.lock()) takeStep();
          },
          Qt::QueuedConnection);
    }
  };
  QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                   [&takeStep, &stepQueued, alive = std::weak_ptr<int>(exchange)] {
                     if (alive.lock() && !stepQueued) takeStep();
                   });
  if (request.connectTimeout.count() > 0)
    connectTimer.start(static_cast<int>(request.connectTimeout.count()));
  // The whole exchange, however steadily its bytes come (the transfer time-out above only
  // bounds the wait for the next ones).
  bool deadlinePassed = false;
  QTimer deadlineTimer;
  deadlineTimer.setSingleShot(true);
  QObject::connect(&deadlineTimer, &QTimer::timeout, reply.get(),
                   [&deadlinePassed, r = reply.get()] {
                     deadlinePassed = true;
                     r->abort();
                   });
  const std::chrono::milliseconds deadline =
      request.deadline.count() > 0 ? request.deadline : answerDeadline(request.maxResponseBytes);
  deadlineTimer.start(deadline);

  ExchangeEnd end(reply.get());
  // Coroutine rule: see the README, "Developers".
  auto ended = qCoro(&end, &ExchangeEnd::ended);
  if (!reply->isFinished()) co_await ended;
  connectTimer.stop();
  deadlineTimer.stop();
  if (onCancel) QObject::disconnect(onCancel);
  if (!reply) {
    cancelled(out, QStringLiteral("transport closed"));
    co_return out;
  }

  out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // What is left of the body, a piece at a time as well.
  while (reply && reply->isOpen() && !tooLarge && reply->bytesAvailable() > 0) {
    takeStep();
    // Coroutine rule: see the README, "Developers".
    QCoro::Task<> pause = eventLoopSleep(std::chrono::milliseconds(0));
    co_await std::move(pause);
  }
  if (!reply) {
    cancelled(out, QStringLiteral("transport closed"));
    co_return out;
  }
  // An aborted exchange (closed) keeps nothing of what came.
  if (reply->isOpen() && !tooLarge) out.body = std::move(body);
  out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  const auto error = reply->error();
  if (tooLarge) {
    out.status = 0;
    out.body.clear();
    out.tooLarge = true;
    out.errorText = QStringLiteral("answer larger than the limit");
  } else if (error == QNetworkReply::OperationCanceledError) {
    if (token && token->isCancelled()) {
      cancelled(out, token->reason());
    } else {
      out.timedOut = true;
      out.errorText = connectTimedOut ? QStringLiteral("connection timed out")
                      : deadlinePassed
                          ? QStringLiteral("answer not complete within %1 ms").arg(deadline.count())
                          : QStringLiteral("request timed out");
    }
    out.status = 0;
  } else if (error != QNetworkReply::NoError &&
             (out.status == 0 || (out.status >= 200 && out.status < 300))) {
    // No answer, or a 2xx answer cut short: either way no usable answer.
    out.status = 0;
    out.errorText = reply->errorString();
  } else if (!out.isSuccess()) {
    out.errorText = QStringLiteral("HTTP status %1").arg(out.status);
  }
  co_return out;
}

}  // namespace app

#include "http_transport.moc"
