// The domain-rule screen on the offscreen platform: the add box, the rows, the menus, the clear
// confirmation and the switch, over real local storage.
#include "app/view/screens/domain_rules/domain_rule_set_screen.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "app/data/storage/box/box.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/logic/domain_rules/domain_rule_controller.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/elided_label.h"
#include "tests/app/view/screens/devices/account_screens_fixture.h"

namespace app {
namespace {

class DomainRuleScreen : public test::AccountScreensFixture {
 protected:
  // Each call builds a new screen and show() deletes the one before, so pointers found in an
  // earlier screen must not be used afterwards.
  DomainRuleSetScreen* open() { return show(new DomainRuleSetScreen(ctx())); }
  // Replaces whatever is in the box and submits it with Return. A refused entry stays in the box,
  // so the text can be checked after the call.
  void type(const QString& text) {
    auto* input = find<QLineEdit>("domainInput");
    input->setText(text);
    QTest::keyClick(input, Qt::Key_Return);
    drain();
  }
  // Reads the order from the screen, not from storage: rows carry the object name "rule:" plus
  // their domain, and sorting by y gives them from top to bottom. mid(5) cuts off the five
  // characters of "rule:". Hidden rows don't count.
  std::vector<std::string> rowOrder() {
    std::vector<std::pair<int, std::string>> rows;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
      const QString name = w->objectName();
      if (name.startsWith("rule:") && w->isVisibleTo(screen))
        rows.emplace_back(w->y(), name.mid(5).toStdString());
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (auto& [y, d] : rows) out.push_back(d);
    return out;
  }
  Box& box() { return ctx().get<LocalStorageProvider>().directedDomainBox(); }
};

TEST_F(DomainRuleScreen, AddBoxClearsOnlyWhenAdded) {
  auto* s = open();
  EXPECT_TRUE(find("noSitesYet")->isVisibleTo(s));
  type("  HTTPS://WWW.Example.COM/path?q#f.. ");
  EXPECT_EQ(rowOrder(), std::vector<std::string>{"example.com"});
  EXPECT_TRUE(find<QLineEdit>("domainInput")->text().isEmpty());
  EXPECT_FALSE(find("noSitesYet")->isVisibleTo(s));

  // A port is refused rather than cut off, although a path is. The text stays in the box so that
  // it can be corrected.
  type("example.com:8080");
  EXPECT_EQ(find<QLineEdit>("domainInput")->text(), "example.com:8080");
  EXPECT_EQ(ui.events.back(), "error:t:domainOrIp");

  ui.events.clear();
  type("www.");
  EXPECT_TRUE(ui.events.empty());
  EXPECT_EQ(find<QLineEdit>("domainInput")->text(), "www.");

  // Duplicates are found after the clean-up, so "Example.com" meets the stored "example.com". This
  // one goes through the add button, which must behave as Return does.
  find<QLineEdit>("domainInput")->setText("Example.com");
  QTest::mouseClick(find<QAbstractButton>("domainAddButton"), Qt::LeftButton);
  EXPECT_EQ(ui.events.back(), "error:t:domainExists");
  EXPECT_EQ(find<QLineEdit>("domainInput")->text(), "Example.com");
}

TEST_F(DomainRuleScreen, RowsSortedOnOpeningAppendedAfterAndLeftToRight) {
  setLanguage("fa");
  // Stored directly and in reverse order before the screen opens, so the sorted rows can't be just
  // the order of insertion.
  for (const char* d : {"zeta.org", "alpha.net"})
    box().put(std::string(d), DomainRule{d, false, false}.toStringJson());
  open();
  EXPECT_EQ(rowOrder(), (std::vector<std::string>{"alpha.net", "zeta.org"}));
  // By the alphabet it belongs between the other two, but a domain added while the screen is open
  // goes to the end; existing rows don't move.
  type("beta.io");
  EXPECT_EQ(rowOrder(), (std::vector<std::string>{"alpha.net", "zeta.org", "beta.io"}));
  auto* row = find("rule:beta.io");
  // Persian mirrors the screen, while a domain row keeps its left-to-right layout, since domains
  // are written that way.
  EXPECT_EQ(screen->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(row->layoutDirection(), Qt::LeftToRight);
  // Globe first, delete last, from the left.
  auto* remove = row->findChild<QWidget*>("ruleDelete");
  auto* label = row->findChild<QWidget*>("ruleDomain");
  EXPECT_LT(label->x(), remove->x());

  // Deleting one row asks nothing and takes effect in the rows and in storage alike.
  QTest::mouseClick(static_cast<QAbstractButton*>(row->findChild<QWidget*>("ruleDelete")),
                    Qt::LeftButton);
  drain();
  EXPECT_EQ(rowOrder(), (std::vector<std::string>{"alpha.net", "zeta.org"}));
  EXPECT_FALSE(box().containsKey(std::string("beta.io")));
}

TEST_F(DomainRuleScreen, LongDomainsAreCutOnOneLine) {
  open();
  // 125 characters in all: two labels of 60, two dots and "com". Each label stays under the 63
  // that DNS allows, so the name is valid and yet far too wide for the row.
  const std::string longName = std::string(60, 'a') + "." + std::string(60, 'b') + ".com";
  type(QString::fromStdString(longName));
  auto* label = find("rule:" + longName)->findChild<ElidedLabel*>("ruleDomain");
  ASSERT_NE(label, nullptr);
  // Only the drawn text is cut; the label keeps the whole domain. The cut text ends in an ellipsis
  // and must fit the label's width in its own font.
  EXPECT_EQ(label->fullText().toStdString(), longName);
  EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)));
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), label->width());
}

TEST_F(DomainRuleScreen, ClearAsksFirst) {
  auto* s = open();
  type("a.com");
  // Text left in the box shows that clearing also empties the input, not only the list.
  find<QLineEdit>("domainInput")->setText("half-typed");
  QMenu* menu = s->openMoreMenu();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "Remove all sites");
  menu->actions()[0]->trigger();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0]->text, "Do you want to remove all sites from the list?");
  // Still stored at this point: choosing the entry only opens the dialog, and the list is cleared
  // on confirming.
  EXPECT_EQ(box().length(), 1u);
  ui.dialogs[0]->confirm();
  drain();
  EXPECT_TRUE(ui.dialogs[0]->closed);
  EXPECT_EQ(box().length(), 0u);
  EXPECT_TRUE(rowOrder().empty());
  EXPECT_TRUE(find<QLineEdit>("domainInput")->text().isEmpty());
  EXPECT_TRUE(find("noSitesYet")->isVisibleTo(s));
}

// In every language the switch stays clear of the texts: beside the title alone, the description
// below both.
TEST_F(DomainRuleScreen, TheSwitchStaysClearOfItsTexts) {
  for (const char* language : {"en", "fa", "ar", "tr", "zh", "es"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    auto* s = open();
    // The widgets may have different parents, so their places are mapped to the screen before the
    // rectangles are compared.
    const auto place = [s](QWidget* w) { return QRect(w->mapTo(s, QPoint(0, 0)), w->size()); };
    const QRect toggle = place(find<QAbstractButton>("domainRulesSwitch"));
    const QRect title = place(find<AppText>("domainRulesTitle"));
    const QRect description = place(find<AppText>("domainRulesDescription"));
    EXPECT_FALSE(toggle.intersects(title));
    EXPECT_FALSE(toggle.intersects(description));
    EXPECT_GT(description.top(), toggle.bottom());
    // The switch is on the left exactly in the two right-to-left languages, Persian and Arabic.
    // std::string is needed for the comparison, as == on two char pointers would compare
    // addresses.
    EXPECT_EQ(toggle.left() < title.left(),
              language == std::string("fa") || language == std::string("ar"));
  }
}

TEST_F(DomainRuleScreen, SwitchAndMode) {
  auto* s = open();
  // The same label is read through the whole test, so a mode change has to update it in place and
  // not rebuild it.
  auto* description = find<AppText>("domainModeDescription");
  // Before a mode is chosen the screen explains the exclusive one.
  EXPECT_EQ(description->text(), ctx().get<Translations>().qtr("domainExclusiveDes"));
  QTest::mouseClick(find<QAbstractButton>("domainRulesSwitch"), Qt::LeftButton);
  EXPECT_TRUE(store().isDirectDomain());
  EXPECT_TRUE(find<QAbstractButton>("domainRulesSwitch")->isChecked());

  QMenu* menu = s->openModeMenu();
  ASSERT_EQ(menu->actions().size(), 2);
  // The data holds the very value that is stored, free of translation.
  EXPECT_EQ(menu->actions()[0]->data().toString(), "Exclusive");
  EXPECT_EQ(menu->actions()[1]->data().toString(), "Inclusive");
  menu->actions()[1]->trigger();
  EXPECT_EQ(store().getDomainRoutingMode(), "Inclusive");
  EXPECT_EQ(description->text(), ctx().get<Translations>().qtr("domainInclusiveDes"));

  // A foreign stored mode reads as exclusive.
  store().setDomainRoutingMode("Sideways");
  // The mode was written straight to the store, so the screen is told to read it again.
  s->refresh();
  EXPECT_EQ(description->text(), ctx().get<Translations>().qtr("domainExclusiveDes"));
}

// The mode menu is drawn in the page's deep colour, not as a plain
// white system menu.
TEST_F(DomainRuleScreen, ModeMenuInThePagesColours) {
  auto* s = open();
  QMenu* menu = s->openModeMenu();
  // A popup may appear only after events have run, so this polls instead of checking once;
  // grabbing comes after it.
  QTRY_VERIFY(menu->isVisible());
  const QImage picture = menu->grab().toImage();
  const QRect entry = menu->actionGeometry(menu->actions()[0]);
  // Samples the background near the entry's right edge at half height, away from the start of its
  // left-to-right text. Lightness runs from 0 to 255 and plain white is 255, so anything under 100
  // is clearly dark.
  const QColor back = picture.pixelColor(entry.right() - 3, entry.center().y());
  EXPECT_LT(back.lightness(), 100) << back.name().toStdString();
  menu->close();
}

TEST_F(DomainRuleScreen, Shots) {
  if (qEnvironmentVariableIsEmpty("ORVANTA_SCREENSHOT_DIR")) GTEST_SKIP() << "no picture folder";
  translateControllersForReal();
  for (const char* lang : {"en", "fa", "ar", "tr", "zh", "es"}) {
    setLanguage(lang);
    // Storage outlives the screens, so the rules, the switch and the mode of the previous language
    // must be reset before the empty picture is taken.
    box().clear();
    store().setDirectDomain(false);
    store().setDomainRoutingMode("Exclusive");
    auto* s = open();
    shot(std::string("domain_rules_empty_") + lang);
    // Goes through the controller of the open screen, so the same screen shows each following
    // state.
    for (const char* d : {"example.com", "news.example.org", "10.0.0.1"})
      s->controller().addDomain(d);
    s->controller().setEnabled(true);
    shot(std::string("domain_rules_three_exclusive_") + lang);
    s->controller().setRoutingMode("Inclusive");
    shot(std::string("domain_rules_three_inclusive_") + lang);
  }
}

}  // namespace
}  // namespace app
