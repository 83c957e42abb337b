/*
 * Gives tests a desktop that shows nothing: the window manager, tray and single-instance check
 * note the calls made on them, or answer from preset fields. installFakeDesktop puts the fakes
 * into a Context, and the three that keep state share one DesktopRecord by reference, so the order
 * of calls can be compared across services. The record must live as long as the fakes are used.
 * Callbacks handed over by the start are kept in the record, where a test can fire them by hand.
 */
#pragma once

#include <QSize>
#include <string>
#include <vector>

#include "app/core/context.h"
#include "app/view/platform/desktop_services.h"

namespace app::test {

// Desktop facilities that record what start-up asks of them, in one ordered list.
struct DesktopRecord {
  std::vector<std::string> events;
  WindowOptions options;
  QSize viewSize{400, 760};
  bool minimized = false;
  // Set before the start: ensureSingleInstance answers with the negation, so true makes the
  // program under test the second instance.
  bool otherInstance = false;
  std::vector<std::string> handedArgs;
  std::function<void()> onSecondInstance;
  std::function<void()> focusListener;
  std::function<void(TrayEvent, const std::string&)> trayListener;
};

class FakeWindowManager final : public WindowManager {
 public:
  explicit FakeWindowManager(DesktopRecord& r) : r_(r) {}
  void ensureInitialized() override { r_.events.push_back("wm.init"); }
  void applyOptions(const WindowOptions& o) override {
    r_.options = o;
    r_.events.push_back("wm.apply");
  }
  void setMaximizable(bool m) override { r_.events.push_back(m ? "wm.max" : "wm.noMax"); }
  void setMinimizable(bool m) override { r_.events.push_back(m ? "wm.min" : "wm.noMin"); }
  void show() override { r_.events.push_back("wm.show"); }
  void focus() override { r_.events.push_back("wm.focus"); }
  bool isMinimized() const override { return r_.minimized; }
  void restore() override {
    // Clears the flag that isMinimized reads, so a caller asking again after a restore sees a
    // normal window.
    r_.minimized = false;
    r_.events.push_back("wm.restore");
  }
  QSize viewSize() const override { return r_.viewSize; }
  void setFocusListener(std::function<void()> l) override { r_.focusListener = std::move(l); }

 private:
  DesktopRecord& r_;
};

class FakeTray final : public TrayIcon {
 public:
  explicit FakeTray(DesktopRecord& r) : r_(r) {}
  void setIcon(const QString&, const QString&) override {}
  void setMenu(std::vector<TrayMenuItem>) override {}
  void popUpContextMenu() override { r_.events.push_back("tray.popUp"); }
  void setListener(std::function<void(TrayEvent, const std::string&)> l) override {
    r_.trayListener = std::move(l);
  }

 private:
  DesktopRecord& r_;
};

class FakeSingleInstance final : public SingleInstance {
 public:
  explicit FakeSingleInstance(DesktopRecord& r) : r_(r) {}
  QCoro::Task<bool> ensureSingleInstance(std::vector<std::string> args, QString name,
                                         std::function<void()> onSecond) override {
    // The name becomes part of the event, for example "single:instance_checker", so a test of the
    // order checks the name too.
    r_.events.push_back("single:" + name.toStdString());
    r_.handedArgs = args;
    r_.onSecondInstance = std::move(onSecond);
    // Nothing is awaited before this, so the answer is there without a turn of the event loop.
    co_return !r_.otherInstance;
  }

 private:
  DesktopRecord& r_;
};

class FakePackageInfo final : public PackageInfo {
 public:
  std::string version() const override { return "2.7.3"; }
  std::string buildNumber() const override { return "120"; }
};

inline void installFakeDesktop(Context& c, DesktopRecord& r) {
  c.put<WindowManager>(std::make_unique<FakeWindowManager>(r));
  c.put<TrayIcon>(std::make_unique<FakeTray>(r));
  c.put<SingleInstance>(std::make_unique<FakeSingleInstance>(r));
  c.put<PackageInfo>(std::make_unique<FakePackageInfo>());
}

}  // namespace app::test
