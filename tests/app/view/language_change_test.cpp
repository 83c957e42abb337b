// A language changed in the running program gives the same screens as a start in that language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/core/utils/util_services.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/settings/settings_controller.h"
#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "app/view/app_root.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/home/home_screen_flags.h"
#include "app/view/shell/shell_services.h"
#include "app/view/start/app_binding.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/widgets/app_scaffold.h"
#include "messaging/message_bridge.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/app/view/app_root_fixture.h"
#include "tests/app/view/fake_desktop.h"
#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/controllers_access.h"
#include "tests/support/event_loop.h"
#include "tests/support/virtual_time.h"

namespace app {
namespace {

// Every shown view of the tree, one a line: its path of class names, name, place and size,
// direction, font and text.
QString treeOf(const QWidget* widget, const QWidget* top, const QString& path = {}) {
  // A hidden view drops its whole subtree, so a hidden root gives an empty string.
  if (!widget->isVisible()) return {};
  const QString here = path + "/" + widget->metaObject()->className() + "#" + widget->objectName();
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
  // displayText is what the user sees, so a password field contributes its mask characters and not
  // its content.
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) text = edit->displayText();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
  // Places are measured from the top widget, so a view that moved because its parent moved shows
  // up as a difference as well.
  const QRect box(widget->mapTo(top, QPoint(0, 0)), widget->size());
  // The text goes in last: with chained arg calls, a percent marker inside it would otherwise be
  // replaced by a later argument.
  QString out = QStringLiteral("%1 [%2,%3 %4x%5] %6 %7 %8px %9: %10\n")
                    .arg(here)
                    .arg(box.x())
                    .arg(box.y())
                    .arg(box.width())
                    .arg(box.height())
                    .arg(widget->layoutDirection() == Qt::RightToLeft ? "rtl" : "ltr")
                    .arg(widget->font().family())
                    .arg(widget->font().pixelSize())
                    .arg(widget->font().weight())
                    .arg(text);
  // Qt keeps children in stacking order and changes it on raise and lower, so two trees with the
  // same views stacked differently give different text.
  for (const QObject* child : widget->children())
    if (child->isWidgetType()) out += treeOf(static_cast<const QWidget*>(child), top, here);
  return out;
}

// startIn builds a root in one language and leaves settings open above home; pictures then
// describes both screens as text. A test compares the text of two such roots.
class LanguageChangeTest : public test::AppRootFixture {
 protected:
  void SetUp() override {
    AppRootFixture::SetUp();
    // The start block does not run here, so the version is set by hand; both roots of a pair then
    // work with the same one.
    ctx().get<ApiEnvironment>().currentAppVersion = QStringLiteral("2.6.3");
    auto& translations = ctx().get<Translations>();
    // As the program wires it: the controllers' texts come from the same tables.
    ctx().get<UtilServices>().translate = [&translations](std::string_view key) {
      return translations.tr(key);
    };
    ctx().get<UtilServices>().translatePlural = [&translations](
                                                    std::string_view key, std::int64_t count,
                                                    const std::vector<std::string>& args) {
      return translations.plural(key, count, args);
    };
    dashboard();
  }

  // A signed-in user with a running plan: the drawer's rows and the plan panel's texts.
  void dashboard() {
    LoginRp rp;
    rp.data.emplace();
    User user;
    user.name = "Sara";
    user.username = "sara";
    rp.data->user = user;
    ActivePlan plan;
    plan.createdAt = DateTime::parseIso("2026-01-01T00:00:00Z");
    plan.expireDate = DateTime::parseIso("2026-03-03T00:00:00Z");
    // The remaining days are a fixed number and not counted from today, and the traffic adds up:
    // 13.75 used and 36.25 left make 50. The unit has names for en, fa and ar only, so tr, zh and
    // es run without an entry of their own.
    plan.totalRemainingDays = Json(48);
    plan.planTrafficAmount = Json(50);
    plan.fullUsedAmount = Json(13.75);
    plan.totalRemainingTraffic = Json(36.25);
    plan.isPlanTrafficAmountUnlimited = false;
    plan.trafficAmountUnitTranslations = Json{{"en", "GB"}, {"fa", "گیگابایت"}, {"ar", "غيغابايت"}};
    rp.data->activePlan = plan;
    ControllersTestAccess access(ctx());
    access.dashboard() = rp;
    access.isDashboardLoaded() = true;
    // Announced last, when both the data and the loaded flag are set, so listeners do not see one
    // without the other.
    access.announce();
  }

  void startIn(const std::string& language) {
    // Language, tables and fonts are set before App is built, so the root does not pass through
    // another language on its way.
    ctx().get<SharedStore>().setLanguage(language);
    ctx().get<Translations>().load(language, language);
    ctx().get<AppFonts>().toggleFonts();
    root = std::make_unique<App>(ctx(), nullptr);
    root->resize(400, 760);
    root->show();
    ctx().get<Navigator>().offAllNamed(routes::kHome);
    settle();
    auto* home = root->state().navigator().currentScreen();
    ASSERT_NE(home, nullptr);
    auto* frame = home->findChild<AppScaffold*>();
    ASSERT_NE(frame, nullptr);
    // The drawer is opened on home before settings covers it, so it stays open underneath. That
    // way a live change also has to reach views that are not on top.
    frame->openDrawer();
    ctx().get<Navigator>().toNamed(routes::kSettings);
    settle();
  }
  void settle() { test_support::drainEventsAndDeletes(); }
  // The settings screen, then home with its drawer under it.
  std::pair<QString, QString> pictures() {
    const QString settings = treeOf(root.get(), root.get());
    // Going back uncovers home, so this can be called once for each startIn; a second call would
    // no longer begin at settings.
    ctx().get<Navigator>().back();
    settle();
    return {settings, treeOf(root.get(), root.get())};
  }
};

// Each pair crosses between a left-to-right and a right-to-left language.
TEST_F(LanguageChangeTest, ALiveChangeLooksLikeAStartInTheNewLanguage) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"fa", "en"}, {"en", "fa"}, {"en", "ar"}, {"ar", "en"},
      {"tr", "fa"}, {"fa", "zh"}, {"es", "ar"}, {"ar", "es"}};
  for (const auto& [from, to] : pairs) {
    SCOPED_TRACE(from + " -> " + to);
    // The reference comes first: for "fa" to "en" this root starts in en, while the second starts
    // in fa and is switched to en.
    startIn(to);
    const auto cold = pictures();
    // The old root is destroyed and its pending deletions run before the next one is built on the
    // same context.
    root.reset();
    settle();

    startIn(from);
    auto change = ctx().get<SettingsController>().updateLanguage(to);
    // The change is a task that needs the event loop, which qWaitFor turns until the task is ready
    // or five seconds have passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return change.isReady(); }, 5000));
    settle();
    const auto live = pictures();
    root.reset();
    settle();

    // Two empty descriptions would compare equal, so the reference must have content.
    EXPECT_FALSE(cold.first.isEmpty());
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(live.first.toStdString(), cold.first.toStdString());
    EXPECT_EQ(live.second.toStdString(), cold.second.toStdString());
    // The texts are the new language's, the drawer among them.
    const QString drawerTitle = ctx().get<Translations>().qtr("changePassword");
    // Equal pictures alone would also pass if both roots showed the same wrong language, so one
    // known text is looked up in the tables now loaded.
    EXPECT_TRUE(live.second.contains(drawerTitle)) << drawerTitle.toStdString();
  }
}

}  // namespace
}  // namespace app
