#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/time/scheduler.h"
#include "app/data/network/http_types.h"
#include "app/view/widgets/image_file_cache.h"

namespace app {

class Context;
class HttpTransport;

// The two kinds of network picture: an SVG is keyed by its URL without the query and may be
// at most 1 MiB; a raster picture is keyed by its whole URL.
enum class NetworkImageKind { svg, raster };

// The application's cache of network pictures, the process-wide memory map of bytes in front
// of the file cache. A load of a key already loading joins it, a key whose load failed is not
// fetched again for 30 s, and only http and https addresses are fetched. Lives in the Context;
// every call is made on the thread that owns it (the UI thread).
class NetworkImageCache : public QObject {
  Q_OBJECT
 public:
  using Fetch = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;
  using Done = std::function<void(bool loaded)>;

  static constexpr qint64 kMaxSvgBytes = 1024 * 1024;
  static constexpr qint64 kMaxRasterBytes = 8 * 1024 * 1024;
  static constexpr std::chrono::seconds kFailureBackOff{30};
  static constexpr std::chrono::seconds kFetchTimeout{20};
  static constexpr std::chrono::hours kFileMaxAge{24 * 7};

  explicit NetworkImageCache(Context& context);
  ~NetworkImageCache() override;

  // The fetch of one address (tests and other transports); by default an HTTPS GET through
  // the application's transport and trusted authorities.
  void setFetch(Fetch fetch) { fetch_ = std::move(fetch); }
  void setFileCache(std::unique_ptr<ImageFileCache> files) { files_ = std::move(files); }
  // The file cache's clock: the context's scheduler.
  static ImageFileCache::Now fileClock(Context& context);
  ImageFileCache& fileCache() { return *files_; }

  // The URL up to its first "?" (the whole URL when it has none).
  static QString svgKeyFor(const QString& url);
  static QString keyFor(const QString& url, NetworkImageKind kind);
  static bool isFetchable(const QString& key);

  // The bytes held for the key, or null.
  const QByteArray* bytes(const QString& key) const;
  bool holds(const QString& key) const { return bytes(key) != nullptr; }
  bool isLoading(const QString& key) const { return waiting_.contains(key); }
  bool isBackingOff(const QString& key) const { return backOff_.contains(key); }

  // Brings the picture's bytes into memory: from memory, else the file cache, else a download
  // (which also fills the file cache). `done` runs when that ends, at once when they are held
  // or the key may not be fetched now.
  void preCache(const QString& url, NetworkImageKind kind = NetworkImageKind::svg, Done done = {});

 signals:
  void loaded(const QString& key);
  void failed(const QString& key);

 private:
  QCoro::Task<> download(QString key, NetworkImageKind kind);
  void finish(const QString& key, bool ok);
  std::shared_ptr<HttpTransport> transport();

  Context& context_;
  Fetch fetch_;
  std::unique_ptr<ImageFileCache> files_;
  std::shared_ptr<HttpTransport> transport_;
  QHash<QString, QByteArray> bytes_;
  QHash<QString, std::vector<Done>> waiting_;
  QHash<QString, ScheduledCall> backOff_;
};

// Points the image pre-cache that reads of the dashboard ask for (ImagePreCache) at the cache.
// Whatever thread asks, the load runs on the cache's thread.
void installImagePreCacheHook(Context& context);

}  // namespace app
