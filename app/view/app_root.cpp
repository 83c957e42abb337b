/*
 * Builds the application's frame and connects it to the shared services. The App makes the screen
 * stack and the overlays before its AppState, whose constructor uses both, and takes them down in
 * the opposite order. Both classes publish pointers or callbacks in the Context's ShellTargets and
 * withdraw them when they go. Focus changes, resizes and rebuild requests all lead to build(),
 * which sets the units and stores the theme that paintEvent draws from.
 */
#include "app/view/app_root.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/network/remote_config.h"
#include "app/data/storage/shared_store.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/app_routes.h"
#include "app/view/shell/shell_services.h"
#include "app/view/theme/app_appearance.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_dialogs.h"
#include "app/view/widgets/app_snack_bar.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/overlay_host.h"

namespace app {

namespace {

// The counters are held by reference across the wait, so they must outlive the download. The
// running count falls on success and on failure alike, and the exception goes on to the caller:
// after two starts and one failure, started is 2 and running is 1.
QCoro::Task<> counted(ConfigDownloads& downloads, QCoro::Task<> download) {
  ++downloads.started;
  ++downloads.running;
  try {
    co_await std::move(download);
  } catch (...) {
    --downloads.running;
    throw;
  }
  --downloads.running;
}

}  // namespace

AppState::AppState(Context& context, App& app) : context_(context), app_(app) {
  // Made first, because the callbacks registered below use it.
  navigator_ = std::make_unique<StackNavigator>(context_, app_.screens(), getAppRoutes());
  auto& targets = context_.get<ShellTargets>();
  targets.navigator = navigator_.get();
  targets.rebuild = [this] { build(); };
  targets.rebuildScreens = [this] { navigator_->rebuildScreens(); };
  // A dialog belongs to the screen route it was opened over and goes with it.
  auto& overlays = app_.overlays();
  overlays.setOwnerNow([navigator = navigator_.get()] { return navigator->currentOpening(); });
  navigator_->setOnLeave([&overlays](std::uint64_t opening) { overlays.closeOwnedBy(opening); });

  // The window manager and the tray are optional; without one, its events simply never arrive.
  if (auto* wm = context_.find<WindowManager>()) wm->setFocusListener([this] { build(); });
  if (auto* tray = context_.find<TrayIcon>())
    tray->setListener([this](TrayEvent e, const std::string& id) { onTrayEvent(e, id); });

  auto& remote = context_.get<RemoteConfig>();
  auto& downloads = context_.get<ConfigDownloads>();
  // Neither download is awaited, so the first frame and the splash route do not depend on the
  // network.
  startDetached(counted(downloads, remote.getRemoteEndpointBaseUrl()));
  startDetached(counted(downloads, remote.provideForceConfig()));

  // Comes before the first route, so that the splash screen opens with the units and the theme
  // already set.
  build();
  navigator_->offAllNamed(routes::kSplash);
}

// The registered callbacks capture this object or its navigator, and the places that hold them
// live longer, so each is cleared here.
AppState::~AppState() {
  if (auto* wm = context_.find<WindowManager>()) wm->setFocusListener(nullptr);
  if (auto* tray = context_.find<TrayIcon>()) tray->setListener(nullptr);
  auto& targets = context_.get<ShellTargets>();
  // Cleared only while it is still this navigator, so that one published since by another root
  // view stays.
  if (targets.navigator == navigator_.get()) targets.navigator = nullptr;
  targets.rebuild = nullptr;
  targets.rebuildScreens = nullptr;
  app_.overlays().setOwnerNow(nullptr);
}

void AppState::build() {
  auto& screen = context_.get<ScreenUtil>();
  screen.setDesignSize(ScreenUtil::designSizeFor(context_.get<StartValues>().isLandscape));
  // A frame with no area yet, such as 0 x 480, is replaced by the design size, so the units are
  // not derived from a zero side.
  screen.setWindowSize(app_.size().isEmpty() ? screen.designSize() : QSizeF(app_.size()));

  theme_ = applyAppearance(context_, app_);
  app_.update();
}

void AppState::onTrayEvent(TrayEvent event, const std::string& itemId) {
  auto* wm = context_.find<WindowManager>();
  switch (event) {
    case TrayEvent::leftDown:
      if (wm) {
        // Showing alone may leave a minimized window minimized, so it is restored first.
        if (wm->isMinimized()) wm->restore();
        wm->show();
      }
      break;
    case TrayEvent::rightDown:
      if (auto* tray = context_.find<TrayIcon>()) tray->popUpContextMenu();
      break;
    case TrayEvent::menuItem:
      // An unknown id or an empty action is ignored; calling an empty std::function would throw.
      if (auto it = trayActions_.find(itemId); it != trayActions_.end() && it->second) it->second();
      break;
    case TrayEvent::leftUp:
    case TrayEvent::rightUp:
      break;
  }
}

App::App(Context& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("appRoot"));
  setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  screens_ = new QStackedWidget(this);
  screens_->setObjectName(QStringLiteral("navigator"));
  layout->addWidget(screens_);
  // The toasts, the loading overlay, dialogs and sheets: child layers over the routes.
  overlays_ = new OverlayHost(context_, *this);
  auto& targets = context_.get<ShellTargets>();
  // Published before the state is made, since its constructor already starts the downloads and
  // opens the splash screen.
  targets.feedback = &overlays_->feedback();
  targets.dialogs = &overlays_->dialogs();
  state_ = std::make_unique<AppState>(context_, *this);
}

App::~App() {
  // The state goes first: its destructor still reaches the overlays. They are deleted last, after
  // the comparisons below have used them.
  state_.reset();
  auto& targets = context_.get<ShellTargets>();
  if (targets.feedback == &overlays_->feedback()) targets.feedback = nullptr;
  if (targets.dialogs == &overlays_->dialogs()) targets.dialogs = nullptr;
  delete overlays_;
}

// Qt may deliver a resize while there is no state, hence the check.
void App::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The scaled units follow the window: rebuild the frame.
  if (state_) state_->build();
}

void App::paintEvent(QPaintEvent*) {
  if (!painted_) {
    painted_ = true;
    qInfo("[orvanta/app] first frame of the root view");
  }
  // The page gradient, top left to bottom right.
  QPainter painter(this);
  // The default gradient covers a paint that comes without a state.
  const auto& page =
      state_ ? state_->theme().colors.backgroundGradient : kDefaultBackgroundGradient;
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  kit::setEvenStops(gradient, page);
  painter.fillRect(rect(), gradient);
}

}  // namespace app
