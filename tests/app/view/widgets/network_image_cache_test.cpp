#include "app/view/widgets/network_image_cache.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <thread>
#include <type_traits>

#include "app/data/network/api_session.h"
#include "app/data/network/http_transport.h"
#include "app/data/storage/read_effects.h"
#include "app/view/diagnostics/ui_dump.h"
#include "app/view/widgets/cached_network_image.h"
#include "app/view/widgets/cached_network_svg_image.h"
#include "app/view/widgets/show_image_by_type.h"
#include "tests/app/view/widgets/widgets_special_fixture.h"
#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/network_threads.h"

namespace app {
namespace {

using namespace std::chrono_literals;

const QByteArray kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30">)"
                        R"(<circle cx="15" cy="15" r="15" fill="#e53935"/></svg>)";

QByteArray svgOfSize(qint64 size) {
  QByteArray bytes = kSvg;
  bytes.insert(bytes.indexOf("<circle"), "<!--" + QByteArray(size - kSvg.size() - 7, 'x') + "-->");
  return bytes;
}

QByteArray pngBytes() {
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

testing::CannedAnswer svgAnswer(const QByteArray& body) {
  testing::CannedAnswer a = testing::CannedAnswer::json(200, body);
  a.contentType = "image/svg+xml";
  return a;
}

// The cache's own fetch through the real transport, recording each address it is asked for and
// the thread that asked.
struct RecordingFetch {
  std::vector<QUrl> urls;
  std::vector<QThread*> threads;
  std::shared_ptr<HttpTransport> transport;

  NetworkImageCache::Fetch fetch() {
    return [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
      urls.push_back(request.url);
      threads.push_back(QThread::currentThread());
      QCoro::Task<HttpResponse> sending = sendHttp(transport, std::move(request));
      co_return co_await std::move(sending);
    };
  }
};

class NetworkImageCacheTest : public test::WidgetsSpecialTest {
 protected:
  void SetUp() override {
    WidgetsSpecialTest::SetUp();
    ASSERT_NE(backend.start(), 0);
    TlsTrust trust{{backend.authority().caCertificate()}};
    ctx().put(std::make_unique<TrustedAuthorities>(TrustedAuthorities{trust}));
    recorder.transport = std::make_shared<HttpTransport>(trust);
    cache().setFileCache(
        std::make_unique<ImageFileCache>(files.path(), 24h, NetworkImageCache::fileClock(ctx())));
    cache().setFetch(recorder.fetch());
  }

  NetworkImageCache& cache() { return ctx().get<NetworkImageCache>(); }
  QString url(const QString& path) const { return backend.origin() + path; }
  static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

  testing::TestBackend backend;
  QTemporaryDir files;
  RecordingFetch recorder;
};

TEST_F(NetworkImageCacheTest, UrlsThatDifferAfterTheQueryShareOneEntryAndOneDownload) {
  backend.answer("/icons/de.svg", svgAnswer(kSvg));
  CachedNetworkSVGImage first(ctx(), url("/icons/de.svg?v=1"));
  CachedNetworkSVGImage second(ctx(), url("/icons/de.svg?v=2&size=30"));
  // Both views have started their loads: one download between them.
  EXPECT_EQ(recorder.urls.size(), 1u);
  ASSERT_TRUE(waitFor([&] { return first.hasPicture() && second.hasPicture(); }));
  const auto requests = backend.requestsTo("/icons/de.svg");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].query.isEmpty());  // the query part is never sent
  EXPECT_EQ(first.cacheKey(), url("/icons/de.svg"));
  const QByteArray* held = CachedNetworkSVGImage::fileBytes(ctx(), url("/icons/de.svg"));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(*held, kSvg);
  // A later view of the same key shows the picture at once, without a request.
  CachedNetworkSVGImage third(ctx(), url("/icons/de.svg?v=3"));
  EXPECT_TRUE(third.hasPicture());
  EXPECT_EQ(recorder.urls.size(), 1u);
}

TEST_F(NetworkImageCacheTest, AFailingKeyBacksOffWhileTheScreenRebuildsEvery100Ms) {
  backend.answerInTurn("/flaky.svg", {testing::CannedAnswer::json(500, "{}"), svgAnswer(kSvg)});
  CachedNetworkSVGImage view(ctx(), url("/flaky.svg"));
  ASSERT_TRUE(waitFor([&] { return cache().isBackingOff(view.cacheKey()); }));
  EXPECT_FALSE(view.hasPicture());

  // The controller announces every 100 ms, and the screen rebuilds the view each time.
  int rebuilds = 0;
  const ScheduledCall announcer = time->every(100ms, [&] {
    ++rebuilds;
    view.rebuild();
  });
  for (int i = 0; i < 290; ++i) {
    time->advance(100ms);
    drain();
  }
  EXPECT_GE(rebuilds, 290);
  EXPECT_EQ(backend.requestsTo("/flaky.svg").size(), 1u);
  EXPECT_FALSE(cache().isLoading(view.cacheKey()));

  // Once the 30 s are over, the next rebuild fetches again and this time gets the picture.
  time->advance(1s);
  ASSERT_TRUE(waitFor([&] { return view.hasPicture(); }));
  EXPECT_EQ(backend.requestsTo("/flaky.svg").size(), 2u);
  for (int i = 0; i < 20; ++i) time->advance(100ms);
  drain();
  EXPECT_EQ(backend.requestsTo("/flaky.svg").size(), 2u);
  announcer.cancel();
}

TEST_F(NetworkImageCacheTest, OnlyHttpAndHttpsAreFetched) {
  struct Case {
    QString url;
    bool fetched;
  };
  const QString port = QString::number(backend.port());
  const std::vector<Case> cases = {
      {"ftp://127.0.0.1:" + port + "/a.svg", false},
      {"file:///etc/hostname.svg", false},
      {"data:image/svg+xml,<svg/>.svg", false},
      {"javascript:alert(1)//.svg", false},
      {"/relative/path.svg", false},
      {"https:///no-host.svg", false},
      {"", false},
      {"http://127.0.0.1:" + port + "/plain.svg", true},
      {"HTTPS://127.0.0.1:" + port + "/upper.svg", true},
  };
  backend.answer("/upper.svg", svgAnswer(kSvg));
  for (const auto& c : cases) {
    const size_t before = recorder.urls.size();
    std::optional<bool> result;
    cache().preCache(c.url, NetworkImageKind::svg, [&](bool ok) { result = ok; });
    if (!c.fetched) {
      ASSERT_TRUE(result.has_value()) << c.url.toStdString();  // refused at once
      EXPECT_FALSE(*result) << c.url.toStdString();
    } else {
      ASSERT_TRUE(waitFor([&] { return result.has_value(); })) << c.url.toStdString();
    }
    EXPECT_EQ(recorder.urls.size() - before, c.fetched ? 1u : 0u) << c.url.toStdString();
  }
  EXPECT_NE(cache().bytes("HTTPS://127.0.0.1:" + port + "/upper.svg"), nullptr);
}

TEST_F(NetworkImageCacheTest, AnSvgOverOneMebibyteIsRefused) {
  backend.answer("/exact.svg", svgAnswer(svgOfSize(NetworkImageCache::kMaxSvgBytes)));
  backend.answer("/big.svg", svgAnswer(svgOfSize(NetworkImageCache::kMaxSvgBytes + 1)));
  std::optional<bool> exact, big;
  cache().preCache(url("/exact.svg"), NetworkImageKind::svg, [&](bool ok) { exact = ok; });
  cache().preCache(url("/big.svg"), NetworkImageKind::svg, [&](bool ok) { big = ok; });
  ASSERT_TRUE(waitFor([&] { return exact && big; }));
  EXPECT_TRUE(*exact);
  EXPECT_FALSE(*big);
  EXPECT_EQ(cache().bytes(url("/big.svg")), nullptr);
  EXPECT_FALSE(QFile::exists(cache().fileCache().filePathFor(url("/big.svg"))));
  EXPECT_TRUE(cache().isBackingOff(url("/big.svg")));

  // A file over the limit planted in the file cache is not taken either.
  const QString planted = url("/planted.svg");
  ASSERT_TRUE(cache().fileCache().write(planted, svgOfSize(NetworkImageCache::kMaxSvgBytes + 1)));
  backend.answer("/planted.svg", svgAnswer(kSvg));
  std::optional<bool> fromNet;
  cache().preCache(planted, NetworkImageKind::svg, [&](bool ok) { fromNet = ok; });
  ASSERT_TRUE(waitFor([&] { return fromNet.has_value(); }));
  ASSERT_NE(cache().bytes(planted), nullptr);
  EXPECT_EQ(*cache().bytes(planted), kSvg);
}

TEST_F(NetworkImageCacheTest, TheFileCacheServesAKeyUntilItsTimeRunsOut) {
  backend.answer("/kept.svg", svgAnswer(kSvg));
  std::optional<bool> first;
  cache().preCache(url("/kept.svg?x=1"), NetworkImageKind::svg, [&](bool ok) { first = ok; });
  ASSERT_TRUE(waitFor([&] { return first.has_value(); }));
  ASSERT_EQ(backend.requestsTo("/kept.svg").size(), 1u);

  // A new process on the same files: no download.
  {
    NetworkImageCache fresh(ctx());
    fresh.setFetch(recorder.fetch());
    fresh.setFileCache(
        std::make_unique<ImageFileCache>(files.path(), 24h, NetworkImageCache::fileClock(ctx())));
    std::optional<bool> ok;
    fresh.preCache(url("/kept.svg"), NetworkImageKind::svg, [&](bool r) { ok = r; });
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(*ok);
    EXPECT_EQ(backend.requestsTo("/kept.svg").size(), 1u);
  }
  // Two days later, with files valid for one, it downloads again.
  {
    NetworkImageCache later(ctx());
    later.setFetch(recorder.fetch());
    time->setNow(time->now().addDays(2));
    later.setFileCache(
        std::make_unique<ImageFileCache>(files.path(), 24h, NetworkImageCache::fileClock(ctx())));
    std::optional<bool> ok;
    later.preCache(url("/kept.svg"), NetworkImageKind::svg, [&](bool r) { ok = r; });
    ASSERT_TRUE(waitFor([&] { return ok.has_value(); }));
    EXPECT_EQ(backend.requestsTo("/kept.svg").size(), 2u);
  }
}

// A cache that goes (its Context at quit) with a download of its own transport in flight ends
// it: the transport's network thread does not run on into the process's exit.
TEST_F(NetworkImageCacheTest, ACacheThatGoesEndsItsDownloads) {
  backend.answer("/silent.svg", testing::CannedAnswer::never());
  const auto threadsBefore = test_support::networkAccessThreads();
  {
    NetworkImageCache own(ctx());  // its own transport: no fetch set
    own.setFileCache(
        std::make_unique<ImageFileCache>(files.path(), 24h, NetworkImageCache::fileClock(ctx())));
    own.preCache(url("/silent.svg"), NetworkImageKind::svg);
    ASSERT_TRUE(waitFor([&] { return backend.requestsTo("/silent.svg").size() == 1; }));
  }
  if (threadsBefore) {
    EXPECT_TRUE(test_support::networkAccessThreadsDropTo(*threadsBefore));
  }
}

TEST_F(NetworkImageCacheTest, ShowImageByTypeChoosesItsViewByTheUrl) {
  backend.answer("/flags/ir.svg", svgAnswer(kSvg));
  testing::CannedAnswer png = testing::CannedAnswer::json(200, pngBytes());
  png.contentType = "image/png";
  backend.answer("/flags/ir.png", png);

  ShowImageByType none(ctx(), std::nullopt);
  EXPECT_EQ(none.svgView(), nullptr);
  EXPECT_EQ(none.rasterView(), nullptr);
  EXPECT_EQ(none.sizeHint(), QSize(0, 0));

  ShowImageByType svg(ctx(), url("/flags/ir.svg?token=abc"));
  ASSERT_NE(svg.svgView(), nullptr);
  EXPECT_EQ(svg.rasterView(), nullptr);

  ShowImageByType raster(ctx(), url("/flags/ir.png?size=30"));
  ASSERT_NE(raster.rasterView(), nullptr);
  EXPECT_EQ(raster.svgView(), nullptr);

  ASSERT_TRUE(
      waitFor([&] { return svg.svgView()->hasPicture() && raster.rasterView()->hasPicture(); }));
  EXPECT_TRUE(backend.requestsTo("/flags/ir.svg")[0].query.isEmpty());
  // The raster picture is fetched as given.
  EXPECT_EQ(backend.requestsTo("/flags/ir.png")[0].query.toString(), "size=30");
  EXPECT_EQ(raster.rasterView()->size(), QSize(30, 30));
  EXPECT_EQ(svg.svgView()->size(), QSize(30, 30));
}

QImage grabbed(QWidget& view) {
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view.render(&image);
  return image;
}

// What the tests of both kinds of network picture need of each: the bytes of a picture, how
// they are served and a name of the kind's own.
template <class View>
struct PictureKind;
template <>
struct PictureKind<CachedNetworkSVGImage> {
  static QByteArray picture() { return kSvg; }
  static constexpr const char* kExtension = ".svg";
  static constexpr const char* kContentType = "image/svg+xml";
};
template <>
struct PictureKind<CachedNetworkImage> {
  static QByteArray picture() { return pngBytes(); }
  static constexpr const char* kExtension = ".png";
  static constexpr const char* kContentType = "image/png";
};

template <class View>
class NetworkPictureTest : public NetworkImageCacheTest {
 protected:
  using Kind = PictureKind<View>;
  using State = typename View::State;
  QString path(const char* name) const { return QString(name) + Kind::kExtension; }
  void serve(const char* name, const QByteArray& body, int status = 200) {
    testing::CannedAnswer a = testing::CannedAnswer::json(status, body);
    if (status == 200) a.contentType = Kind::kContentType;
    backend.answer(path(name), a);
  }
  QString urlOf(const char* name) const { return url(path(name)); }
};
using NetworkPictureViews = ::testing::Types<CachedNetworkSVGImage, CachedNetworkImage>;
TYPED_TEST_SUITE(NetworkPictureTest, NetworkPictureViews);

// A picture that truly fails (a download that fails, bytes that are no picture, a load the cache
// refuses) shows a still placeholder, never what one on its way shows (the SVG's progress
// circle, nothing for a raster picture).
TYPED_TEST(NetworkPictureTest, AFailedPictureShowsAPlaceholderUnlikeOneOnItsWay) {
  using State = typename TestFixture::State;
  const QByteArray picture = TestFixture::Kind::picture();
  this->serve("/loading", picture);
  this->serve("/gone", "{}", 404);
  this->serve("/html", "<html><body>not found</body></html>");
  this->serve("/cut", picture.left(picture.size() / 2));

  TypeParam loading(this->ctx(), this->urlOf("/loading"));
  ASSERT_EQ(loading.state(), State::loading);
  const QImage progress = grabbed(loading);
  ASSERT_TRUE(this->waitFor([&] { return loading.hasPicture(); }));
  EXPECT_EQ(loading.state(), State::shown);
  EXPECT_NE(grabbed(loading), progress);

  for (const char* name : {"/gone", "/html", "/cut"}) {
    SCOPED_TRACE(name);
    TypeParam view(this->ctx(), this->urlOf(name));
    ASSERT_TRUE(this->waitFor([&] { return view.state() == State::failed; }));
    const QImage placeholder = grabbed(view);
    EXPECT_NE(placeholder, progress);
    // A rebuild tries again without bringing back what a picture on its way shows.
    view.rebuild();
    EXPECT_EQ(view.state(), State::failed);
    EXPECT_EQ(grabbed(view), placeholder);
  }
  // A view of a key the cache is backing off from fails at once (an SVG's key leaves out the
  // query, a raster picture's is its whole address).
  const bool svg = std::is_same_v<TypeParam, CachedNetworkSVGImage>;
  TypeParam again(this->ctx(), this->urlOf("/gone") + (svg ? "?v=2" : ""));
  EXPECT_EQ(again.state(), State::failed);
}

// The view dump names each picture on its way and each that failed, so that a walk waits for the
// first and says so of the second; a picture shown has no such line.
TYPED_TEST(NetworkPictureTest, TheDumpNamesPicturesLoadingAndFailed) {
  using State = typename TestFixture::State;
  this->serve("/shown", TestFixture::Kind::picture());
  this->serve("/gone", "{}", 404);
  this->serve("/broken", "not a picture at all");
  const auto lines = [](const QString& name) {
    QStringList found;
    for (const QString& line : UiDump::snapshot().split(QLatin1Char('\n')))
      if (line.section(QLatin1Char('\t'), 0, 0) == name) found << line;
    return found.size();
  };
  TypeParam shown(this->ctx(), this->urlOf("/shown"));
  shown.setObjectName("flag");
  shown.show();
  EXPECT_EQ(lines("flag:loading"), 1);
  ASSERT_TRUE(this->waitFor([&] { return shown.hasPicture(); }));
  EXPECT_EQ(lines("flag:loading") + lines("flag:failed"), 0);

  for (const char* name : {"/gone", "/broken"}) {
    SCOPED_TRACE(name);
    TypeParam gone(this->ctx(), this->urlOf(name));
    gone.setObjectName("protocol");
    gone.show();
    ASSERT_TRUE(this->waitFor([&] { return gone.state() == State::failed; }));
    EXPECT_EQ(lines("protocol:failed"), 1);
    EXPECT_EQ(lines("protocol:loading"), 0);
  }
}

TEST_F(NetworkImageCacheTest, ThePreCacheHookLoadsOnTheUiThreadWhateverThreadCallsIt) {
  backend.answer("/protocols/xray.svg", svgAnswer(kSvg));
  installImagePreCacheHook(ctx());
  const auto& preCache = ctx().get<ImagePreCache>().preCache;
  const std::string address = url("/protocols/xray.svg?v=9").toStdString();
  std::thread reader([&] { preCache(address); });
  reader.join();
  ASSERT_TRUE(waitFor([&] { return cache().holds(url("/protocols/xray.svg")); }));
  ASSERT_EQ(recorder.threads.size(), 1u);
  EXPECT_EQ(recorder.threads[0], QApplication::instance()->thread());
}

}  // namespace
}  // namespace app
