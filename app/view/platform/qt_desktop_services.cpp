#include "app/view/platform/qt_desktop_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/core/context.h"
#include "app/data/storage/box/file_lock.h"
#include "app/logic/controllers/app_lifecycle.h"
#include "app/view/platform/desktop_services.h"

#ifndef ORVANTA_VERSION
#define ORVANTA_VERSION "0.0.0"
#endif
#ifndef ORVANTA_BUILD_NUMBER
#define ORVANTA_BUILD_NUMBER "0"
#endif

namespace app {

bool UrlLauncher::allowed(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

std::optional<double> logicalHeightFor(std::optional<int> pixels, double devicePixelRatio) {
  if (!pixels || !(devicePixelRatio > 0)) return std::nullopt;
  return *pixels / devicePixelRatio;
}

std::optional<double> primaryScreenLogicalHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  const double ratio = screen->devicePixelRatio();
  // Qt's geometry is logical already: its pixels are the logical height times the ratio.
  return logicalHeightFor(static_cast<int>(std::lround(screen->geometry().height() * ratio)),
                          ratio);
}

namespace {

class QtWindowManager final : public WindowManager, public QObject {
 public:
  explicit QtWindowManager(QWidget* view) : view_(view) {
    if (view_ && view_->window()) view_->window()->installEventFilter(this);
  }
  QWidget* window() const { return view_ ? view_->window() : nullptr; }

  void ensureInitialized() override {}
  void applyOptions(const WindowOptions& o) override {
    QWidget* w = window();
    if (!w) return;
    w->setWindowState(w->windowState() &
                      ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    w->setMinimumSize(o.minimumSize);
    w->setMaximumSize(o.maximumSize);
    w->resize(o.size);
    if (o.center) {
      QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
      if (!screen) screen = QGuiApplication::primaryScreen();
      if (screen) {
        const QRect area = screen->availableGeometry();
        w->move(area.center() - QPoint(o.size.width() / 2, o.size.height() / 2));
      }
    }
    // The window's type is Tool or Window: Qt::Tool holds the Window bit, so clearing it as a
    // flag would leave a plain child widget without a parent. An unchanged type is left alone,
    // since a change of flags makes a new native window.
    const Qt::WindowType type = o.skipTaskbar ? Qt::Tool : Qt::Window;
    if (w->windowType() != type)
      w->setWindowFlags((w->windowFlags() & ~Qt::WindowType_Mask) | type);
  }
  void setMaximizable(bool maximizable) override {
    if (QWidget* w = window()) w->setWindowFlag(Qt::WindowMaximizeButtonHint, maximizable);
  }
  void setMinimizable(bool minimizable) override {
    if (QWidget* w = window()) w->setWindowFlag(Qt::WindowMinimizeButtonHint, minimizable);
  }
  void show() override {
    if (QWidget* w = window()) w->show();
  }
  void focus() override {
    if (QWidget* w = window()) {
      w->raise();
      w->activateWindow();
    }
  }
  bool isMinimized() const override {
    QWidget* w = window();
    return w && w->isMinimized();
  }
  void restore() override {
    if (QWidget* w = window()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  }
  QSize viewSize() const override { return view_ ? view_->size() : QSize(); }
  void setFocusListener(std::function<void()> listener) override {
    focusListener_ = std::move(listener);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && focusListener_) focusListener_();
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> view_;
  std::function<void()> focusListener_;
};

class QtTrayIcon final : public TrayIcon {
 public:
  QtTrayIcon() {
    menu_.setObjectName(QStringLiteral("trayMenu"));
    // A plain list: the styles' column for check marks and icons (none here) stood empty
    // beside the texts, on the right in Persian and Arabic, with the Windows style's line.
    menu_.setStyleSheet(
        QStringLiteral("QMenu { padding: 4px 0; background: palette(window);"
                       " color: palette(window-text); }"
                       "QMenu::item { padding: 5px 14px; }"
                       "QMenu::item:selected { background: palette(highlight);"
                       " color: palette(highlighted-text); }"
                       "QMenu::separator { height: 1px; margin: 3px 0;"
                       " background: palette(mid); }"));
    QObject::connect(&icon_, &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                       if (!listener_) return;
                       if (reason == QSystemTrayIcon::Trigger) {
                         listener_(TrayEvent::leftDown, {});
                         listener_(TrayEvent::leftUp, {});
                       } else if (reason == QSystemTrayIcon::Context) {
                         listener_(TrayEvent::rightDown, {});
                         listener_(TrayEvent::rightUp, {});
                       }
                     });
  }
  void setIcon(const QString& path, const QString& toolTip) override {
    icon_.setIcon(QIcon(path));
    icon_.setToolTip(toolTip);
    if (QSystemTrayIcon::isSystemTrayAvailable()) icon_.show();
  }
  void setMenu(std::vector<TrayMenuItem> items) override {
    menu_.clear();
    for (const auto& item : items) {
      if (item.separator) {
        menu_.addSeparator();
        continue;
      }
      QAction* action = menu_.addAction(item.label);
      const std::string id = item.id;
      QObject::connect(action, &QAction::triggered, [this, id] {
        if (listener_) listener_(TrayEvent::menuItem, id);
      });
    }
  }
  void popUpContextMenu() override { menu_.popup(QCursor::pos()); }
  void setListener(std::function<void(TrayEvent, const std::string&)> l) override {
    listener_ = std::move(l);
  }

 private:
  QSystemTrayIcon icon_;
  QMenu menu_;
  std::function<void(TrayEvent, const std::string&)> listener_;
};

// Bounds what a later instance may hand over.
constexpr qint64 kMaxHandOverBytes = 64 * 1024;

// Waits up to ten seconds for a start before this one to listen and let go of the lock.
bool takeStartLock(FileLock& lock, const QString& path) {
  const std::filesystem::path file(path.toStdU16String());
  QDeadlineTimer deadline(10000);
  while (!lock.acquire(file)) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(5);
  }
  return true;
}

class QtSingleInstance final : public SingleInstance {
 public:
  QCoro::Task<bool> ensureSingleInstance(std::vector<std::string> args, QString name,
                                         std::function<void()> onSecondInstance) override {
    co_return guard(args, name, std::move(onSecondInstance));
  }

 private:
  bool guard(const std::vector<std::string>& args, const QString& name,
             std::function<void()> onSecondInstance) {
    // Two starts at once must not both find nobody and both listen (the second would remove
    // the first's name): the probe and the listen happen under a lock file, so the later start
    // finds the earlier one listening. The system lets go of the lock when its holder ends,
    // however it ends, and taking it writes nothing that must reach the disk (a lock that
    // syncs its file kept every start waiting on a busy disk).
    FileLock lock;
    if (!takeStartLock(lock, QDir::temp().filePath(name + QStringLiteral(".lock"))))
      qWarning("[orvanta/instance] cannot lock %s; guarding without the lock", qPrintable(name));
    {
      // A local connection is made or refused at once; the short blocking waits are bounded.
      QLocalSocket probe;
      probe.connectToServer(name);
      if (probe.waitForConnected(500)) {
        const nlohmann::json list = args;
        const std::string text =
            list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        probe.write(text.data(), static_cast<qint64>(text.size()));
        probe.waitForBytesWritten(1000);
        probe.disconnectFromServer();
        if (probe.state() != QLocalSocket::UnconnectedState) probe.waitForDisconnected(1000);
        return false;
      }
    }
    // Nobody answers: a name left by a process that died is taken over.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
      qWarning("[orvanta/instance] cannot listen as %s", qPrintable(name));
      return true;
    }
    onSecondInstance_ = std::move(onSecondInstance);
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
      while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
          if (socket->bytesAvailable() > kMaxHandOverBytes)
            socket->abort();
          else
            socket->readAll();  // the arguments themselves are not used
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (onSecondInstance_) onSecondInstance_();
      }
    });
    return true;
  }

  std::unique_ptr<QLocalServer> server_;
  std::function<void()> onSecondInstance_;
};

class BuildPackageInfo final : public PackageInfo {
 public:
  std::string version() const override { return ORVANTA_VERSION; }
  std::string buildNumber() const override { return ORVANTA_BUILD_NUMBER; }
};

class QtMessageBox final : public NativeMessageBox {
 public:
  void showError(const QString& title, const QString& text) override {
    QMessageBox::critical(nullptr, title, text);
  }
};

class QtUrlLauncher final : public UrlLauncher {
 public:
  bool open(const QUrl& url) override {
    if (!allowed(url)) {
      qWarning("[orvanta/url] refused an address that is not http, https or mailto");
      return false;
    }
    return QDesktopServices::openUrl(url);
  }
};

class QtClipboard final : public Clipboard {
 public:
  void setText(const QString& text) override {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
  }
};

class QtLifecycle final : public DesktopLifecycle {
 public:
  QtLifecycle() {
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged,
                     [this](Qt::ApplicationState state) {
                       if (listener_) listener_(state == Qt::ApplicationActive);
                     });
  }
  bool isForeground() const override {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
  }
  void setListener(std::function<void(bool)> listener) override { listener_ = std::move(listener); }

 private:
  std::function<void(bool)> listener_;
};

template <class Interface, class Impl, class... Args>
void putUnlessPresent(Context& context, Args&&... args) {
  if (!context.find<Interface>())
    context.put<Interface>(std::make_unique<Impl>(std::forward<Args>(args)...));
}

}  // namespace

void installQtDesktopServices(Context& context, QWidget* view) {
  putUnlessPresent<WindowManager, QtWindowManager>(context, view);
  putUnlessPresent<TrayIcon, QtTrayIcon>(context);
  putUnlessPresent<SingleInstance, QtSingleInstance>(context);
  putUnlessPresent<PackageInfo, BuildPackageInfo>(context);
  putUnlessPresent<NativeMessageBox, QtMessageBox>(context);
  putUnlessPresent<UrlLauncher, QtUrlLauncher>(context);
  putUnlessPresent<Clipboard, QtClipboard>(context);
  putUnlessPresent<DesktopLifecycle, QtLifecycle>(context);
  // The controllers hear of the foreground through their own life-cycle announcements.
  context.get<DesktopLifecycle>().setListener([&context](bool foreground) {
    context.get<AppLifecycle>().announce(foreground ? AppLifecycleState::resumed
                                                    : AppLifecycleState::inactive);
  });
}

}  // namespace app
