// The about screen's version line and links.
#include "app/view/screens/about/about_screen.h"

#include <QTest>

#include "app/view/screens/about/about_links.h"
#include "tests/app/view/screens/settings/navigated_screens_fixture.h"

namespace app {
namespace {

class AboutScreenTest : public test::NavigatedScreensFixture {};

TEST_F(AboutScreenTest, VersionAndLinks) {
  // The number in the digits the program writes the language in: Persian's own in Persian.
  const std::pair<const char*, QString> numbers[] = {{"en", "2.6.3"}, {"fa", "۲.۶.۳"},
                                                     {"ar", "2.6.3"}, {"tr", "2.6.3"},
                                                     {"zh", "2.6.3"}, {"es", "2.6.3"}};
  for (const auto& [language, number] : numbers) {
    setLanguage(language);
    // The list collects opened addresses across the passes, so without this the second language
    // would see the first one's links too.
    opened.clear();
    navigate({route<AboutScreen>(routes::kAbout)}, routes::kAbout);
    EXPECT_EQ(window.findChild<QLabel*>("aboutVersion")->text(),
              ctx().get<Translations>().qtr("drawerAppVersion") + " " + number)
        << language;
    EXPECT_EQ(window.findChild<QLabel*>("aboutName")->text(), "Orvanta");
    // The order of the clicks is the order expected in opened below: support, website, privacy.
    for (const char* link : {"aboutSupportLink", "aboutWebsiteLink", "aboutPrivacyLink"})
      QTest::mouseClick(window.findChild<AboutLink*>(link), Qt::LeftButton);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"mailto:" + std::string(kSupportEmail),
                                        "https://" + std::string(kWebsiteHost),
                                        "https://" + std::string(kWebsiteHost) + "/privacy.html"}));
    EXPECT_EQ(window.findChild<AboutLink*>("aboutSupportLink")->text().toStdString(),
              kSupportEmail);
    EXPECT_TRUE(window.findChild<AboutLink*>("aboutWebsiteLink")->font().underline());
    // The links open outside the program, so three clicks must leave the navigator on this screen.
    EXPECT_EQ(navigator->currentRoute(), routes::kAbout);
  }
}

// The logo's place shows the product's mark, drawn, since its picture is not shipped.
TEST_F(AboutScreenTest, TheLogoPlaceShowsTheMark) {
  navigate({route<AboutScreen>(routes::kAbout)}, routes::kAbout);
  auto* logo = window.findChild<QLabel*>("aboutLogo");
  ASSERT_TRUE(logo);
  const QPixmap mark = logo->pixmap();
  // Checked before the pixels are read, as a null pixmap has none.
  ASSERT_FALSE(mark.isNull());
  const QImage picture = mark.toImage();
  // Two samples tell a drawn shape from a blank or a filled rectangle: the middle of the width, an
  // eighth of the way down, must be nearly opaque (above 200 of 255), while a point by the bottom
  // left corner must be fully transparent.
  EXPECT_GT(picture.pixelColor(picture.width() / 2, picture.height() / 8).alpha(), 200);
  EXPECT_EQ(picture.pixelColor(2, picture.height() - 3).alpha(), 0);
}

TEST_F(AboutScreenTest, AFailedOpeningIsIgnored) {
  // Two ways to fail: first there is no opener at all, so a click must not call it blindly; then
  // there is one that reports false. Neither may throw or leave the screen.
  ctx().get<UtilServices>().openUrl = nullptr;
  navigate({route<AboutScreen>(routes::kAbout)}, routes::kAbout);
  QTest::mouseClick(window.findChild<AboutLink*>("aboutWebsiteLink"), Qt::LeftButton);
  ctx().get<UtilServices>().openUrl = [](const QUrl&) { return false; };
  QTest::mouseClick(window.findChild<AboutLink*>("aboutPrivacyLink"), Qt::LeftButton);
  EXPECT_EQ(navigator->currentRoute(), routes::kAbout);
}

}  // namespace
}  // namespace app
