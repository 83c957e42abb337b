// The keys a desktop user presses, on the whole root in an active window: each key goes where the
// window's focus is, as from a keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "app/data/models/app_update_rp.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/app_root.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/sign_in/change_password_screen.h"
#include "app/view/screens/sign_in/sign_in_screen.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/widgets/app_text_field.h"
#include "app/view/widgets/modal_route.h"
#include "app/view/widgets/overlay_host.h"
#include "tests/app/view/app_root_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

// Each test runs once per language code, which GetParam() gives.
class Keyboard : public test::AppRootFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    AppRootFixture::SetUp();
    // The language is stored and its tables loaded before App is built, so the root is constructed
    // in the language under test.
    storage.store().setLanguage(GetParam());
    ctx().get<Translations>().load(GetParam(), "en");
    root = std::make_unique<App>(ctx(), nullptr);
    root->resize(400, 760);
    root->show();
    root->activateWindow();
    // Qt reports no focus widget while none of the program's windows is active, so the tests must
    // not begin before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  }
  Navigator& nav() { return ctx().get<Navigator>(); }
  QWidget* focus() { return QApplication::focusWidget(); }
  // A key pressed on the keyboard: it goes to the widget holding the focus.
  void press(Qt::Key key) {
    // With nothing focused the key goes to the root window, so a press is delivered in either
    // case.
    QWidget* target = focus() ? focus() : root.get();
    QTest::keyClick(target, key);
  }
  std::vector<std::string> stack() { return root->state().navigator().stackNames(); }
};

// Escape goes back from every screen with a back button, whatever view holds the focus.
TEST_P(Keyboard, EscapeGoesBackFromEveryPushedScreen) {
  EXPECT_EQ(root->layoutDirection(),
            std::string(GetParam()) == "fa" ? Qt::RightToLeft : Qt::LeftToRight);
  for (const char* route :
       {routes::kChangePassword, routes::kAbout, routes::kNotifications, routes::kShareVpn,
        routes::kSettings, routes::kDevices, routes::kDns, routes::kPlan, routes::kProtocol,
        routes::kNodeSelection, routes::kDomainRuleSet}) {
    SCOPED_TRACE(route);
    // Settings goes under each route, so the stack is splash, settings, route. The first Escape
    // must leave two names and the second one, which is also the state the next pass starts from.
    // For kSettings itself a second settings screen has to be stacked on the first, or one Escape
    // would leave only splash.
    nav().toNamed(routes::kSettings);
    nav().toNamed(route);
    ASSERT_EQ(nav().currentRoute(), route);
    ASSERT_NE(focus(), nullptr) << "the pushed screen takes the keys";
    // The focus has to be inside the new screen; left on a view of the screen below, the keys
    // would go to a covered page.
    EXPECT_TRUE(root->state().navigator().currentScreen()->isAncestorOf(focus()));
    press(Qt::Key_Escape);
    EXPECT_EQ(stack(), (std::vector<std::string>{routes::kSplash, routes::kSettings}));
    press(Qt::Key_Escape);
    EXPECT_EQ(stack(), std::vector<std::string>{routes::kSplash});
  }
}

TEST_P(Keyboard, EscapeSkipsAnOptionalUpdateAndNeverAForcedOne) {
  for (const bool optional : {true, false}) {
    SCOPED_TRACE(optional);
    AppUpdateRp update;
    update.version = "2.8.0";
    update.isOptional = optional;
    // The update is in place before its screen is opened, as the screen's answer to Escape depends
    // on isOptional.
    arrange(ctx()).availableUpdate() = update;
    nav().offAllNamed(routes::kUpdate);
    ASSERT_EQ(nav().currentRoute(), routes::kUpdate);
    press(Qt::Key_Escape);
    // Home is not opened by the test itself, so arriving there on the optional pass means that
    // Escape skipped the update, not that it uncovered an earlier screen.
    EXPECT_EQ(nav().currentRoute(), optional ? routes::kHome : routes::kUpdate);
  }
}

// Return answers the question (the sign-out's, as the drawer asks it); Escape closes it unanswered.
TEST_P(Keyboard, ReturnConfirmsTheQuestionAndEscapeClosesIt) {
  auto& overlays = root->overlays();
  const auto& tr = ctx().get<Translations>();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    // The count tells an answer from a dismissal, since the dialog is gone after all three keys:
    // Return and Enter must give 1, Escape 0.
    int answered = 0;
    ctx().get<Dialogs>().showConfirmationDialog(tr.tr("logoutMessage"), tr.tr("ok"),
                                                [&](DialogHandle& dialog) {
                                                  ++answered;
                                                  // The callback closes the dialog itself; for Return
                                                  // and Enter the empty route list below relies on
                                                  // this call.
                                                  dialog.close();
                                                });
    ASSERT_EQ(overlays.routes().size(), 1u);
    ASSERT_TRUE(overlays.routes().back()->isAncestorOf(focus())) << "the question takes the keys";
    press(key);
    EXPECT_EQ(answered, key == Qt::Key_Escape ? 0 : 1);
    EXPECT_TRUE(overlays.routes().empty());
    // Widgets released with deleteLater wait for an event loop the test does not return to.
    // Delivering those deletions here keeps a closed question from lingering into the next key's
    // pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_P(Keyboard, TheFormsOpenWithTheFirstFieldFocused) {
  nav().offAllNamed(routes::kSignIn);
  auto* signIn = dynamic_cast<SignInScreen*>(root->state().navigator().currentScreen());
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(focus(), signIn->username());
  // Typed into whatever holds the focus and read back from the username field, so the text arrives
  // only if the two are the same.
  QTest::keyClicks(focus(), "demo");
  EXPECT_EQ(signIn->username()->text(), "demo");

  // Home goes below the form so that the Escape at the end has a screen to go back to.
  nav().offAllNamed(routes::kHome);
  nav().toNamed(routes::kChangePassword);
  auto* change = dynamic_cast<ChangePasswordScreen*>(root->state().navigator().currentScreen());
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(focus(), change->current());
  // The field passes Escape on: the screen goes back from it.
  press(Qt::Key_Escape);
  EXPECT_EQ(nav().currentRoute(), routes::kHome);
}

// One right-to-left and one left-to-right language, so both layout directions are covered.
INSTANTIATE_TEST_SUITE_P(Languages, Keyboard, ::testing::Values("fa", "en"));

}  // namespace
}  // namespace app
