// Renders the special views and the open popup menu in the six languages to PNG files in the
// folder named by ORVANTA_SCREENSHOT_DIR, for a reviewer to look at. Nothing without it.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/core/config/storage_paths.h"
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/fast_connect/bolt_button.h"
#include "app/view/screens/fast_connect/connecting_button.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_text_field.h"
#include "app/view/widgets/cached_network_svg_image.h"
#include "app/view/widgets/custom_emoji_text.h"
#include "app/view/widgets/custom_popup_menu.h"
#include "app/view/widgets/network_image_cache.h"
#include "app/view/widgets/refresh_rotatable_icon.h"
#include "app/view/widgets/show_image_by_type.h"
#include "tests/fixtures/test_backend/demo_dashboard.h"
#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/test_paths.h"

namespace {

using namespace app;

// Three equal bands: 20 units of height divided by 3 give the 6.67 steps. Only a viewBox is given,
// so the natural size has to come from it.
const QByteArray kFlag =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 20">)"
    R"(<rect width="30" height="20" fill="#239f40"/><rect y="6.67" width="30" height="6.67" )"
    R"(fill="#fff"/><rect y="13.33" width="30" height="6.67" fill="#da0000"/></svg>)";

// Fills the navigator's place in the context with one that ignores every request, since these
// views are only looked at and no screen exists to go to.
class NoNavigation : public Navigator {
 public:
  void toNamed(const std::string&, std::any) override {}
  void offAllNamed(const std::string&) override {}
  void back() override {}
  std::string currentRoute() const override { return {}; }
};

// The page background of the application, so the views are seen as on a screen.
class Page : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The gradient is rebuilt from the current height on each paint, so it always spans the whole
  // widget.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor::fromRgba(0xFF23225E));
    g.setColorAt(0.5, QColor::fromRgba(0xFF3D2096));
    g.setColorAt(1, QColor::fromRgba(0xFF530D95));
    p.fillRect(rect(), g);
  }
};

QLabel* caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("color: #c0c0ff; font-size: 11px;"));
  return label;
}

// Shows the widget, waits until the window system has exposed it and handles pending events, so
// layout and first paints are done before the grab. If the window is never exposed, it warns and
// still saves what it has. Calling it for a window that is already shown is fine.
void save(QWidget& widget, const QString& folder, const QString& name) {
  widget.show();
  if (!QTest::qWaitForWindowExposed(&widget))
    qWarning("the window was not shown before its picture");
  QApplication::processEvents();
  const QString path = QDir(folder).filePath(name);
  widget.grab().save(path);
  qInfo("wrote %s", qPrintable(path));
}

// Makes all the pictures for one language. The context is shared between calls, so everything that
// depends on the language is set again at the start. The widgets live on the stack of this
// function and are gone when it returns.
void renderLanguage(Context& ctx, const std::string& language, const QString& folder,
                    const QString& origin) {
  const QString flagUrl = origin + QStringLiteral("/flags/ir.svg");
  ctx.get<SharedStore>().setLanguage(language);
  auto& translations = ctx.get<Translations>();
  translations.load(language, "en");
  // Comes after the language change, because the fonts are asked for by name further down and have
  // to match the new language.
  ctx.get<AppFonts>().toggleFonts();
  const bool rtl = translations.isRightToLeft();
  // This setting belongs to the whole application and stays after the call, so left-to-right has
  // to be set explicitly too: English would otherwise keep the direction of a Farsi run.
  QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  const QString suffix = QString::fromStdString(language);

  // The views, one under the other.
  Page page;
  page.setObjectName(QStringLiteral("SpecialViewsGallery"));
  page.resize(360, 690);
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(6);
  column->addWidget(caption(QStringLiteral("BoltButton enabled / disabled"), &page));
  column->addWidget(new BoltButton(
      ctx, [] {}, true, &page));
  column->addWidget(new BoltButton(
      ctx, [] {}, false, &page));
  column->addWidget(caption(QStringLiteral("ConnectingButton"), &page));
  column->addWidget(new ConnectingButton(ctx, &page));
  column->addWidget(
      caption(QStringLiteral("CustomEmojiText (chips without their pictures)"), &page));
  auto* emoji = new CustomEmojiText(ctx, &page);
  QFont emojiFont(QString::fromStdString(ctx.get<AppFonts>().appFont()));
  emojiFont.setPixelSize(14);
  emoji->setTextStyle(emojiFont, Qt::white);
  // The words starting with a colon are codes that the view turns into chips. The Farsi text mixes
  // them with right-to-left words, which shows their order in the line.
  emoji->setText(rtl ? QString::fromUtf8("آلمان :de ایرانسل :MTN :ic_flash سریع")
                     : QStringLiteral("Germany :de Irancell :MTN :ic_flash fast"));
  column->addWidget(emoji);
  column->addWidget(caption(QStringLiteral("AppTextField: typed, password, mixed"), &page));
  auto* typed = new AppTextField(ctx, &page);
  typed->setDecoration({QStringLiteral("user name"), 0x33FFFFFF, std::nullopt, 10});
  typed->setText(QStringLiteral("orvanta_user"));
  column->addWidget(typed);
  auto* password = new AppTextField(ctx, &page);
  password->setDecoration({QStringLiteral("password"), 0x33FFFFFF, std::nullopt, 10});
  password->setPassword(true);
  password->setText(QStringLiteral("secret12"));
  column->addWidget(password);
  auto* mixed = new AppTextField(ctx, &page);
  mixed->setDecoration({QStringLiteral("hint"), 0x33FFFFFF, std::nullopt, 10});
  // Farsi and Latin letters in one field, to show how text of both directions is laid out
  // together.
  mixed->setText(QString::fromUtf8("سلام abc"));
  column->addWidget(mixed);
  column->addWidget(caption(QStringLiteral("RefreshRotatableIcon: boxed, plain, still"), &page));
  auto* icons = new QHBoxLayout;
  RefreshRotatableIcon::Options boxed;
  boxed.isBoxed = true;
  boxed.color = Qt::white;
  icons->addWidget(new RefreshRotatableIcon(ctx, boxed, &page));
  RefreshRotatableIcon::Options plain;
  plain.color = Qt::white;
  icons->addWidget(new RefreshRotatableIcon(ctx, plain, &page));
  RefreshRotatableIcon::Options still;
  still.isClickable = false;
  still.color = QColor(0xFFFFC42D);
  icons->addWidget(new RefreshRotatableIcon(ctx, still, &page));
  icons->addStretch(1);
  column->addLayout(icons);
  column->addWidget(caption(
      QStringLiteral("ShowImageByType: SVG loaded, the demo's pictures, failed, loading, none"),
      &page));
  auto* images = new QHBoxLayout;
  // Only the views that are expected to get a picture. The failing and empty ones are left out, as
  // waiting for their picture would always run into the time limit.
  std::vector<ShowImageByType*> loaded;
  // The query makes the address end in something other than ".svg", so the view has to recognise
  // the type in spite of it.
  loaded.push_back(new ShowImageByType(ctx, flagUrl + QStringLiteral("?v=2"), &page));
  for (const auto& [path, bytes] : app::testing::demoPictures())
    loaded.push_back(new ShowImageByType(ctx, origin + path, &page));
  for (ShowImageByType* view : loaded) images->addWidget(view);
  // Nothing is expected to listen on port 1 of this machine, so the connection is refused and the
  // view shows its failed state.
  images->addWidget(
      new ShowImageByType(ctx, QStringLiteral("https://127.0.0.1:1/never.svg"), &page));
  // No address at all, which is the state of an item without a picture.
  images->addWidget(new ShowImageByType(ctx, std::nullopt, &page));
  images->addStretch(1);
  column->addLayout(images);
  column->addStretch(1);
  // Runs the event loop for up to 5 seconds, until each expected picture is there and the failing
  // address is no longer loading. Without the second condition the failed view could be caught
  // while it still looks like a loading one.
  const bool settled = QTest::qWaitFor(
      [&] {
        return std::all_of(loaded.begin(), loaded.end(),
                           [](ShowImageByType* v) { return v->svgView()->hasPicture(); }) &&
               !ctx.get<NetworkImageCache>().isLoading(
                   QStringLiteral("https://127.0.0.1:1/never.svg"));
      },
      5000);
  // A slow run is only reported. The picture is still taken, with whatever has arrived.
  if (!settled) qWarning("pictures were still loading after 5 s");
  for (ShowImageByType* view : loaded) view->rebuild();
  // Made just before the picture is taken: still on its way.
  images->insertWidget(
      images->count() - 2,
      new ShowImageByType(
          ctx, origin + QStringLiteral("/on-its-way-%1.svg").arg(QString::fromStdString(language)),
          &page));
  save(page, folder, QStringLiteral("special_views_%1.png").arg(suffix));

  // The popup menu, open over a window, for a child in the middle and one at the left edge.
  for (const auto& [name, childX] :
       {std::pair{QStringLiteral("centre"), 160}, std::pair{QStringLiteral("left_edge"), 16}}) {
    Page window;
    window.setObjectName(QStringLiteral("PopupMenuGallery"));
    window.resize(360, 690);
    auto* card = new QLabel(rtl ? QString::fromUtf8("طرح") : QStringLiteral("Plan"));
    card->setAlignment(Qt::AlignCenter);
    card->setFixedSize(60, 36);
    card->setStyleSheet(QStringLiteral("background: #7F27EC; color: white; border-radius: 8px;"));
    // Takes the card as the child to press and a function that builds the menu. The function
    // captures rtl by value, so it does not depend on this scope when it is called.
    auto* popup = new CustomPopupMenu(
        ctx, 0x99000000, card,
        [rtl] {
          auto* menu = new QLabel(rtl ? QString::fromUtf8("طرح فعلی: ۳۰ روز، ۵۰ گیگابایت")
                                      : QStringLiteral("Current plan: 30 days, 50 GB"));
          menu->setAlignment(Qt::AlignCenter);
          menu->setFixedSize(240, 90);
          menu->setStyleSheet(QStringLiteral(
              "background: rgba(0,0,0,153); color: white; border-radius: 10px; font-size: 14px;"));
          return menu;
        },
        ctx.get<ScreenUtil>().w(10), &window);
    // A menu 240 wide, centred on a child 60 wide, would span 70 to 310 for the child at 160,
    // which fits the window of 360. For the child at 16 it would start at -74, so this case shows
    // how the menu is kept in view.
    popup->setGeometry(childX, 560, 60, 36);
    window.show();
    // The window has to be on screen before the menu opens, as the menu is placed over it.
    if (!QTest::qWaitForWindowExposed(&window))
      qWarning("the window was not shown before its menu");
    popup->controller().showMenu();
    save(window, folder, QStringLiteral("popup_menu_%1_%2.png").arg(name, suffix));
    // Closes the menu while its window still exists; both the popup and the window go at the end
    // of this round.
    popup->controller().hideMenu();
  }
}

}  // namespace

// Builds one context with real storage, image cache and a loopback server, and renders the
// languages through it one after the other. Without the folder variable it ends with success
// before any of that is set up.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
  if (folder.isEmpty()) {
    qInfo("ORVANTA_SCREENSHOT_DIR is not set; nothing to render");
    return 0;
  }
  QDir().mkpath(folder);
  // Done before the first widget is made, so that every text is laid out with the substituted
  // fonts.
  installFontSubstitutions();

  // Holds the settings and the image files. It is declared before the context and so is removed
  // after it, when nothing uses the files any more.
  QTemporaryDir dir;
  StoragePaths paths;
  paths.boxFolder = dir.path() + "/Documents";
  paths.preferencesFile = dir.path() + "/Roaming/preferences.json";
  // Also inside the new, empty folder, so no older settings are found and each run starts the same
  // way.
  paths.olderSettingsFile = dir.path() + "/Roaming/older/preferences.json";
  Context ctx;
  ctx.get<LocalStorageProvider>().init(paths);
  // Real time, since the loading of pictures and the animations run through the actual event loop.
  ctx.put<Scheduler>(std::make_unique<QtScheduler>());
  ctx.put<Navigator>(std::make_unique<NoNavigation>());
  ctx.get<Translations>().setAssetsFolder(test_support::sourcePath("app"));

  // The flag comes from a loopback server, through the real cache and its file cache.
  app::testing::TestBackend backend;
  backend.start();
  app::testing::CannedAnswer svg = app::testing::CannedAnswer::json(200, kFlag);
  // The helper builds a JSON answer, so the type has to be changed to that of an SVG before the
  // answer is handed over.
  svg.contentType = "image/svg+xml";
  backend.answer("/flags/ir.svg", svg);
  // The server's certificate comes from its own authority. The context has to know that authority
  // before the first request, or the connections would be refused and no picture would load.
  ctx.put(std::make_unique<TrustedAuthorities>(
      TrustedAuthorities{TlsTrust{{backend.authority().caCertificate()}}}));
  // Files are kept in the temporary folder for up to an hour, with their age measured by the
  // context's clock, so nothing is left from an earlier run.
  ctx.get<NetworkImageCache>().setFileCache(std::make_unique<ImageFileCache>(
      dir.path() + "/images", std::chrono::hours(1), NetworkImageCache::fileClock(ctx)));
  // Each picture is served under its own key as the path, which is the same path the views add to
  // the server's origin.
  for (const auto& [path, bytes] : app::testing::demoPictures()) {
    app::testing::CannedAnswer picture = app::testing::CannedAnswer::json(200, bytes);
    picture.contentType = "image/svg+xml";
    backend.answer(path, picture);
  }

  // The languages share the context and its image cache, so pictures fetched for the first one may
  // already be at hand for the others.
  for (const char* language : {"en", "fa", "ar", "tr", "zh", "es"})
    renderLanguage(ctx, language, folder, backend.origin());
  return 0;
}
