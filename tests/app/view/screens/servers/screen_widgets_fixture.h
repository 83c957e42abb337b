#pragma once

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/data/storage/process_values.h"
#include "app/logic/controllers/notification_controller.h"
#include "app/view/l10n/translations.h"
#include "app/view/platform/desktop_services.h"
#include "app/view/theme/app_appearance.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "tests/app/data/network/api_fixture.h"
#include "tests/app/view/screens/servers/controller_screens_fixture.h"
#include "tests/support/screen_setup.h"

namespace app::test {

// The system clipboard, as the desktop services hand it to the application.
class SystemClipboard : public Clipboard {
 public:
  void setText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
};

// Screens over the real controllers: the connection controller on the Windows program's real
// tunnel channel, the notification controller on the loopback test backend; the real
// translation tables; toasts, dialogs and navigation recorded.
class ScreenWidgets : public ControllerScreensFixture {
 protected:
  ScreenWidgets() {
    EXPECT_NE(backend.start(), 0);
    pointAtTestBackend(ctx(), backend);
    ctx().get<ProcessValues>().setToken("session-token");
    ctx().put<Clipboard>(std::make_unique<SystemClipboard>());
    ctx().get<UtilServices>().openUrl = [this](const QUrl& url) {
      opened.push_back(url.toString().toStdString());
      return true;
    };
    setLanguage("en");
  }
  ~ScreenWidgets() override {
    shown.reset();
    // The notification controller's requests end before the backend goes.
    auto& notifications = ctx().get<NotificationController>();
    runUntil([&] {
      return notifications.notificationListStatus != ReqStatus::LOADING &&
             notifications.markReadStatus != ReqStatus::LOADING;
    });
  }

  void setLanguage(const std::string& language) {
    test_support::useLanguage(ctx(), language, language);
    test_support::translateControllers(ctx());
  }
  std::string tr(const char* key) { return ctx().get<Translations>().tr(key); }

  // Shows a screen at the design size, right to left for fa.
  template <class W>
  W* show(W* widget) {
    shown.reset(widget);
    // The application's theme and direction, as the root view gives them to every screen.
    applyAppearance(ctx(), *widget);
    widget->resize(360, 690);
    widget->show();
    QApplication::processEvents();
    return widget;
  }

  // Saves the shown screen when ORVANTA_SCREENSHOT_DIR is set.
  void shot(const QString& name) {
    const QString dir = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (dir.isEmpty() || !shown) return;
    QDir().mkpath(dir);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    shown->grab().save(dir + "/" + name + "_" + QString::fromStdString(store().getLanguage()) +
                       ".png");
  }

 public:
  static void click(QWidget* widget, QPoint at = {}) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    QApplication::processEvents();
  }

 protected:
  template <class T = QWidget>
  T* find(const char* name) {
    return shown ? shown->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }

  testing::TestBackend backend;

 public:
  std::unique_ptr<QWidget> shown;
  std::vector<std::string> opened;
};

}  // namespace app::test
