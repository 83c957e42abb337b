/*
 * Checks what the helpers make of stored settings: texts for the age of the server list, digits
 * and countries, and the connection flags. Before each test the fixture starts the storage, then
 * puts a virtual clock set to noon UTC into the context and replaces both translators with markers
 * such as <key> or <key:count>. A test then writes to the store and calls a helper with the same
 * context, so an expected text shows both the key and the count that were chosen.
 */
#include "app/data/storage/stored_settings_helpers.h"

#include <gtest/gtest.h>

#include "app/core/context.h"
#include "app/core/utils/country/countries.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/storage_keys.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/support/virtual_time.h"

namespace app {
namespace {

class StoredSettingsHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.start();
    // The ages below are measured from this clock; with the real one, the rows that sit exactly on
    // a limit would shift.
    context().put<Scheduler>(std::make_unique<test_support::VirtualTime>(now));
    services().translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    services().translatePlural = [](std::string_view key, std::int64_t count,
                                    const std::vector<std::string>&) {
      return "<" + std::string(key) + ":" + std::to_string(count) + ">";
    };
  }
  UtilServices& services() { return fixture.ctx->get<UtilServices>(); }
  Context& context() { return *fixture.ctx; }

  test::StorageFixture fixture;
  QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
};

TEST_F(StoredSettingsHelpers, LastUpdateTexts) {
  EXPECT_EQ(generateLastUpdateServersText(context()), "<updateConnections>");
  // No text is given below six hours, and exactly six hours already counts. Counts are cut, not
  // rounded: 30 hours is 1 day, and 20 days are 2 weeks although 20 / 7 is nearly 3.
  const std::pair<qint64, std::optional<std::string>> cases[] = {
      {5 * 3600, std::nullopt},
      {6 * 3600, "<lastUpdatedHoursAgo:6>"},
      {30 * 3600, "<lastUpdatedDaysAgo:1>"},
      {3 * 86400, "<lastUpdatedDaysAgo:3>"},
      {8 * 86400, "<lastUpdatedWeeksAgo:1>"},
      {20 * 86400, "<lastUpdatedWeeksAgo:2>"},
      {45 * 86400, "<lastUpdatedMonthsAgo:1>"},
      {400 * 86400, "<lastUpdatedYearsAgo:1>"},
      {800 * 86400, "<lastUpdatedYearsAgo:2>"},
  };
  for (const auto& [age, text] : cases) {
    // Each row overwrites the stored time, so the rows do not depend on one another.
    fixture.store().setLastUpdateServers(now.addSecs(-age));
    EXPECT_EQ(generateLastUpdateServersText(context()), text) << age;
  }
}

TEST_F(StoredSettingsHelpers, LanguageAndCountry) {
  fixture.store().setLanguage("ar");
  EXPECT_TRUE(isLanguageRTL(context()));
  // The stored language decides the direction: "ar" turns the two-byte digit into 5, and "fa"
  // turns 5 into those same two bytes.
  EXPECT_EQ(toSpecificLanguage(context(), "\xDB\xB5"), "5");
  fixture.store().setLanguage("fa");
  EXPECT_EQ(toSpecificLanguage(context(), "5"), "\xDB\xB5");
  // The country falls back in steps: an explicit code wins over the stored one, and with neither
  // the result is "Other".
  EXPECT_EQ(getVpnServiceCountry(context(), std::nullopt).name, "Other");
  fixture.store().set(storage_keys::kSelectedCountry, "DEU");
  EXPECT_EQ(getVpnServiceCountry(context(), std::nullopt).name, "Germany");
  EXPECT_EQ(getVpnServiceCountry(context(), std::string("IRN")).name, "Iran (Islamic Republic of)");
}

TEST_F(StoredSettingsHelpers, ConnectionFlagsAreKeptAndStored) {
  // The force flag has to reach both the ProcessValues in the context and the store.
  setIsConnectedToForceVpn(context(), true);
  setIsConnectedNormalVpn(context(), false);
  EXPECT_TRUE(context().get<ProcessValues>().isConnectedToForceVpn());
  EXPECT_TRUE(fixture.store().isConnectedToForceVpn());
  EXPECT_FALSE(fixture.store().isConnectedNormalVpn());
}

}  // namespace
}  // namespace app
