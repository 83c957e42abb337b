// The screens as widgets: what each shows in which state, where its cards and buttons lead, and
// a picture of each state when ORVANTA_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>

#include "app/data/models/dashboard_values.h"
#include "app/view/screens/sign_in/change_password_screen.h"
#include "app/view/screens/sign_in/qrcode_screen.h"
#include "app/view/screens/sign_in/scanner_screen.h"
#include "app/view/screens/sign_in/sign_in_screen.h"
#include "app/view/screens/splash/ball_clip_rotate_multiple.h"
#include "app/view/screens/splash/splash_screen.h"
#include "app/view/theme/app_appearance.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_text_field.h"
#include "tests/app/view/screens/splash/entry_fixture.h"
#include "tests/support/controllers_access.h"

namespace app::test {
namespace {

using namespace std::chrono_literals;

// Counts the paints of a widget that cover all of it (a button's own repaint covers only the
// button).
class WholePaints : public QObject {
 public:
  // The filter sees the widget's events before the widget does. Qt removes it when this object is
  // destroyed.
  explicit WholePaints(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  // Takes the painted region away from the widget's rectangle; if nothing is left, the paint
  // covered all of it. On a page of 400 by 760, the repaint of a button leaves most of the page
  // over and is not counted.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint &&
        QRegion(widget_->rect()).subtracted(static_cast<QPaintEvent*>(event)->region()).isEmpty())
      ++count;
    // False passes the event on, so the widget still paints itself.
    return false;
  }
  int count = 0;

 private:
  QWidget* widget_;
};

// Opens screens one by one in a chosen language. No router runs here: a tap only records a route,
// and the test opens the matching screen itself.
class EntryScreens : public EntryFixture {
 protected:
  // The units come from the same 400 by 760 that open() gives each screen, and are set before the
  // first one is built.
  EntryScreens() { ctx().get<ScreenUtil>().setWindowSize(QSizeF(400, 760)); }

  // Changes the stored language, the texts, the fonts and the suffix of the picture names
  // together. Call it before open(), so that the screen is built with all of them.
  void useLanguage(const std::string& code) {
    store().setLanguage(code);
    ctx().get<Translations>().load(code, "en");
    ctx().get<AppFonts>().toggleFonts();
    language = code;
  }
  template <class Screen>
  std::unique_ptr<Screen> open() {
    auto screen = std::make_unique<Screen>(ctx());
    // What the root view gives every screen: the theme and the direction of the language.
    applyAppearance(ctx(), *screen);
    screen->resize(400, 760);
    screen->show();
    drain();
    return screen;
  }
  // Writes the widget's picture when pictures are asked for.
  void shoot(QWidget& widget, const QString& name) {
    // Without the variable no picture is taken, and the tests check only behaviour.
    const QString dir = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    drain();
    // The name ends in the language, as in splash_plain_fa.png, so the languages do not overwrite
    // each other. A picture that cannot be saved fails the test.
    EXPECT_TRUE(widget.grab().save(
        QDir(dir).filePath(name + "_" + QString::fromStdString(language) + ".png")));
  }
  static void tap(QWidget* widget) {
    // A child that was not found arrives here as null and is reported as a failure instead of
    // being clicked.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  // Finds a descendant by object name and type, and gives null when either does not match.
  template <class W = QWidget>
  static W* child(QWidget& root, const char* name) {
    return root.findChild<W*>(QString::fromLatin1(name));
  }

  std::string language = "en";
};

// Opens the splash twice per language, first with nothing stored and then with a name and a
// description.
TEST_F(EntryScreens, SplashShowsWhatIsStored) {
  for (const char* code : {"en", "fa", "ar", "tr", "zh", "es"}) {
    SCOPED_TRACE(code);
    useLanguage(code);
    // Emptied in each round, because the round before has stored a name and a description.
    store().setAppName("");
    store().setAppDescription("");
    auto plain = open<SplashScreen>();
    EXPECT_FALSE(child(*plain, "splashAppName")->isVisible());
    EXPECT_FALSE(child(*plain, "splashDescription")->isVisible());
    EXPECT_FALSE(child(*plain, "splashEnterCard")->isVisible());
    EXPECT_TRUE(child(*plain, "splashLoadingIndicator")->isVisible());
    EXPECT_FALSE(child(*plain, "clearCacheButton")->isVisible());
    // Sets the animation to a fixed phase, so the picture does not depend on when it is taken.
    child<BallClipRotateMultiple>(*plain, "splashLoadingIndicator")->setPhase(0.2);
    shoot(*plain, "splash_plain");
    // Closed before the second splash opens, so that its waiting timers cannot add a route to the
    // record.
    plain.reset();

    store().setAppName("Orvanta");
    ctx().get<DashboardValues>().currentAppName = "Orvanta";
    store().setAppDescription(language == "fa" ? "اتصال سریع و امن به اینترنت آزاد"
                                               : "Fast and private access to the open internet");
    auto described = open<SplashScreen>();
    EXPECT_TRUE(child(*described, "splashAppName")->isVisible());
    EXPECT_TRUE(child(*described, "splashDescription")->isVisible());
    EXPECT_TRUE(child(*described, "splashEnterCard")->isVisible());
    shoot(*described, "splash_description");

    // The enter card decides at once.
    tap(child(*described, "splashEnterCard"));
    EXPECT_TRUE(described->state().enteredByButton());
    // The tap only queues the decision; moving the virtual time by nothing lets it run.
    time->advance(0ms);
    EXPECT_EQ(navigation().back(), "offAllNamed:/SIGN_IN_ROUTE");

    // The button to clear the cache is due 13 seconds after opening, and appears although the
    // splash has already decided.
    time->advance(13s);
    auto* clear = child(*described, "clearCacheButton");
    EXPECT_TRUE(clear->isVisible());
    shoot(*described, "splash_clear_cache");
    // Screen and events both go, so the next language starts with no timers and an empty record.
    described.reset();
    ui.events.clear();
  }
}

TEST_F(EntryScreens, SignInOpensTheQrPageAndItsScannerAndComesBack) {
  for (const char* code : {"fa", "en", "ar", "tr", "zh", "es"}) {
    SCOPED_TRACE(code);
    useLanguage(code);
    // Sets the starting route by hand, since opening a screen in this test does not record one.
    ui.routes = {"/SIGN_IN_ROUTE"};
    auto signIn = open<SignInScreen>();
    EXPECT_EQ(signIn->username()->objectName(), "signInUsername");
    if (language == "fa") shoot(*signIn, "sign_in_empty");
    QTest::keyClicks(signIn->username(), "demo");
    QTest::keyClicks(signIn->password(), "demo");
    // The masked text shows one sign for each of the four letters typed.
    EXPECT_EQ(signIn->password()->displayText(), "****");
    if (language == "en") shoot(*signIn, "sign_in_filled");

    tap(signIn->qrCard());
    EXPECT_EQ(ui.routes, (std::vector<std::string>{"/SIGN_IN_ROUTE", "/SIGN_IN_ROUTE_QR"}));
    auto qr = open<QrcodeScreen>();
    EXPECT_FALSE(child<QLabel>(*qr, "qrPicture")->pixmap().isNull());
    shoot(*qr, "qr_page");
    tap(child(*qr, "qrPicture"));
    EXPECT_EQ(ui.routes.back(), "/SCANNER_SCREEN_ROUTE");

    auto scanner = open<ScannerScreen>();
    EXPECT_TRUE(child(*scanner, "scannerCameraArea")->isVisible());
    // Watches only from here on, after open() has let the first paints pass, so the count belongs
    // to the flashlight alone.
    WholePaints paints(scanner.get());
    tap(child(*scanner, "scannerFlashButton"));
    drain();
    EXPECT_EQ(paints.count, 1) << "the flashlight repaints the whole page";
    EXPECT_EQ(ui.routes.back(), "/SCANNER_SCREEN_ROUTE") << "the flashlight only redraws";
    shoot(*scanner, "scanner_page");
    tap(child(*scanner, "scannerCloseButton"));
    // Closing takes the scanner off the route list and leaves the QR page on top.
    EXPECT_EQ(ui.routes.back(), "/SIGN_IN_ROUTE_QR");
    // Escape closes it too, from the page or from a button holding the focus.
    for (const char* from : {"", "scannerFlashButton"}) {
      SCOPED_TRACE(from);
      tap(child(*qr, "qrPicture"));
      ASSERT_EQ(ui.routes.back(), "/SCANNER_SCREEN_ROUTE");
      auto again = open<ScannerScreen>();
      QTest::keyClick(*from ? child(*again, from) : again.get(), Qt::Key_Escape);
      EXPECT_EQ(ui.routes.back(), "/SIGN_IN_ROUTE_QR");
    }

    // The password card goes back to the sign-in route already in the list and adds no second one.
    tap(child(*qr, "qrPasswordCard"));
    EXPECT_EQ(ui.routes, std::vector<std::string>{"/SIGN_IN_ROUTE"});
    // Back on the sign-in screen, the texts are still there.
    EXPECT_EQ(signIn->username()->text(), "demo");
    EXPECT_EQ(session().usernameInput(), "demo");
    // The session outlives the screens, so its inputs are emptied for the next language.
    arrange(ctx()).usernameInput().clear();
    arrange(ctx()).passwordInput().clear();
  }
}

// Checks that the page has its back button in each language; the rest is the pictures.
TEST_F(EntryScreens, ChangePasswordPictures) {
  for (const char* code : {"en", "fa", "ar", "tr", "zh", "es"}) {
    useLanguage(code);
    auto screen = open<ChangePasswordScreen>();
    EXPECT_NE(child(*screen, "appScaffoldBack"), nullptr);
    shoot(*screen, "change_password");
  }
}

}  // namespace
}  // namespace app::test
