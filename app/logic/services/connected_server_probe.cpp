/*
 * Measures how long a small HTTP exchange takes through the connected tunnel. answered() reduces
 * one GET to yes or no, and probeConnectedDelay() runs its GETs strictly one after another, so
 * that no request disturbs the timing of the next.
 */
#include "app/logic/services/connected_server_probe.h"

#include <algorithm>
#include <optional>

#include "app/data/network/http_transport.h"

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr qint64 kMaxBodyBytes = 1024 * 1024;

QCoro::Task<bool> answered(std::shared_ptr<HttpTransport> transport, QUrl url) {
  HttpRequest request;
  request.url = std::move(url);
  request.connectTimeout = 5s;
  request.timeout = 5s;
  request.maxResponseBytes = kMaxBodyBytes;
  // Coroutine rule: see the README, "Developers".
  auto sending = sendHttp(std::move(transport), std::move(request));
  const HttpResponse response = co_await std::move(sending);
  co_return response.hasAnswer() && !response.cancelled && !response.timedOut &&
      response.status < 500;
}

}  // namespace

QCoro::Task<int> probeConnectedDelay(std::shared_ptr<HttpTransport> transport, QUrl url,
                                     std::function<bool()> stillConnected,
                                     std::function<qint64()> monotonicMs) {
  // The connection is asked about at the moment of failure, so a GET that failed because the
  // tunnel dropped gives -2 and not -1.
  auto failed = [&] { return stillConnected() ? -1 : -2; };
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<bool> first = answered(transport, url);
  if (!co_await std::move(first)) co_return failed();
  std::optional<qint64> best;
  for (int i = 0; i < 2; ++i) {
    if (i == 1 && !stillConnected()) break;
    const qint64 started = monotonicMs();
    QCoro::Task<bool> next = answered(transport, url);
    if (!co_await std::move(next)) co_return failed();
    const qint64 took = monotonicMs() - started;
    // Times of 80 and 60 ms give 60.
    best = best ? std::min(*best, took) : took;
  }
  // A time is thrown away if the connection ended during the last GET.
  if (!stillConnected()) co_return -2;
  // A time of 0 is raised to 1, and the upper bound keeps the cast to int in range.
  co_return static_cast<int>(std::clamp<qint64>(best.value_or(1), 1, 1'000'000));
}

}  // namespace app
