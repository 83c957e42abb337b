/*
 * Answers each request from the first source that can: memory, a load already under way, the file
 * cache, then a download. The map of waiting callbacks doubles as the record of loads in flight,
 * and a failed key stays in the back-off map until a scheduled call removes it. Downloads are
 * detached coroutines that end in one finishing step, which signals the result and then runs the
 * callbacks.
 */
#include "app/view/widgets/network_image_cache.h"

#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/data/network/api_session.h"
#include "app/data/network/http_transport.h"
#include "app/data/storage/read_effects.h"

namespace app {

NetworkImageCache::NetworkImageCache(Context& context)
    : context_(context),
      files_(std::make_unique<ImageFileCache>(ImageFileCache::defaultFolder(), kFileMaxAge,
                                              fileClock(context))) {}

ImageFileCache::Now NetworkImageCache::fileClock(Context& context) {
  // The clock keeps a reference, so the context has to outlive every copy of it.
  return [&context] { return context.get<Scheduler>().now(); };
}

NetworkImageCache::~NetworkImageCache() {
  for (const ScheduledCall& call : backOff_) call.cancel();
  // Downloads still in flight hold the transport; closing it ends them and its network thread.
  if (transport_) transport_->close();
}

QString NetworkImageCache::svgKeyFor(const QString& url) {
  // For example, "icon.svg?v=2" gives "icon.svg", so addresses that differ only in their query
  // share one entry.
  const qsizetype q = url.indexOf(QLatin1Char('?'));
  return q < 0 ? url : url.left(q);
}

QString NetworkImageCache::keyFor(const QString& url, NetworkImageKind kind) {
  return kind == NetworkImageKind::svg ? svgKeyFor(url) : url;
}

bool NetworkImageCache::isFetchable(const QString& key) {
  const QUrl url(key, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

// The pointer leads into the map itself; do not keep it across a later insertion.
const QByteArray* NetworkImageCache::bytes(const QString& key) const {
  auto it = bytes_.constFind(key);
  return it == bytes_.constEnd() ? nullptr : &it.value();
}

std::shared_ptr<HttpTransport> NetworkImageCache::transport() {
  if (!transport_)
    transport_ = std::make_shared<HttpTransport>(context_.get<TrustedAuthorities>().trust);
  return transport_;
}

void NetworkImageCache::preCache(const QString& url, NetworkImageKind kind, Done done) {
  const QString key = keyFor(url, kind);
  if (holds(key)) {
    if (done) done(true);
    return;
  }
  if (auto it = waiting_.find(key); it != waiting_.end()) {
    if (done) it->push_back(std::move(done));
    return;
  }
  // This comes before the file cache is read, so a key in back-off is refused without looking on
  // disk.
  if (!isFetchable(key) || isBackingOff(key)) {
    if (done) done(false);
    return;
  }
  const qint64 limit = kind == NetworkImageKind::svg ? kMaxSvgBytes : kMaxRasterBytes;
  if (auto stored = files_->read(key, limit); stored && !stored->isEmpty()) {
    bytes_.insert(key, *stored);
    emit loaded(key);
    if (done) done(true);
    return;
  }
  // The entry is made even without a callback, because its presence is what marks the key as
  // loading.
  auto& waiters = waiting_[key];
  if (done) waiters.push_back(std::move(done));
  startDetached(download(key, kind));
}

QCoro::Task<> NetworkImageCache::download(QString key, NetworkImageKind kind) {
  // The cache may be destroyed while the coroutine waits, so this pointer is checked before any
  // member is used again.
  QPointer<NetworkImageCache> self(this);
  HttpRequest request;
  // The key is what gets fetched, so an SVG is requested without its query.
  request.url = QUrl(key);
  request.timeout = kFetchTimeout;
  const qint64 limit = kind == NetworkImageKind::svg ? kMaxSvgBytes : kMaxRasterBytes;
  request.maxResponseBytes = limit;
  // Coroutine rule: see the README, "Developers".
  HttpResponse response;
  if (fetch_) {
    QCoro::Task<HttpResponse> fetching = fetch_(std::move(request));
    response = co_await std::move(fetching);
  } else {
    QCoro::Task<HttpResponse> fetching = sendHttp(transport(), std::move(request));
    response = co_await std::move(fetching);
  }
  if (!self) co_return;
  // The size is checked here as well, since a replaced fetch need not heed the request's limit. A
  // body of exactly the limit passes; an empty one fails.
  const bool ok = response.isSuccess() && !response.body.isEmpty() && response.body.size() <= limit;
  if (ok) {
    files_->write(key, response.body);
    bytes_.insert(key, response.body);
  }
  finish(key, ok);
}

void NetworkImageCache::finish(const QString& key, bool ok) {
  // Taking the list out first means a callback that asks for the key again does not join a
  // finished load.
  std::vector<Done> waiters = waiting_.take(key);
  if (!ok) {
    QPointer<NetworkImageCache> self(this);
    // The back-off is in place before the failure is announced, so a listener that retries at once
    // is refused.
    backOff_.insert(key, context_.get<Scheduler>().callAfter(
                             std::chrono::duration_cast<std::chrono::milliseconds>(kFailureBackOff),
                             [self, key] {
                               if (self) self->backOff_.remove(key);
                             }));
  }
  if (ok) {
    emit loaded(key);
  } else {
    emit failed(key);
  }
  for (auto& done : waiters) done(ok);
}

void installImagePreCacheHook(Context& context) {
  NetworkImageCache* cache = &context.get<NetworkImageCache>();
  context.get<ImagePreCache>().preCache = [cache](const std::string& url) {
    const QString address = QString::fromStdString(url);
    // On the cache's own thread this runs at once; from another thread it is queued, with the
    // address captured by value.
    QMetaObject::invokeMethod(
        cache, [cache, address] { cache->preCache(address); }, Qt::AutoConnection);
  };
}

}  // namespace app
