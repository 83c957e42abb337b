// Renders the UI kit's frame, small views, emergency button states, toasts, the loading
// overlay, dialogs and sheets in English and Farsi to PNG files in the folder named by
// ORVANTA_SCREENSHOT_DIR, so a reviewer can look at them.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

#include "app/core/config/storage_paths.h"
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/view/l10n/translations.h"
#include "app/view/navigation/stack_navigator.h"
#include "app/view/shell/shell_services.h"
#include "app/view/theme/app_appearance.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_arrow.h"
#include "app/view/widgets/app_bottom_sheets.h"
#include "app/view/widgets/app_button.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_dialogs.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/app_snack_bar.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/custom_elevated_button.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "app/view/widgets/linear_gradient_text.h"
#include "app/view/widgets/loading_overlay.h"
#include "app/view/widgets/modal_route.h"
#include "app/view/widgets/overlay_host.h"
#include "app/view/widgets/process_exit.h"
#include "tests/support/controllers_access.h"
#include "tests/support/test_paths.h"

namespace {

using namespace app;

// Runs a nested event loop for the given time, so timers, animations and repaints go on while the
// caller stands still. A plain sleep would freeze them.
void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// One complete small application in one language: storage, translations, window, navigator and
// overlays. The constructor builds it, run() brings it from state to state and takes a picture of
// each, and the destructor takes it apart in a fixed order.
class Gallery {
 public:
  // The order matters: storage is opened before the language is saved to it, the language is
  // loaded before widgets ask for texts, and the navigator and overlay host exist before the shell
  // is pointed at them.
  Gallery(const QString& folder, const std::string& language) : folder_(folder), lang_(language) {
    StoragePaths paths;
    // Storage lives in this object's temporary folder, so each language starts from empty settings
    // and the settings of the person running it are not touched.
    paths.boxFolder = dir_.path() + "/Documents";
    paths.preferencesFile = dir_.path() + "/Roaming/preferences.json";
    ctx_.get<LocalStorageProvider>().init(paths);
    ctx_.get<SharedStore>().setLanguage(language);
    // Time is real here, which is why run() has to wait for toasts and animations to pass.
    ctx_.put<Scheduler>(std::make_unique<QtScheduler>());
    // Replaces the real exit, so that a request to leave prints a line and the remaining pictures
    // are still made.
    ctx_.get<ProcessExit>().exit = [](int code) { std::printf("exit %d asked\n", code); };
    auto& translations = ctx_.get<Translations>();
    translations.setAssetsFolder(test_support::sourcePath("app"));
    translations.load(language, "en");
    // The same size as the window below, because scaled sizes are worked out from this value and
    // not from the widget.
    ctx_.get<ScreenUtil>().setWindowSize(QSizeF(360, 690));
    ctx_.get<ApiSession>().forceConfig = QStringLiteral("W3t9XQ==");

    root_ = std::make_unique<QWidget>();
    root_->resize(360, 690);
    applyAppearance(ctx_, *root_);
    auto* layout = new QVBoxLayout(root_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Owned by root_ through Qt's parent link, so it goes with root_ and is never deleted here.
    stack_ = new QStackedWidget(root_.get());
    layout->addWidget(stack_);
    std::vector<AppRoute> routes;
    // Both routes build an empty widget, which serves as the ground that scaffold() puts its
    // frames on.
    routes.push_back({"/", "Gallery", [](Context&) { return new QWidget(); }});
    routes.push_back({"/next", "Gallery", [](Context&) { return new QWidget(); }});
    navigator_ = std::make_unique<StackNavigator>(ctx_, *stack_, std::move(routes));
    host_ = new OverlayHost(ctx_, *root_);
    installShellServices(ctx_);
    // The shell's services work through these plain pointers. They own nothing, so the destructor
    // has to clear them before the objects go.
    auto& targets = ctx_.get<ShellTargets>();
    targets.navigator = navigator_.get();
    targets.feedback = &host_->feedback();
    targets.dialogs = &host_->dialogs();
    root_->show();
    navigator_->offAllNamed("/");
    // Leaves "/next" on top of "/", so the frame with a back button is shown on a screen that has
    // one beneath it.
    navigator_->toNamed("/next");
  }
  // The shared pointers are cleared first, so nothing reaches a window that is half gone. The
  // widgets are then destroyed while the navigator still exists; left to the order of the members,
  // the navigator would go first.
  ~Gallery() {
    ctx_.get<ShellTargets>() = ShellTargets{};
    root_.reset();
    navigator_.reset();
  }

  QString tr(const char* key) { return ctx_.get<Translations>().qtr(key); }

  // Puts a frame over the current screen and returns it. With a drawer it shows the home title and
  // a menu icon, without one the settings title and a back button. The current screen is its
  // parent, and the caller may delete it sooner.
  AppScaffold* scaffold(QWidget* body, bool drawer = false) {
    AppScaffoldArgs args;
    args.title = tr("settings");
    args.hasBackButton = !drawer;
    args.body = body;
    if (drawer) {
      auto* panel = new QLabel(tr("notifications"));
      panel->setAlignment(Qt::AlignCenter);
      // A label paints no background of its own, so without this the palette colour set below
      // would not be seen.
      panel->setAutoFillBackground(true);
      QPalette p = panel->palette();
      p.setColor(QPalette::Window, QColor::fromRgba(0xFF3D2096));
      panel->setPalette(p);
      args.drawer = panel;
      QPixmap icon(24, 24);
      // A new pixmap has undefined content. The three lines of the menu icon are then drawn on a
      // clear ground.
      icon.fill(Qt::transparent);
      QPainter painter(&icon);
      painter.setPen(QPen(Qt::white, 2));
      for (int y : {6, 12, 18}) painter.drawLine(3, y, 21, y);
      // The painter has to let go of the pixmap before the icon takes its copy.
      painter.end();
      args.drawerIcon = QIcon(icon);
      args.title.reset();
      args.title = tr("homeConnection");
    }
    args.action = new AppArrow(ctx_);
    auto* frame = new AppScaffold(ctx_, std::move(args), navigator_->currentScreen());
    // The screen has no layout to size the frame, so it is given the screen's area once, by hand.
    frame->setGeometry(navigator_->currentScreen()->rect());
    // A child added to a parent that is already visible stays hidden until it is shown.
    frame->show();
    return frame;
  }

  // A column with one of each small view, in the states that can be told apart in a still picture.
  // The body belongs to the scaffold it is handed to.
  QWidget* basicViews() {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setSpacing(10);
    AppTextArgs text;
    text.text = tr("loginDescription");
    text.fontSize = ctx_.get<AppFonts>().s14();
    column->addWidget(new AppText(ctx_, text));
    AppCardArgs card;
    AppTextArgs cardText;
    cardText.text = tr("yourIp") + QStringLiteral(": 203.0.113.9");
    card.child = new AppText(ctx_, cardText);
    card.padding = QMargins(12, 12, 12, 12);
    column->addWidget(new AppCard(ctx_, card));
    for (auto type : {AppButtonType::NORMAL, AppButtonType::FORGOT_PASSWORD}) {
      AppButtonArgs button;
      button.text = type == AppButtonType::NORMAL ? tr("loginLoginButton") : tr("resetPassTitle");
      button.height = 44;
      button.width = 300;
      button.type = type;
      button.fontSize = ctx_.get<AppFonts>().s16();
      column->addWidget(new AppButton(ctx_, button), 0, Qt::AlignHCenter);
    }
    column->addWidget(new CustomElevatedButton(ctx_, tr("submit"), [] {}), 0, Qt::AlignHCenter);
    InverseElevatedButtonArgs on;
    on.text = tr("continueWord");
    column->addWidget(new InverseElevatedButton(ctx_, on));
    // A copy that differs only in being disabled, so the two buttons can be compared directly.
    InverseElevatedButtonArgs off = on;
    off.enabled = false;
    column->addWidget(new InverseElevatedButton(ctx_, off));
    auto* gradient = new LinearGradientText(
        tr("homeTrafficCredit"),
        QFont(QString::fromStdString(ctx_.get<AppFonts>().appFont()), 22, QFont::Black),
        {0xFF0094FF, 0xFF00AFAF});
    column->addWidget(gradient);
    auto* row = new QHBoxLayout();
    row->addWidget(new AppText(ctx_, AppTextArgs{tr("settingsAppLanguage")}));
    row->addStretch(1);
    row->addWidget(new AppArrow(ctx_));
    column->addLayout(row);
    // Takes up the spare height, so the views keep their own heights at the top.
    column->addStretch(1);
    return body;
  }

  // Saves the window as it looks after a short wait that lets opening animations finish. The name
  // and language form the file name, so "toasts" in Farsi becomes "toasts_fa.png".
  void shot(const char* name) {
    wait(450);
    const QString file =
        folder_ + "/" + QString::fromLatin1(name) + "_" + QString::fromStdString(lang_) + ".png";
    // Grabs the window with its child widgets, so overlays are in the picture because they are
    // hosted inside root_.
    root_->grab().save(file);
    std::printf("%s\n", file.toUtf8().constData());
  }

  // Each step leaves the window ready for the next: states are put back and overlays dismissed, or
  // they would show up in the later pictures.
  void run() {
    AppScaffold* frame = scaffold(basicViews());
    shot("scaffold_basic_views");
    arrange(ctx_).vpnStatus() = ReqStatus::LOADING;
    ctx_.get<ProcessValues>().setIsConnectedToForceVpn(true);
    // The values above are set directly, so the listeners have to be told before the picture is
    // taken.
    arrange(ctx_).announce();
    shot("emergency_connecting");
    arrange(ctx_).vpnStatus() = ReqStatus::SUCCESS;
    arrange(ctx_).announce();
    shot("emergency_connected");
    // Puts the emergency state back, so the button looks normal in the frames that follow.
    arrange(ctx_).vpnStatus() = ReqStatus::INITIAL;
    ctx_.get<ProcessValues>().setIsConnectedToForceVpn(false);
    arrange(ctx_).announce();
    // Removed before the next frame is laid over the same screen. The second frame stays and is
    // the background of the remaining pictures.
    delete frame;

    frame = scaffold(new QLabel(), true);
    frame->openDrawer();
    shot("scaffold_drawer_open");
    frame->closeDrawer();

    auto& feedback = ctx_.get<Feedback>();
    feedback.showError(tr("connectionFailedMessage").toStdString());
    feedback.showSuccess(tr("successRefresh").toStdString());
    shot("toasts");
    // Gives both toasts time to leave, so that the next picture shows its own toast alone.
    wait(5200);
    feedback.showError(tr("tunnelAdapterNotCreated").toStdString());
    shot("toast_adapter_not_created");
    wait(5200);

    feedback.showLoading();
    shot("loading_overlay");
    feedback.dismissLoading();
    wait(300);

    // Nobody presses the button in this run, so the dialog stays open until it is dismissed below.
    ctx_.get<Dialogs>().showConfirmationDialog(tr("logoutMessage").toStdString(),
                                               tr("logout").toStdString(),
                                               [](DialogHandle& h) { h.close(); });
    shot("confirmation_dialog");
    // The overlay opened last is at the back of the list. The list must not be empty here, so
    // every dismissal follows a call that opened something.
    host_->routes().back()->dismiss();

    showPhone(ctx_, *navigator_->currentScreen(), QStringLiteral("+98 21 9100 0000"));
    shot("phone_dialog");
    host_->routes().back()->dismiss();

    InAppNotification notice;
    notice.id = "n1";
    // Only Farsi has its own text here; the other languages show the English notice.
    notice.title = lang_ == "fa" ? "اطلاعیه مهم درباره سرورهای جدید سرویس"
                                 : "Important notice about the new servers";
    std::string body;
    // Six sentences make the body long enough to show how the sheet wraps and sizes long text.
    for (int i = 0; i < 6; ++i)
      body += lang_ == "fa"
                  ? "سرورهای جدید در چند کشور اضافه شدند و سرعت اتصال بهتر شده است. "
                  : "New servers were added in several countries and connections are faster now. ";
    notice.body = body;
    ctx_.get<Dialogs>().showInAppNotifBottomSheet(notice);
    shot("in_app_notification_sheet");
    host_->routes().back()->dismiss();

    ctx_.get<Dialogs>().showRetryBottomSheet([] {});
    shot("retry_sheet");
    host_->routes().back()->dismiss();
    // Lets events left over from the last dismissal run before the destructor takes the window
    // down.
    wait(50);
  }

 private:
  // Declared first and so destroyed last: the folder has to outlive the context, whose storage
  // keeps its files in it.
  QTemporaryDir dir_;
  Context ctx_;
  QString folder_;
  std::string lang_;
  std::unique_ptr<QWidget> root_;
  QStackedWidget* stack_ = nullptr;
  std::unique_ptr<StackNavigator> navigator_;
  OverlayHost* host_ = nullptr;
};

}  // namespace

// Without the folder variable the program ends with success and renders nothing, so it can run
// where no pictures are wanted.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
  if (folder.isEmpty()) {
    std::printf("ORVANTA_SCREENSHOT_DIR is not set: nothing rendered\n");
    return 0;
  }
  QDir().mkpath(folder);
  installFontSubstitutions();
  // Each gallery is destroyed before the next is made, so no language inherits settings, windows
  // or overlays from the one before.
  for (const char* language : {"en", "fa", "ar", "tr", "zh", "es"}) {
    Gallery gallery(folder, language);
    gallery.run();
  }
  return 0;
}
