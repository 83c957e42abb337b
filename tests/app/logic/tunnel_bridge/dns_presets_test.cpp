/*
 * Checks the table of DNS presets and the address pair derived from the user's choice. getDns
 * builds the table, and the two address functions take the first and second server of the chosen
 * preset, with child protection changing the result only when no preset is chosen. The settings
 * supply the choice on the first lookup; after that the process-wide value answers, so later
 * changes must be made there.
 */
#include "app/logic/tunnel_bridge/dns_presets.h"

#include "tests/app/logic/logic_fixture.h"

namespace app {
namespace {

class DnsPresets : public test::LogicFixture {};

TEST_F(DnsPresets, TableHasFivePresetsInIndexOrder) {
  const auto presets = getDns(ctx());
  // A fatal check, because the loop below indexes the expected list by the size of the returned
  // one.
  ASSERT_EQ(presets.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"t:none", "null"},
      {"t:blockMalware",
       R"({"hosts":{"domain:googleapis.cn":"googleapis.com"},"servers":["1.1.1.2","1.0.0.2"]})"},
      {"t:blockAdultContent",
       R"({"hosts":{"domain:googleapis.cn":"googleapis.com"},"servers":[{"address":"1.1.1.3","skipFallback":true},"1.0.0.3"],"queryStrategy":"UseIP"})"},
      {"t:developerDns",
       R"({"hosts":{"domain:googleapis.cn":"googleapis.com"},"servers":["178.22.122.100"]})"},
      {"t:blockAds",
       R"({"hosts":{"domain:googleapis.cn":"googleapis.com"},"servers":["94.140.14.14","94.140.15.15"]})"},
  };
  for (std::size_t i = 0; i < presets.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(presets[i].title, expected[i].first);
    // "null" stands for an entry without a DNS object, which only the first one is.
    EXPECT_EQ(presets[i].dns ? json::dump(presets[i].dns->toJson()) : "null", expected[i].second);
  }
}

TEST_F(DnsPresets, EachCallBuildsAFreshTable) {
  auto first = getDns(ctx());
  // If the table were shared between calls, the next one would show no servers here instead of
  // two.
  first[1].dns->servers.clear();
  EXPECT_EQ(getDns(ctx())[1].dns->servers.size(), 2u);
}

TEST_F(DnsPresets, AddressPairsWithAndWithoutChildProtection) {
  struct Case {
    std::string index;
    std::string first, second;                    // child protection off
    std::string protectedFirst, protectedSecond;  // on
  };
  const std::vector<Case> cases = {
      {"0", "8.8.8.8", "8.8.8.8", "1.1.1.3", "1.1.1.3"},
      {"1", "1.1.1.2", "1.0.0.2", "1.1.1.2", "1.0.0.2"},
      {"2", "1.1.1.3", "1.0.0.3", "1.1.1.3", "1.0.0.3"},
      {"3", "178.22.122.100", "178.22.122.100", "178.22.122.100", "178.22.122.100"},
      {"4", "94.140.14.14", "94.140.15.15", "94.140.14.14", "94.140.15.15"},
      // A stored index that names no preset counts as "none".
      {"5", "8.8.8.8", "8.8.8.8", "1.1.1.3", "1.1.1.3"},
      {"-1", "8.8.8.8", "8.8.8.8", "1.1.1.3", "1.1.1.3"},
      {"abc", "8.8.8.8", "8.8.8.8", "1.1.1.3", "1.1.1.3"},
      {"", "8.8.8.8", "8.8.8.8", "1.1.1.3", "1.1.1.3"},
      {" 1", "8.8.8.8", "8.8.8.8", "1.1.1.3", "1.1.1.3"},
      {"1.0", "8.8.8.8", "8.8.8.8", "1.1.1.3", "1.1.1.3"},
      {"99999999999999999999", "8.8.8.8", "8.8.8.8", "1.1.1.3", "1.1.1.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("index \"" + c.index + "\"");
    selectDns(c.index);
    setChildProtection(false);
    EXPECT_EQ(getSelectedDnsAddress(ctx()), c.first);
    EXPECT_EQ(getSelectedDnsAddress2(ctx()), c.second);
    // Switched without selecting the DNS again, so the protection state has to be read at each
    // lookup.
    setChildProtection(true);
    EXPECT_EQ(getSelectedDnsAddress(ctx()), c.protectedFirst);
    EXPECT_EQ(getSelectedDnsAddress2(ctx()), c.protectedSecond);
  }
}

TEST_F(DnsPresets, TheChoiceIsReadFromTheSettingsOnce) {
  store().setSelectedDns("4");
  EXPECT_EQ(getSelectedDnsAddress(ctx()), "94.140.14.14");
  // Later changes go through the process-wide value, as the DNS screen makes them.
  store().setSelectedDns("1");
  // The settings now say 1, but the first lookup has already fixed the choice at 4.
  EXPECT_EQ(getSelectedDnsAddress(ctx()), "94.140.14.14");
  ctx().get<ProcessValues>().setSelectedDns("1");
  EXPECT_EQ(getSelectedDnsAddress(ctx()), "1.1.1.2");
}

}  // namespace
}  // namespace app
