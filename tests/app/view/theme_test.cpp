/*
 * Checks how stored colours, the stored language and the window size turn into the look of the
 * application. Colours go from the store through a colour schema into the theme, fonts follow the
 * language once they are toggled, and text sizes scale with the window. The fixture tests work on
 * a context with its own store, while the interpolation tests need no context. Applying the look
 * also changes Qt settings shared by the whole process, so that test puts them back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include "app/data/models/app_colors.h"
#include "app/data/storage/shared_store_models.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_appearance.h"
#include "app/view/theme/app_colors_schema.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "app/view/theme/custom_text_theme.h"
#include "app/view/theme/screen_util.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/support/test_paths.h"

namespace app {
namespace {

// ctx() dereferences the pointer held by the storage fixture, so the fixture is started in SetUp,
// before a test body can ask for the context.
class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override { storage.start(); }
  Context& ctx() { return *storage.ctx; }
  test::StorageFixture storage;
};

TEST_F(ThemeTest, NothingStoredGivesTheBuiltInColours) {
  const AppColorsSchema s = createDarkThemeColorsSchema(ctx());
  EXPECT_EQ(s.backgroundGradient, (AppColorsSchema::Gradient{0xFF23225E, 0xFF3D2096, 0xFF530D95}));
  EXPECT_EQ(s.buttonShadowColor, 0xFFFFFFFFu);
  EXPECT_EQ(s.exitButtonColor, 0xFFFF8A80u);
  // White belongs to the case with nothing stored. A stored set that lacks this member gets
  // 0xFFC78BFF instead, as the next test shows.
  EXPECT_EQ(s.homeCircleProgressIndicatorColor, 0xFFFFFFFFu);
  EXPECT_EQ(s.homeHelpButtonColor, 0xFFFFC42Du);
  EXPECT_EQ(s.cardColor, 0x42000000u);
  EXPECT_EQ(s.dividerColor, 0x8A000000u);
  EXPECT_EQ(s.lilacGradient.size(), 3u);
}

TEST_F(ThemeTest, AStoredSetTakesItsMembersAndFallsBackPerMember) {
  struct Case {
    const char* name;
    AppColors stored;
    AppColorsSchema::Gradient page;
    Argb shadow, exit, circle, help;
  };
  const AppColorsSchema::Gradient three = {0xFF010203, 0xFF040506, 0xFF070809};
  AppColors noButton;
  noButton.backgroundGradient = three;
  AppColors full = noButton;
  full.button = 0xFF112233;
  full.exitButton = 0xFF445566;
  full.homeCircleProgressIndicator = 0xFF778899;
  full.homeHelpButtonColor = 0xFFAABBCC;
  // Two colours are one short of the three the theme needs, so the whole default gradient is
  // expected rather than a mix. The set still counts as stored, which the circle colour 0xFFC78BFF
  // shows.
  AppColors twoColours;
  twoColours.backgroundGradient = AppColorsSchema::Gradient{0xFF000001, 0xFF000002};
  const std::vector<Case> cases = {
      {"three colours, no button, no circle colour", noButton, three, 0xFFFFFFFF, 0xFFFF8A80,
       0xFFC78BFF, 0xFFFFC42D},
      {"every member", full, three, 0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC},
      {"a page gradient too short for the theme", twoColours, kDefaultBackgroundGradient,
       0xFFFFFFFF, 0xFFFF8A80, 0xFFC78BFF, 0xFFFFC42D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the set of the case before it. If a write failed, the checks below
    // would read the former colours, so the test stops here.
    ASSERT_TRUE(setAppColors(ctx(), c.stored));
    const AppColorsSchema s = createDarkThemeColorsSchema(ctx());
    EXPECT_EQ(s.backgroundGradient, c.page);
    EXPECT_EQ(s.buttonShadowColor, c.shadow);
    EXPECT_EQ(s.exitButtonColor, c.exit);
    EXPECT_EQ(s.homeCircleProgressIndicatorColor, c.circle);
    EXPECT_EQ(s.homeHelpButtonColor, c.help);
  }
}

TEST_F(ThemeTest, AnUnreadableStoredSetCountsAsNone) {
  // The text is written straight under the key, since setAppColors takes only typed colours. One
  // bad member drops the whole set: the result equals the schema for no colours at all, with the
  // white circle and not the one of a partial set.
  storage.store().set("appColorsKey", R"({"button":"not a colour"})");
  EXPECT_EQ(createDarkThemeColorsSchema(ctx()), colorsSchemaFor(nullptr));
}

TEST(ColorsLerp, KeepsThisListsLengthWhateverTheOther) {
  AppColorsSchema a = colorsSchemaFor(nullptr);
  AppColorsSchema b = a;
  b.backgroundGradient = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
  b.cardColor = 0xFF000000;
  // The first list has three colours and the other four, so the fourth has no partner and is left
  // out of the result.
  const AppColorsSchema toFour = a.lerp(b, 0.5);
  EXPECT_EQ(toFour.backgroundGradient.size(), 3u);
  EXPECT_EQ(toFour.backgroundGradient[0], lerpColor(0xFF23225E, 0xFF000000, 0.5));
  // A shorter other list: the colours it lacks stay.
  AppColorsSchema c = colorsSchemaFor(nullptr);
  c.backgroundGradient = AppColorsSchema::Gradient{0xFFFFFFFF};  // a buffer of its own
  // Asks for a capacity of one, so that reading a second colour would run past the allocation,
  // where a memory checker can notice it.
  c.backgroundGradient.shrink_to_fit();
  // At 1.0 the only shared position takes the other colour completely, while positions two and
  // three keep their own.
  const AppColorsSchema toOne = a.lerp(c, 1.0);
  EXPECT_EQ(toOne.backgroundGradient,
            (AppColorsSchema::Gradient{0xFFFFFFFF, 0xFF3D2096, 0xFF530D95}));
  EXPECT_EQ(a.lerp(b, 0).cardColor, a.cardColor);
  EXPECT_EQ(a.lerp(b, 1).cardColor, 0xFF000000u);
}

TEST(ColorsLerp, InterpolatesEachChannel) {
  // Half of 255 is 127.5, which rounds up to 128, or 0x80, in each channel, alpha included.
  EXPECT_EQ(lerpColor(0x00000000, 0xFFFFFFFF, 0.5), 0x80808080u);
  EXPECT_EQ(lerpColor(0xFF102030, 0xFF102030, 0.3), 0xFF102030u);
  EXPECT_EQ(lerpColor(0xFF000000, 0xFF0000FF, 2.0), 0xFF0000FFu);  // clamped
}

TEST_F(ThemeTest, FontFamiliesFollowTheLanguage) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"fa", true}, {"ar", true}, {"en", false}, {"tr", false}, {"zh", false}, {"es", false}};
  for (const auto& [language, rtl] : cases) {
    SCOPED_TRACE(language);
    storage.store().setLanguage(language);
    auto& fonts = ctx().get<AppFonts>();
    // Storing a language does not change families already chosen, so the toggle has to come after
    // setLanguage and before the comparison.
    fonts.toggleFonts();
    EXPECT_EQ(fonts.families(), AppFonts::familiesFor(rtl));
  }
  EXPECT_EQ(AppFonts::familiesFor(true).appFont_sora_regular, "shabnam");
  const auto ltr = AppFonts::familiesFor(false);
  EXPECT_EQ(ltr.appFont, "nunito_regular");
  EXPECT_EQ(ltr.appFont2, "nunito_regular");
  EXPECT_EQ(ltr.appFont_nunito_extra, "nunito_extra");
  EXPECT_EQ(ltr.appFont_nunito_bold, "nunito_bold");
  EXPECT_EQ(ltr.appFont_sora_regular, "sora_regular");
}

TEST_F(ThemeTest, FamiliesAreKeptUntilToggled) {
  storage.store().setLanguage("en");
  auto& fonts = ctx().get<AppFonts>();
  // This read settles the families while the language is English. Without it, the check after the
  // change to "fa" would not show that they are kept.
  EXPECT_EQ(fonts.appFont(), "nunito_regular");
  storage.store().setLanguage("fa");
  EXPECT_EQ(fonts.appFont(), "nunito_regular");
  fonts.toggleFonts();
  EXPECT_EQ(fonts.appFont(), "shabnam");
}

TEST_F(ThemeTest, SizesScaleWithTheWindowWidth) {
  auto& screen = ctx().get<ScreenUtil>();
  screen.setDesignSize({360, 690});
  // The width doubles from 360 to 720 and the height stays at 690. Sizes therefore double, 15 to
  // 30 and 18 to 36, where a scale taken from the height would leave them as they are. Weights do
  // not scale.
  screen.setWindowSize({720, 690});
  auto& fonts = ctx().get<AppFonts>();
  EXPECT_DOUBLE_EQ(fonts.s15(), 30);
  const CustomTextTheme text = createCustomTextTheme(fonts);
  EXPECT_EQ(text.bold18, (AppTextStyle{36, 700}));
  EXPECT_EQ(text.light12, (AppTextStyle{24, 300}));
  EXPECT_EQ(text.heavy10, (AppTextStyle{20, 900}));
  EXPECT_EQ(text.semiBold12, (AppTextStyle{24, 600}));
}

TEST_F(ThemeTest, TheTabLabelUsesTheAppFontWhateverTheThemeFamily) {
  storage.store().setLanguage("en");
  // The family passed in reaches only the theme's general font; the tab label takes its family
  // from the language's fonts.
  const AppTheme theme = createDarkTheme(ctx(), "special_family");
  EXPECT_EQ(theme.fontFamily, "special_family");
  EXPECT_EQ(theme.tabLabelFamily, "nunito_regular");
  // With nothing stored, these are the middle, first and last colours of the default gradient,
  // followed by the default card colour.
  EXPECT_EQ(theme.drawerBackground, 0xFF3D2096u);
  EXPECT_EQ(theme.tabSelectedLabel, 0xFF23225Eu);
  EXPECT_EQ(theme.selectionColor, 0xFF530D95u);
  EXPECT_EQ(theme.inputFill, 0x42000000u);
}

TEST_F(ThemeTest, EveryTextWithoutAColourOfItsOwnTakesTheTheme) {
  // Palette and font belong to the whole process, so they are saved here and restored at the end;
  // otherwise later tests would inherit the look of the last language.
  const QPalette before = QApplication::palette();
  const QFont beforeFont = QApplication::font();
  for (const char* language : {"en", "fa"}) {
    SCOPED_TRACE(language);
    storage.store().setLanguage(language);
    ctx().get<Translations>().setAssetsFolder(test_support::sourcePath("app"));
    ctx().get<Translations>().load(language, language);
    // Made anew for each language. It owns the labels created with it as parent and deletes them
    // when the pass ends.
    QWidget root;
    auto* inRoot = new QLabel("in the root", &root);
    const AppTheme theme = applyAppearance(ctx(), root);
    const QColor text = QColor::fromRgba(theme.onBackground);
    // A label made later inside the root, one in a window of its own (a popup, a sheet shown
    // as its own window) and one made before the look was set.
    auto* later = new QLabel("later", &root);
    QLabel window("window");
    EXPECT_EQ(inRoot->palette().color(QPalette::WindowText), text);
    EXPECT_EQ(later->palette().color(QPalette::WindowText), text);
    EXPECT_EQ(window.palette().color(QPalette::WindowText), text);
    EXPECT_EQ(window.font().family(), QString::fromStdString(theme.fontFamily));
    EXPECT_EQ(root.layoutDirection(),
              std::string(language) == "fa" ? Qt::RightToLeft : Qt::LeftToRight);
    // A new AppColorss has no logout colour, so a value on the first pass shows that applying the
    // look filled the instance in the context.
    EXPECT_TRUE(ctx().get<AppColorss>().logoutColor.has_value());
  }
  QApplication::setPalette(before);
  QApplication::setFont(beforeFont);
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(AppColorssTest, TheSameFourColoursForEveryStoredTheme) {
  for (const char* name : {"light", "dark", ""}) {
    AppColorss colours;
    EXPECT_FALSE(colours.logoutColor.has_value());
    // The name makes no difference, not even an empty one, but the call does: before it the logout
    // colour is unset.
    colours.toggleColors(name);
    EXPECT_EQ(colours.buttonGradientBlue1, 0xFF5B3FC8u);
    EXPECT_EQ(colours.forgotPasswordTextColor, 0xFF08174Eu);
    EXPECT_EQ(colours.logoutColor, 0xFFED4C5Cu);
    EXPECT_EQ(colours.unActiveColor, 0xFFE4E4E4u);
  }
}

TEST(TextThemeLerp, InterpolatesSizeAndWeight) {
  CustomTextTheme a{};
  CustomTextTheme b{};
  a.bold18 = {10, 400};
  b.bold18 = {20, 800};
  // Halfway from 10 to 20 is 15, and halfway from 400 to 800 is 600.
  EXPECT_EQ(a.lerp(b, 0.5).bold18, (AppTextStyle{15, 600}));
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The application's font names reach installed faces that hold the scripts they must show.
TEST(FontSubstitutionTest, PersianAndLatinTextHaveFaces) {
  // Has to run before the fonts below are resolved, as the names they ask for are the
  // application's own.
  installFontSubstitutions();
  const QFont persian(QStringLiteral("shabnam"));
  // QFontInfo reports the face really in use, while QFont would only repeat the requested name.
  // That is how a machine without the Arabic faces is told apart and skipped.
  const QFontInfo info(persian);
  if (!info.family().contains(QStringLiteral("Arabic")))
    GTEST_SKIP() << "the Noto Arabic faces are not installed (scripts/setup): "
                 << info.family().toStdString();
  const QFontMetrics metrics(persian);
  // Alef, teh, sad and the Persian yeh; the last is a separate code point that a face made for
  // Arabic alone may lack.
  for (char32_t c : {U'\u0627', U'\u062A', U'\u0635', U'\u06CC'})
    EXPECT_TRUE(metrics.inFontUcs4(c));
  const QFontMetrics latin{QFont(QStringLiteral("nunito_regular"))};
  EXPECT_TRUE(latin.inFontUcs4(U'A'));
}

}  // namespace
}  // namespace app
