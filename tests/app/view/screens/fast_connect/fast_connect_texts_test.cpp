// The progress line of the fast-connect search and the provider texts.
#include "app/view/screens/fast_connect/fast_connect_texts.h"

#include <gtest/gtest.h>

#include "tests/app/logic/logic_fixture.h"

namespace app {
namespace {

class FastConnectTexts : public test::LogicFixture {};

// The texts are compared as keys with the prefix "t:", so no real translation is involved.
TEST_F(FastConnectTexts, ProgressLineByShare) {
  const auto& services = ctx().get<UtilServices>();
  // Covers the edges of the steps. 0.1 still has the first text, and a share just above it has the
  // second, though both are written as 10%. Shares outside 0 to 1 fall back to the first text, but
  // the percentage is not clamped: 1.2 gives 120% and -0.1 gives -10%.
  const struct {
    double progress;
    const char* key;
    const char* en;
    const char* fa;
  } cases[] = {
      {0, "t:connectionTestingDes1", "0%", "۰٪"},
      {0.1, "t:connectionTestingDes1", "10%", "۱۰٪"},
      {0.1000001, "t:connectionTestingDes2", "10%", "۱۰٪"},
      {0.125, "t:connectionTestingDes2", "13%", "۱۳٪"},
      {0.25, "t:connectionTestingDes2", "25%", "۲۵٪"},
      {0.5, "t:connectionTestingDes3", "50%", "۵۰٪"},
      {0.8, "t:connectionTestingDes4", "80%", "۸۰٪"},
      {1, "t:connectionTestingDes5", "100%", "۱۰۰٪"},
      {1.2, "t:connectionTestingDes1", "120%", "۱۲۰٪"},
      {-0.1, "t:connectionTestingDes1", "-10%", "-۱۰٪"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    const ProgressLine en = progressLine(c.progress, services, "en");
    EXPECT_EQ(en.text, c.key);
    EXPECT_EQ(en.percent, c.en);
    const ProgressLine fa = progressLine(c.progress, services, "fa");
    EXPECT_EQ(fa.text, c.key);
    EXPECT_EQ(fa.percent, c.fa);
  }
  // Arabic writes its own digits and percent sign too.
  EXPECT_EQ(progressLine(0.25, services, "ar").percent, "\u0662\u0665\u066A");
  // NaN passes no comparison and has no integer value, so it needs its own result, which is 0%.
  EXPECT_EQ(progressLine(std::nan(""), services, "en").percent, "0%");
}

TEST_F(FastConnectTexts, ProviderNameAndPicture) {
  ISP mci;
  mci.iconCode = "mci";
  mci.langs = Json{{"en", "MCI"}, {"fa", "همراه اول"}};
  store().setLanguage("fa");
  EXPECT_EQ(providerName(store(), mci), "همراه اول");
  store().setLanguage("tr");
  EXPECT_EQ(providerName(store(), mci), "MCI");
  // Turkish falls back to English only. With just a Persian name the result is empty, not the
  // Persian text.
  mci.langs = Json{{"fa", "همراه اول"}};
  EXPECT_EQ(providerName(store(), mci), "");
  // A provider without any names gives an empty text too, while its picture depends on iconCode
  // alone.
  mci.langs.reset();
  EXPECT_EQ(providerName(store(), mci), "");
  EXPECT_EQ(providerPicture(mci), "assets/images/mci.png");
}

}  // namespace
}  // namespace app
