#include "app/view/start/crash_reporting.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QRegularExpression>
#include <QUuid>
#include <nlohmann/json.hpp>

#include "app/core/context.h"
#include "app/data/network/api_session.h"

namespace app {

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
  if (url.port() != -1) envelope.setPort(url.port());
  envelope.setPath(QStringLiteral("/api") + url.path() + QStringLiteral("/envelope/"));
  return CrashDsn{url.userName(), envelope, dsn};
}

void CrashReporting::init(double tracesSampleRate) {
  tracesSampleRate_ = tracesSampleRate;
  initialized_ = true;
}

void CrashReporting::setUser(const std::optional<std::string>& id,
                             const std::optional<std::string>& username) {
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
  const std::string body = event.dump(-1, ' ', false, Json::error_handler_t::replace);
  Json item = {{"type", "event"}, {"length", body.size()}};
  std::string out = header.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n" +
                    item.dump() + "\n" + body + "\n";
  return QByteArray::fromStdString(out);
}

void CrashReporting::captureFatal(const std::string& message) {
  if (!initialized_ || !dsn_) return;
  const QString id = QUuid::createUuid().toString(QUuid::Id128);
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  QNetworkRequest request(dsn_->envelopeUrl);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QStringLiteral("application/x-sentry-envelope"));
  request.setRawHeader("X-Sentry-Auth",
                       QStringLiteral("Sentry sentry_version=7, sentry_key=%1, sentry_client=%2")
                           .arg(dsn_->publicKey, QStringLiteral("orvanta/") +
                                                     QString::fromStdString(release_))
                           .toUtf8());
  request.setTransferTimeout(10000);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.addCaCertificates(context_.get<TrustedAuthorities>().trust.extraAuthorities);
  request.setSslConfiguration(tls);
  auto* manager = new QNetworkAccessManager();
  manager->setCookieJar(nullptr);
  manager->setProxy(QNetworkProxy::NoProxy);
  QNetworkReply* reply = manager->post(request, envelopeFor(message, id, now));
  QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager] {
    reply->deleteLater();
    manager->deleteLater();
  });
}

void CrashReporterUserOf::setUser(const std::optional<std::string>& id,
                                  const std::optional<std::string>& username) {
  context_.get<CrashReporting>().setUser(id, username);
}

void CrashReporterUserOf::clearUser() { context_.get<CrashReporting>().clearUser(); }

}  // namespace app
