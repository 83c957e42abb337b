#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/storage/read_effects.h"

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
// in the Context and reports from the first step of the start-up: events captured while no
// address is known are held (a few at most) and sent once it is. The native crash capture of
// the service's client library is not part of this build.
class CrashReporting {
 public:
  explicit CrashReporting(Context& context) : context_(context) {}
  ~CrashReporting();
  CrashReporting(const CrashReporting&) = delete;
  CrashReporting& operator=(const CrashReporting&) = delete;

  // Sends the events held so far when `dsn` is an address.
  void setDsn(std::optional<CrashDsn> dsn);
  void setRelease(std::string release) { release_ = std::move(release); }
  // From then on an error that nothing catches is reported before the process ends (the
  // first reporter initialised in the process does this).
  void init(double tracesSampleRate);
  bool initialized() const { return initialized_; }

  void setUser(const std::optional<std::string>& id, const std::optional<std::string>& username);
  void clearUser();

  // Sends one fatal event, or holds it while no address is known.
  void captureFatal(const std::string& message);
  std::size_t heldEvents() const { return held_.size(); }
  // Returns, running the events meanwhile, once every event sent so far has been delivered or
  // has failed (each send gives up after 10 s): for a process that ends next.
  void waitUntilSent();
  // Sends one fatal event and waits until it has gone out.
  void captureFatalNow(const std::string& message);

  // The envelope of one event (three lines: envelope header, item header, event).
  QByteArray envelopeFor(const std::string& message, const QString& eventId,
                         const QString& timestamp) const;

 private:
  Context& context_;
  struct Event {
    std::string message;
    QString id;
    QString timestamp;
  };
  void send(const Event& event);
  // One send: its manager (and the manager's network thread) lives until the send is pruned or
  // the reporter goes, so nothing of it outlives the reporter or the application.
  struct Sending {
    std::unique_ptr<QNetworkAccessManager> manager;
    QPointer<QNetworkReply> reply;
  };

  std::optional<CrashDsn> dsn_;
  std::vector<Event> held_;
  std::vector<Sending> sending_;
  std::string release_;
  double tracesSampleRate_ = 0;
  bool initialized_ = false;
  std::optional<std::string> userId_;
  std::optional<std::string> username_;
};

// The settings layer's view of the reporter (the user that reports are tagged with).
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
