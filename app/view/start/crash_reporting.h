#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>

#include "app/data/models/model_env.h"

namespace app {

class Context;

// A crash-report address: "https://<public key>@<host>/<project>".
struct CrashDsn {
  QString publicKey;  // 32 lower-case hexadecimal digits
  QUrl envelopeUrl;   // https://<host>/api/<project>/envelope/
  QString text;

  // None when the text is not such an address.
  static std::optional<CrashDsn> parse(const QString& dsn);
};

// Crash reporting: fatal errors of the application are sent, as one event each, to the
// configured address in the service's envelope format, tagged with the signed-in user. Lives
// in the Context; without an address it reports nothing. The native crash capture of the
// service's client library is not part of this build.
class CrashReporting {
 public:
  explicit CrashReporting(Context& context) : context_(context) {}

  void setDsn(std::optional<CrashDsn> dsn) { dsn_ = std::move(dsn); }
  void setRelease(std::string release) { release_ = std::move(release); }
  void init(double tracesSampleRate);
  bool initialized() const { return initialized_; }

  void setUser(const std::optional<std::string>& id, const std::optional<std::string>& username);
  void clearUser();

  // Sends one fatal event; does nothing before init or without an address.
  void captureFatal(const std::string& message);

  // The envelope of one event (three lines: envelope header, item header, event).
  QByteArray envelopeFor(const std::string& message, const QString& eventId,
                         const QString& timestamp) const;

 private:
  Context& context_;
  std::optional<CrashDsn> dsn_;
  std::string release_;
  double tracesSampleRate_ = 0;
  bool initialized_ = false;
  std::optional<std::string> userId_;
  std::optional<std::string> username_;
};

// The model layer's view of the reporter (the user that reports are tagged with).
class CrashReporterUserOf final : public CrashReporterUser {
 public:
  explicit CrashReporterUserOf(Context& context) : context_(context) {}
  void setUser(const std::optional<std::string>& id,
               const std::optional<std::string>& username) override;
  void clearUser() override;

 private:
  Context& context_;
};

}  // namespace app
