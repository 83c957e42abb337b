/*
 * Finds the public address by asking several services at once and taking the first usable answer.
 * racePublicIp() starts one ask() per service, and all of them share one Race, which holds the
 * winner, the count of open requests and the cancel token. The last or the winning ask() calls
 * finish(), whose signal wakes racePublicIp().
 */
#include "app/logic/services/public_ip_lookup.h"

#include <qcoro/qcorosignal.h>

#include <QObject>

#include "app/data/network/cancel_token.h"
#include "app/data/network/http_transport.h"
#include "app/logic/tunnel_bridge/text_replace.h"

namespace app {

namespace {

using namespace std::chrono_literals;

// An address answer is a few dozen bytes; anything far larger is not one.
constexpr qint64 kMaxAnswerBytes = 16 * 1024;

// Held by shared_ptr in each ask() as well as in racePublicIp(), because a losing request may end
// after the caller already has its answer.
class Race : public QObject {
  Q_OBJECT
 public:
  std::shared_ptr<CancelToken> cancel = std::make_shared<CancelToken>();
  std::optional<std::string> winner;
  std::size_t pending = 0;
  bool done = false;

  // Announced from the event loop, never from inside a request's own coroutine.
  void finish() {
    if (done) return;
    // Set before the cancel, so that a request which ends because of it sees the race as decided
    // and leaves.
    done = true;
    cancel->cancel(QStringLiteral("public address found"));
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
  }

 signals:
  void finished();
};

QCoro::Task<> ask(std::shared_ptr<Race> race, std::shared_ptr<HttpTransport> transport, QUrl url) {
  HttpRequest request;
  request.url = std::move(url);
  request.connectTimeout = 4s;
  request.timeout = 4s;
  request.maxResponseBytes = kMaxAnswerBytes;
  request.cancelToken = race->cancel;
  // Coroutine rule: see the README, "Developers".
  auto sending = sendHttp(std::move(transport), std::move(request));
  const HttpResponse response = co_await std::move(sending);
  // Counted down before any return, so failed and cancelled requests count as ended too.
  --race->pending;
  if (race->done) co_return;
  if (response.isSuccess()) {
    std::string text = trimmed(response.body.toStdString());
    if (_looksLikeIp(text)) {
      race->winner = std::move(text);
      race->finish();
      co_return;
    }
  }
  // The last request to end without a winner closes the race; otherwise the caller would wait
  // forever.
  if (race->pending == 0) race->finish();
}

}  // namespace

// Tests the shape only, not whether the address is valid: "beef" fails for want of a separator,
// while "a.b" passes. The longest textual IPv6 form has 45 characters.
bool _looksLikeIp(std::string_view text) {
  if (text.empty() || text.size() > 45) return false;
  bool separator = false;
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (c == '.' || c == ':') {
      separator = true;
    } else if (!hex) {
      return false;
    }
  }
  return separator;
}

QCoro::Task<std::optional<std::string>> racePublicIp(std::shared_ptr<HttpTransport> transport,
                                                     std::vector<QUrl> services) {
  auto race = std::make_shared<Race>();
  // Set in full before the first request starts, so that one ending at once cannot bring the count
  // to zero early.
  race->pending = services.size();
  // With no services nothing would ever call finish().
  if (services.empty()) co_return std::nullopt;
  // Each request ends on its own; the race holds no task of theirs.
  for (QUrl& url : services) ask(race, transport, std::move(url));
  auto finished = qCoro(race.get(), &Race::finished);
  co_await std::move(finished);
  co_return race->winner;
}

}  // namespace app

#include "public_ip_lookup.moc"
