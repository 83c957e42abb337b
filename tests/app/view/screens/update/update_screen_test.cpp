// The update screen over the offered update that the connection controller holds.
#include "app/view/screens/update/update_screen.h"

#include <QLabel>
#include <QTest>
#include <tuple>

#include "app/view/screens/update/release_note_text.h"
#include "app/view/screens/update/update_screen_closed.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "tests/app/view/screens/settings/navigated_screens_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

class UpdateScreenTest : public test::NavigatedScreensFixture {
 protected:
  UpdateScreen* open(const std::string& data) {
    arrange(ctx()).availableUpdate() =
        AppUpdateRp::fromJson(json::parse(R"({"data": {"version": "2.7.0", )" + data + "}}"));
    navigate({route<UpdateScreen>(routes::kUpdate)}, routes::kUpdate);
    return top<UpdateScreen>();
  }
  QString text(const char* name) { return window.findChild<QLabel*>(name)->text(); }
  std::vector<std::string> notes(UpdateScreen* screen) {
    std::vector<std::string> out;
    for (auto* note : screen->notes()) out.push_back(note->text().toStdString());
    return out;
  }
};

TEST_F(UpdateScreenTest, OptionalOnlyForTheNumberOne) {
  const auto& tr = ctx().get<Translations>();
  const std::pair<const char*, bool> cases[] = {
      {R"("is_optional": 1)", true},    {R"("is_optional": 1.0)", true},
      {R"("is_optional": 0)", false},   {R"("is_optional": true)", false},
      {R"("is_optional": "1")", false}, {R"("description": "x")", false}};
  for (const auto& [member, optional] : cases) {
    SCOPED_TRACE(member);
    auto* screen = open(member);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->isOptional(), optional);
    EXPECT_EQ(screen->skipButton() != nullptr, optional);
    EXPECT_EQ(screen->topSpace(), optional ? 40 : 80);
    EXPECT_EQ(text("updateHeading"), tr.qtr(optional ? "newUpdate" : "newForceUpdate").toUpper());
    const QString description = text("updateDescription");
    EXPECT_EQ(description.toStdString(),
              tr.tr(optional ? "optionalUpdateDes" : "requiredUpdateDes", {"2.6.3", "2.7.0"}));
    EXPECT_TRUE(description.contains("2.6.3") && description.contains("2.7.0"));
    EXPECT_LT(description.indexOf("2.6.3"), description.indexOf("2.7.0"));
    // A forced update has no title bar and no way back.
    auto* frame = screen->findChild<AppScaffold*>();
    EXPECT_EQ(frame->topBar() != nullptr, optional);
    if (frame->leadingButton()) {
      EXPECT_FALSE(frame->leadingButton()->isVisible());
    }
  }
}

// The version numbers in the digits the program writes the language in: Persian's own in
// Persian, as the drawer and about write them.
TEST_F(UpdateScreenTest, VersionsInTheLanguagesDigits) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"fa", "۲.۶.۳", "۲.۷.۰"}, {"ar", "2.6.3", "2.7.0"}, {"en", "2.6.3", "2.7.0"}};
  for (const auto& [language, running, offered] : cases) {
    SCOPED_TRACE(language);
    setLanguage(language);
    ASSERT_TRUE(open(R"("is_optional": 1)"));
    EXPECT_EQ(text("updateDescription").toStdString(),
              ctx().get<Translations>().tr("optionalUpdateDes", {running, offered}));
  }
}

TEST_F(UpdateScreenTest, ReleaseNotesAndButtons) {
  using Notes = std::vector<std::string>;
  auto* screen = open(
      R"("is_optional": 1, "description": "a/n/nb", "direct_url": "https://d.test/x.exe", "store_url": "https://s.test/app")");
  EXPECT_EQ(notes(screen), (Notes{"a", "", "b"}));
  ASSERT_TRUE(screen->directButton() && screen->storeButton());
  // Two halves of the row beside the 10 w space: the store's longer words are not cut.
  const int direct = screen->directButton()->width(), store = screen->storeButton()->width();
  EXPECT_NEAR(double(direct) / double(direct + store), 0.5, 0.02);
  EXPECT_LE(std::abs(screen->storeButton()->geometry().left() -
                     screen->directButton()->geometry().right() - 1 - 10),
            1);
  QTest::mouseClick(screen->directButton(), Qt::LeftButton);
  QTest::mouseClick(screen->storeButton(), Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://d.test/x.exe", "https://s.test/app"}));
  EXPECT_EQ(navigator->currentRoute(), routes::kUpdate);

  // Only a store address: one button filling the whole row, with no space kept for the other.
  screen = open(R"("description": "one\ntwo", "store_url": "https://s.test/app")");
  EXPECT_EQ(notes(screen), (Notes{"one\ntwo"}));
  EXPECT_FALSE(screen->directButton());
  ASSERT_TRUE(screen->storeButton());
  EXPECT_NEAR(screen->storeButton()->width(), window.width() - 2 * 25, 2);

  // Only a direct address: the same, so the button sits in the middle.
  screen = open(R"("direct_url": "https://d.test/x.exe")");
  EXPECT_FALSE(screen->storeButton());
  ASSERT_TRUE(screen->directButton());
  EXPECT_NEAR(screen->directButton()->width(), window.width() - 2 * 25, 2);

  // No description: two empty rows; no addresses: no buttons.
  screen = open(R"("is_optional": 0)");
  EXPECT_EQ(notes(screen), (Notes{"", ""}));
  EXPECT_FALSE(screen->directButton());
  EXPECT_FALSE(screen->storeButton());
}

TEST_F(UpdateScreenTest, LongNoteEndsWithAnEllipsis) {
  const std::string word = "words ";
  std::string longNote;
  for (int i = 0; i < 80; ++i) longNote += word;
  auto* screen = open(R"("description": ")" + longNote + R"(/nshort")");
  ASSERT_EQ(screen->notes().size(), 2u);
  const auto lines = screen->notes()[0]->linesFor(screen->notes()[0]->width());
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
  EXPECT_EQ(screen->notes()[1]->linesFor(screen->notes()[1]->width()), QStringList{"short"});
}

// Whatever sends the user home meanwhile (a dashboard that arrives after the update check, a
// search that ends) opens the required update again; an optional one gives way.
TEST_F(UpdateScreenTest, HomeGivesWayOnlyToARequiredUpdate) {
  const std::pair<const char*, const char*> cases[] = {{R"("is_optional": 0)", routes::kUpdate},
                                                       {R"("is_optional": 1)", routes::kHome}};
  for (const auto& [member, shown] : cases) {
    SCOPED_TRACE(member);
    ASSERT_TRUE(open(member));
    navigator->offAllNamed(routes::kHome);
    drain();
    EXPECT_EQ(navigator->stackNames(), std::vector<std::string>{shown});
    navigator->toNamed(routes::kHome);
    drain();
    EXPECT_EQ(navigator->currentRoute(), shown);
    if (std::string(shown) == routes::kUpdate) {
      ASSERT_TRUE(top<UpdateScreen>());
      EXPECT_FALSE(top<UpdateScreen>()->skipButton());
    }
  }
}

TEST_F(UpdateScreenTest, SkipClosesAndAnnouncesASecondLater) {
  auto* screen = open(R"("is_optional": 1)");
  ASSERT_TRUE(screen->skipButton());
  int announced = 0;
  QObject::connect(&ctx().get<AccountController>(), &AccountController::dashboardChanged,
                   [&] { ++announced; });
  EXPECT_FALSE(updateScreenClosed(ctx()));
  QTest::mouseClick(screen->skipButton(), Qt::LeftButton);
  drain();
  EXPECT_EQ(navigator->stackNames(), std::vector<std::string>{routes::kHome});
  EXPECT_EQ(ui.events.back(), std::string("offAllNamed:") + routes::kHome);
  EXPECT_TRUE(updateScreenClosed(ctx()));
  time->advance(std::chrono::milliseconds(999));
  EXPECT_EQ(announced, 0);
  time->advance(std::chrono::milliseconds(1));
  EXPECT_EQ(announced, 1);
}

}  // namespace
}  // namespace app
