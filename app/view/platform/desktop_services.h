#pragma once

#include <qcoro/qcorotask.h>

#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

namespace app {

// The desktop facilities the application uses, each a small interface held by the Context
// under its own type. installQtDesktopServices places their Qt implementations.

struct WindowOptions {
  QSize size;
  bool center = true;
  QSize minimumSize;
  QSize maximumSize;
  bool skipTaskbar = false;
};

class WindowManager {
 public:
  virtual ~WindowManager() = default;
  virtual void ensureInitialized() = 0;
  // Leaves full screen, un-maximises, restores, applies the size, centres on the screen that
  // holds the pointer (the primary one when none does), fixes minimum and maximum sizes.
  virtual void applyOptions(const WindowOptions& options) = 0;
  virtual void setMaximizable(bool maximizable) = 0;
  virtual void setMinimizable(bool minimizable) = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  virtual bool isMinimized() const = 0;
  virtual void restore() = 0;
  // The size of the application's view now.
  virtual QSize viewSize() const = 0;
  // Called whenever the window gains the focus; empty removes it.
  virtual void setFocusListener(std::function<void()> listener) = 0;
};

enum class TrayEvent { leftDown, leftUp, rightDown, rightUp, menuItem };

struct TrayMenuItem {
  std::string id;
  QString label;
  // A disabled dividing line; its label is not shown.
  bool separator = false;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void setIcon(const QString& path, const QString& toolTip) = 0;
  virtual void setMenu(std::vector<TrayMenuItem> items) = 0;
  virtual void popUpContextMenu() = 0;
  // `itemId` is set for menuItem; empty listener removes it.
  virtual void setListener(std::function<void(TrayEvent, const std::string& itemId)> l) = 0;
};

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // True when this is the only instance: it then listens under `name`, and each later instance
  // that delivers its arguments calls `onSecondInstance`. False when another instance runs:
  // the arguments have been handed to it as one JSON list.
  virtual QCoro::Task<bool> ensureSingleInstance(std::vector<std::string> args, QString name,
                                                 std::function<void()> onSecondInstance) = 0;
};

class PackageInfo {
 public:
  virtual ~PackageInfo() = default;
  // The version without the build number ("2.7.3").
  virtual std::string version() const = 0;
  virtual std::string buildNumber() const = 0;
};

class NativeMessageBox {
 public:
  virtual ~NativeMessageBox() = default;
  virtual void showError(const QString& title, const QString& text) = 0;
};

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Hands an http, https or mailto address to the system; any other address is refused.
  virtual bool open(const QUrl& url) = 0;
  static bool allowed(const QUrl& url);
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const QString& text) = 0;
};

// Whether the application is in the foreground, from the desktop. The shell hands its changes
// on to the controllers' life-cycle announcements.
class DesktopLifecycle {
 public:
  virtual ~DesktopLifecycle() = default;
  virtual bool isForeground() const = 0;
  virtual void setListener(std::function<void(bool foreground)> listener) = 0;
};

}  // namespace app
