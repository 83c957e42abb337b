/*
 * Turns fatal messages into envelopes and posts them over HTTPS to the address that
 * CrashDsn::parse accepted. captureFatal stamps an event and either sends it or holds it until
 * setDsn supplies an address. Sends run on the Qt event loop, so a process about to end must call
 * waitUntilSent, which runs a nested loop. init also installs a terminate handler that takes the
 * same path for uncaught errors, through file-level pointers that the destructor resets.
 */
#include "app/view/start/crash_reporting.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QUuid>
#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <typeinfo>
#include <utility>

#include "app/core/context.h"
#include "app/data/network/api_session.h"

namespace app {

// Accepts only https, a key of 32 lower-case hexadecimal digits and a path of one number. The path
// keeps its leading slash, so "/42" becomes "/api/42/envelope/", while "/42/" or "/a/42" gives
// none.
std::optional<CrashDsn> CrashDsn::parse(const QString& dsn) {
  const QUrl url(dsn, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return std::nullopt;
  static const QRegularExpression key(QStringLiteral("^[0-9a-f]{32}$"));
  static const QRegularExpression project(QStringLiteral("^/[0-9]+$"));
  if (!key.match(url.userName()).hasMatch() || !project.match(url.path()).hasMatch())
    return std::nullopt;
  QUrl envelope;
  envelope.setScheme(QStringLiteral("https"));
  envelope.setHost(url.host());
  // QUrl gives -1 when the address names no port; an explicit one is carried over.
  if (url.port() != -1) envelope.setPort(url.port());
  envelope.setPath(QStringLiteral("/api") + url.path() + QStringLiteral("/envelope/"));
  return CrashDsn{url.userName(), envelope, dsn};
}

namespace {

// Events held while no address is known; a start that fails in a loop holds no more.
constexpr std::size_t kMaxHeldEvents = 8;

// The reporter that hears of an error nothing caught, and the handler it replaced.
CrashReporting* terminateReporter = nullptr;
std::terminate_handler previousTerminate = nullptr;

// Only the error's type is reported: its text might hold a request or a key.
[[noreturn]] void reportAndTerminate() {
  std::string what = "uncaught error";
  // The pointer is null when terminate was called without an exception in flight; the plain text
  // is then reported.
  if (const std::exception_ptr error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what += std::string(" (") + typeid(e).name() + ")";
    } catch (...) {
    }
  }
  // The pointer is cleared before reporting, so a second terminate during the report skips this
  // step instead of entering it again.
  if (CrashReporting* reporter = std::exchange(terminateReporter, nullptr)) {
    try {
      reporter->captureFatalNow(what);
    } catch (...) {
    }
  }
  if (previousTerminate) previousTerminate();
  std::abort();
}

}  // namespace

void CrashReporting::setDsn(std::optional<CrashDsn> dsn) {
  dsn_ = std::move(dsn);
  if (!dsn_) return;
  // Without an address the held events stay for a later call. With one, the list is emptied first
  // and each event goes out with the id and time of its capture.
  std::vector<Event> held;
  held.swap(held_);
  for (const Event& event : held) send(event);
}

CrashReporting::~CrashReporting() {
  // A send still under way is abandoned; its manager ends its network thread here, not after
  // the application has gone.
  sending_.clear();
  if (terminateReporter == this) {
    terminateReporter = nullptr;
    std::set_terminate(previousTerminate);
  }
}

void CrashReporting::init(double tracesSampleRate) {
  tracesSampleRate_ = tracesSampleRate;
  initialized_ = true;
  // Installing once keeps previousTerminate from ever pointing at reportAndTerminate itself, which
  // would then call itself without end.
  if (!terminateReporter) {
    terminateReporter = this;
    previousTerminate = std::set_terminate(reportAndTerminate);
  }
}

void CrashReporting::setUser(const std::optional<std::string>& id,
                             const std::optional<std::string>& username) {
  // Both values are replaced together, so an empty optional removes that tag. They are read when
  // an envelope is built: a held event carries the user known at sending, not at capture.
  userId_ = id;
  username_ = username;
}

void CrashReporting::clearUser() {
  userId_.reset();
  username_.reset();
}

QByteArray CrashReporting::envelopeFor(const std::string& message, const QString& eventId,
                                       const QString& timestamp) const {
  using Json = nlohmann::ordered_json;
  Json header = {{"event_id", eventId.toStdString()},
                 {"dsn", dsn_ ? dsn_->text.toStdString() : std::string()}};
  Json event = {{"event_id", eventId.toStdString()},
                {"timestamp", timestamp.toStdString()},
                {"platform", "native"},
                {"level", "fatal"},
                {"release", release_},
                {"message", {{"formatted", message}}}};
  if (userId_ || username_) {
    Json user = Json::object();
    if (userId_) user["id"] = *userId_;
    if (username_) user["username"] = *username_;
    event["user"] = user;
  }
  // The body is made before the item header, which states its length in bytes: an "é" counts as 2.
  // Invalid UTF-8 is replaced instead of throwing, and line breaks in the message are escaped, so
  // the event stays on one line.
  const std::string body = event.dump(-1, ' ', false, Json::error_handler_t::replace);
  Json item = {{"type", "event"}, {"length", body.size()}};
  std::string out = header.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n" +
                    item.dump() + "\n" + body + "\n";
  return QByteArray::fromStdString(out);
}

void CrashReporting::captureFatal(const std::string& message) {
  Event event{message, QUuid::createUuid().toString(QUuid::Id128),
              QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)};
  // With no address the first eight events are kept and a ninth is dropped.
  if (dsn_)
    send(event);
  else if (held_.size() < kMaxHeldEvents)
    held_.push_back(std::move(event));
}

// Needs dsn_ to be set; both callers check it first.
void CrashReporting::send(const Event& event) {
  QNetworkRequest request(dsn_->envelopeUrl);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QStringLiteral("application/x-sentry-envelope"));
  request.setRawHeader(
      "X-Sentry-Auth",
      QStringLiteral("Sentry sentry_version=7, sentry_key=%1, sentry_client=%2")
          .arg(dsn_->publicKey, QStringLiteral("orvanta/") + QString::fromStdString(release_))
          .toUtf8());
  // A stalled transfer is aborted after 10000 ms, which finishes its reply and lets waitUntilSent
  // return when the host stays silent.
  request.setTransferTimeout(10000);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.addCaCertificates(context_.get<TrustedAuthorities>().trust.extraAuthorities);
  request.setSslConfiguration(tls);
  // Finished sends are pruned here, not when they finish, so the last ones remain until the next
  // send or the destructor.
  std::erase_if(sending_, [](const Sending& s) { return !s.reply || s.reply->isFinished(); });
  auto manager = std::make_unique<QNetworkAccessManager>();
  // No cookies and no proxy: the report connects directly, whatever proxy the application uses.
  manager->setCookieJar(nullptr);
  manager->setProxy(QNetworkProxy::NoProxy);
  QNetworkReply* reply =
      manager->post(request, envelopeFor(event.message, event.id, event.timestamp));
  // The manager owns its reply, so erasing this entry ends both.
  sending_.push_back({std::move(manager), reply});
}

void CrashReporting::waitUntilSent() {
  auto sending = [this] {
    return std::any_of(sending_.begin(), sending_.end(),
                       [](const Sending& s) { return s.reply && !s.reply->isFinished(); });
  };
  // With nothing under way no finished signal would come, and the loop below would never quit.
  if (!sending()) return;
  QEventLoop loop;
  for (const Sending& s : sending_) {
    const QPointer<QNetworkReply>& reply = s.reply;
    if (reply && !reply->isFinished())
      QObject::connect(reply.data(), &QNetworkReply::finished, &loop, [&] {
        // Each reply checks the whole list: of two sends, the first to finish leaves the loop
        // running and the second ends it.
        if (!sending()) loop.quit();
      });
  }
  loop.exec();
}

void CrashReporting::captureFatalNow(const std::string& message) {
  // Without an address the event is only held, and the wait covers just the sends already under
  // way.
  captureFatal(message);
  waitUntilSent();
}

void CrashReporterUserOf::setUser(const std::optional<std::string>& id,
                                  const std::optional<std::string>& username) {
  // The reporter is looked up at each call, so it need not exist when this object is made.
  context_.get<CrashReporting>().setUser(id, username);
}

void CrashReporterUserOf::clearUser() { context_.get<CrashReporting>().clearUser(); }

}  // namespace app
