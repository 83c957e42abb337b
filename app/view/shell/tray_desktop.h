#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace app {

// The desktop facilities of the tray menu's actions that the shell's desktop services do not
// offer: the native question box, hiding the window and ending the process. Held by the
// Context; tests place a scripted one.
class TrayDesktop {
 public:
  virtual ~TrayDesktop() = default;
  // A box with an information icon, no title, `text` and two buttons; true only when the
  // positive one was pressed (closing the box answers false).
  virtual QCoro::Task<bool> confirm(QString text, QString positive, QString negative) = 0;
  virtual void hideWindow() = 0;
  // Ends the event loop, and with it the process, with `code`.
  virtual void exitProcess(int code) = 0;
};

// The Qt implementation over the top-level window that holds the application.
class QtTrayDesktop final : public TrayDesktop {
 public:
  explicit QtTrayDesktop(QWidget* window) : window_(window) {}
  QCoro::Task<bool> confirm(QString text, QString positive, QString negative) override;
  void hideWindow() override;
  void exitProcess(int code) override;

 private:
  QPointer<QWidget> window_;
};

}  // namespace app
