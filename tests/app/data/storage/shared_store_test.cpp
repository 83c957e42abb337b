/*
 * Checks the texts that SharedStore writes under its keys, the values its getters give back from
 * whole, missing or damaged texts, and the order in which its clearing operations touch keys.
 * Every fixture test starts a new context on its own temporary folder, acts through store(), then
 * looks at the raw text, the typed getter or the preferences beneath. Tests that care about order
 * attach a change observer only around the operation they measure. The ProcessValues of the same
 * context are checked beside the store, because the token lives in both and the connection flags
 * can differ between them.
 */
#include "app/data/storage/shared_store.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/data/storage/process_values.h"
#include "app/data/storage/storage_hooks.h"
#include "tests/app/data/storage/storage_fixture.h"

namespace app {
namespace {

namespace keys = storage_keys;
using Keys = std::vector<std::string>;

// GoogleTest builds a new object of this class for each test, so each gets its own folder and no
// stored key carries over from one test to the next.
class SharedStoreTest : public ::testing::Test, public test::StorageFixture {
 protected:
  void SetUp() override { start(); }
  // The preferences under the store, needed for what the tests do not ask of SharedStore itself:
  // observing changes and asking whether a key is present whatever its text.
  PreferencesStore& prefs() { return storage().prefs(); }
};

TEST_F(SharedStoreTest, EncryptedValuesRoundTrip) {
  ASSERT_TRUE(store().setEncrypted(keys::kWarpIdentity, "hello"));
  const std::string hex = *store().get(keys::kWarpIdentity);
  // 5 bytes fill up to one 16-byte block, and each byte is written as two hex digits: 16 * 2 = 32.
  EXPECT_EQ(hex.size(), 32u);  // 5 bytes pad to one block
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(store().getEncrypted(keys::kWarpIdentity), "hello");

  ASSERT_TRUE(store().setEncrypted(keys::kWarpIdentity, "0123456789abcdef"));
  // A text that already fills its block still gets padding, so 16 bytes become 32 and then 64
  // digits. Without that extra block a reader could not tell padding from text.
  EXPECT_EQ(store().get(keys::kWarpIdentity)->size(), 64u);  // a whole block of padding
  EXPECT_EQ(store().getEncrypted(keys::kWarpIdentity), "0123456789abcdef");

  // An empty text is not stored; a missing key reads as "".
  ASSERT_TRUE(store().setEncrypted(keys::kWarpIdentity, ""));
  // Storing "" reports success yet leaves the earlier value in place, so it cannot be used to
  // erase a key.
  EXPECT_EQ(store().getEncrypted(keys::kWarpIdentity), "0123456789abcdef");
  EXPECT_EQ(store().getEncrypted(keys::kSelectedProtocol), "");
}

TEST_F(SharedStoreTest, TokenUsesItsOwnPair) {
  ASSERT_TRUE(store().setEncryptedToken("tok-123"));
  EXPECT_EQ(store().getEncryptedToken(), "tok-123");
  // The general reader decrypts with a different pair, so it must not yield the token; whatever it
  // gives instead is left open.
  EXPECT_NE(store().getEncrypted(keys::kToken), "tok-123");
  // Storing the token also updates the process-wide copy, with no restart or separate call.
  EXPECT_EQ(ctx->get<ProcessValues>().token(), "tok-123");
}

TEST_F(SharedStoreTest, JsonValuesAndTheirDamage) {
  // "b" stands before "a" on purpose: ordered_json keeps insertion order, whereas a sorting JSON
  // type would write "a" first and fail the text comparisons below.
  const nlohmann::ordered_json dashboard = {{"b", 1}, {"a", {"x", "y"}}};
  ASSERT_TRUE(store().setEncryptedJson(keys::kLoginRp, dashboard));
  EXPECT_EQ(store().getEncryptedJson(keys::kLoginRp)->dump(), R"({"b":1,"a":["x","y"]})");
  ASSERT_TRUE(store().setJson(keys::kAppColors, dashboard));
  EXPECT_EQ(*store().get(keys::kAppColors), R"({"b":1,"a":["x","y"]})");
  EXPECT_EQ(store().getJson(keys::kAppColors), dashboard);

  // Damaged stored texts: bad hex, bad padding, not UTF-8 after decryption, not JSON.
  store().setEncrypted(keys::kSelectedVpnService, "not json");
  const std::string notJson = *store().get(keys::kSelectedVpnService);
  // "not json" is 8 bytes, so one block and 32 digits; its first 16 digits are valid hex but only
  // 8 bytes, half a block, which cannot be decrypted.
  const std::string truncated = notJson.substr(0, 16);
  // The samples fail at successive stages: "zz" is no hex, the truncated one is no whole block,
  // the 32 zeros are a whole block that was never encrypted from a text, and the last decrypts
  // properly but does not parse.
  for (const std::string& raw : {std::string("zz"), truncated, std::string(32, '0'), notJson}) {
    SCOPED_TRACE(raw);
    store().set(keys::kLoginRp, raw);
    EXPECT_EQ(store().getEncryptedJson(keys::kLoginRp), std::nullopt);
  }
  store().set(keys::kLoginRp, "zz");
  // The same damage shows differently by reader: the text getter gives "", the JSON getter gives
  // nullopt.
  EXPECT_EQ(store().getEncrypted(keys::kLoginRp), "");
  EXPECT_EQ(store().getEncryptedJson(keys::kInternetProviderType), std::nullopt);
  store().set(keys::kAppColors, "{");
  EXPECT_EQ(store().getJson(keys::kAppColors), std::nullopt);
}

// A raw text to put under a key, written with set() and so never encrypted. Both pointers refer to
// string literals, so nothing is owned or freed here.
struct Seed {
  const char* key;
  const char* value;
};

// Reading with an empty store, and with seeded (possibly damaged) texts.
TEST_F(SharedStoreTest, ReadersGiveTheirDefaults) {
  SharedStore& s = store();
  EXPECT_EQ(s.getLanguage(), "fa");
  EXPECT_EQ(s.getTheme(), "light");
  EXPECT_EQ(s.getSelectedDns(), "0");
  EXPECT_EQ(s.getShareVPN(), "0");
  EXPECT_EQ(s.getKillSwitch(), "0");
  EXPECT_EQ(s.getIsCurrentConfigFastest(), "0");
  EXPECT_EQ(s.getIsCurrentConfigBalancerFastest(), "0");
  EXPECT_EQ(s.getDomainRoutingMode(), "Exclusive");
  EXPECT_EQ(s.getSplitRoutingMode(), "Exclusive");
  EXPECT_EQ(s.getAppName(), "");
  EXPECT_EQ(s.getCacheVersion(), "");
  EXPECT_EQ(s.getRemoteBaseUrl(), "");
  EXPECT_EQ(s.getSelectedCountry(), "");
  // Times with nothing stored give nullopt rather than a made-up moment, while the counters below
  // give zero.
  EXPECT_EQ(s.getVpnStartTime(), std::nullopt);
  EXPECT_EQ(s.getInterfaceAdapter(), InterfaceAdapterMode::TUNNEL);
  EXPECT_EQ(s.getSplitTunnelMode(), 0);
  EXPECT_EQ(s.getSendTrafficTime(), 0);
  EXPECT_EQ(s.getUsageTrafficUp(), 0.0);
  EXPECT_EQ(s.getLastUpdateServers(), std::nullopt);
  EXPECT_EQ(s.getProxyTrafficLastSyncTime(), std::nullopt);
  // One check for seven flags: if any of them defaults to true it fails, without telling which.
  EXPECT_FALSE(s.isDirectDomain() || s.getShowSystemApps() || s.isGpsSpoofingOn() ||
               s.getIsExpire() || s.isConnectedToForceVpn() || s.isConnectedNormalVpn() ||
               s.isDirectSelectedApp());
  // Damaged numbers and dates give the default too.
  s.set(keys::kSendTrafficTime, "ten");
  // A number must be valid to its last character: a parser that stops at the first bad one would
  // read "1.2.3" as 1.2 instead of giving the default.
  s.set(keys::kUsageTrafficUp, "1.2.3");
  s.set(keys::kLastUpdateServers, "yesterday");
  EXPECT_EQ(s.getSendTrafficTime(), 0);
  EXPECT_EQ(s.getUsageTrafficUp(), 0.0);
  EXPECT_EQ(s.getLastUpdateServers(), std::nullopt);
}

TEST_F(SharedStoreTest, SettersWriteTheirTexts) {
  SharedStore& s = store();
  s.setDirectDomain(true);
  s.setIsExpire(false);
  s.setGpsSpoofingOn();
  s.setCacheVersion();
  s.setInterfaceAdapter(InterfaceAdapterMode::PROXY);
  s.setSendTrafficTime(15);
  s.setUsageTrafficDown(2048);
  EXPECT_EQ(s.get(keys::kDirectDomain), "1");
  EXPECT_EQ(s.get(keys::kIsExpire), "0");
  EXPECT_EQ(s.get(keys::kGpsSpoofing), "1");
  // setCacheVersion takes no argument, so this literal has to change together with the version the
  // store writes.
  EXPECT_EQ(s.get(keys::kCacheVersion), "2.4.0");
  EXPECT_EQ(s.get(keys::kInterfaceAdapter), "PROXY");
  EXPECT_EQ(s.getInterfaceAdapter(), InterfaceAdapterMode::PROXY);
  EXPECT_EQ(s.getSendTrafficTime(), 15);
  // A whole number is stored with ".0", so the text differs from the integer passed in.
  EXPECT_EQ(s.get(keys::kUsageTrafficDown), "2048.0");
  EXPECT_EQ(s.getUsageTrafficDown(), 2048.0);
  s.set(keys::kInterfaceAdapter, "tunnel");
  EXPECT_EQ(s.getInterfaceAdapter(), InterfaceAdapterMode::TUNNEL);
}

// Each row pins one rule of the format: whole numbers keep ".0", very large and very small ones
// take an exponent, a positive exponent has its sign, and exponents are not padded (1.5e-7, where
// printf would give 1.5e-07). Stored texts depend on these forms.
TEST(SharedStoreFormats, RealsInTheirShortestForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0, "0.0"},
               {1234, "1234.0"},
               {-3, "-3.0"},
               {0.1, "0.1"},
               {12.5, "12.5"},
               {1e21, "1e+21"},
               {1.5e-7, "1.5e-7"},
               {123456789.125, "123456789.125"},
               {2.5e-300, "2.5e-300"},
               {1e-5, "1e-5"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SharedStore::formatDouble(c.value), c.text);
    EXPECT_EQ(std::stod(c.text), c.value) << c.text;  // reads back to the same number
  }
}

// A UTC time ends in "Z" and a local one has no suffix, so the text alone decides how it is read
// back. Milliseconds are written even when they are zero.
TEST(SharedStoreFormats, TimesAsIso8601) {
  const QDateTime utc(QDate(2024, 3, 1), QTime(10, 20, 30, 456), Qt::UTC);
  EXPECT_EQ(SharedStore::formatTime(utc), "2024-03-01T10:20:30.456Z");
  EXPECT_EQ(SharedStore::parseTime("2024-03-01T10:20:30.456Z"), utc);
  const QDateTime local(QDate(2024, 3, 1), QTime(10, 20, 30, 0));
  EXPECT_EQ(SharedStore::formatTime(local), "2024-03-01T10:20:30.000");
  EXPECT_EQ(SharedStore::parseTime("2024-03-01T10:20:30.000"), local);
  EXPECT_EQ(SharedStore::parseTime(""), std::nullopt);
  // Month 13 has the right shape but is no date, so it gives nullopt instead of rolling over into
  // the next year.
  EXPECT_EQ(SharedStore::parseTime("2024-13-45"), std::nullopt);
}

TEST_F(SharedStoreTest, BothTrafficTotalsInOneWrite) {
  std::vector<std::string> changed;
  prefs().setChangeObserver([&](std::string_view key) { changed.emplace_back(key); });
  EXPECT_TRUE(store().setUsageTraffic(300, 2048.5));
  EXPECT_EQ(changed, (Keys{"usageTrafficUp", "usageTrafficDown"}));
  // The observer holds a reference to the local list, so it is detached before the restart and
  // before the list goes out of scope.
  prefs().setChangeObserver({});
  // Reading after a restart shows that both totals reached the file, not just the memory of the
  // first context.
  restart();
  EXPECT_EQ(store().get(keys::kUsageTrafficUp), "300.0");
  EXPECT_EQ(store().get(keys::kUsageTrafficDown), "2048.5");
}

// The choice goes by the current language, then English, then nothing. With no language stored the
// default "fa" picks the Persian name; "tr" has no entry and falls back to "en"; an object with
// only "fa" then gives nullopt, so "fa" is not a last resort.
TEST_F(SharedStoreTest, LanguageOfATranslationsObject) {
  const nlohmann::ordered_json translations = {{"en", "Germany"}, {"fa", "آلمان"}};
  EXPECT_EQ(store().getLanguage(translations), "آلمان");
  store().setLanguage("tr");
  EXPECT_EQ(store().getLanguage(translations), "Germany");
  EXPECT_EQ(store().getLanguage(nlohmann::ordered_json{{"fa", "x"}}), std::nullopt);
}

// Counts the calls, so a row can require exactly one or none.
class RecordingHooks : public StorageHooks {
 public:
  void cleanControllerVars() override { ++calls; }
  int calls = 0;
};

// One table for the clearing orders and the split-tunnel mode fallbacks: each row seeds the
// store, runs an operation and lists the keys changed in order and what is left.
struct Row {
  const char* name;
  std::vector<Seed> seed;
  std::function<void(SharedStore&)> run;
  // Compared whole: a missing key, an extra one or a changed order fails the row.
  Keys changed;       // keys written or removed, in order
  // Only presence is checked, and a key left out of this list is not checked at all.
  Keys kept;          // keys still present afterwards
  const char* token;  // the process-wide token afterwards
  int hookCalls;
  // Empty skips the check, while 0 is a real expectation; rows that leave the mode alone pass {}.
  std::optional<int> splitTunnelMode;  // getSplitTunnelMode afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of the bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Holds more than any one operation clears, so keys that must survive are there to be missed. The
// token is absent because the test stores it through setEncryptedToken, which also fills
// ProcessValues. A "00" under an encrypted key is no real cipher text, which is fine as these rows
// never read the value.
const std::vector<Seed> kEverything = {
    {"username", "u"},          {"password", "p"},
    {"authDataKey", "a"},       {"isCurrentConfigFastestKey", "1"},
    {"loginRpKey", "00"},       {"selectedCountry", "DE"},
    {"selectedProtocol", "00"}, {"selectedVpnService", "00"},
    {"appTheme", "dark"},       {"appDescriptionKey", "d"},
    {"warpIdentityKey", "00"},  {"internetProviderTypeKey", "00"},
    {"currentLanguage", "en"}};

const Keys kIdentity = {"username", "password", "tokenKey", "authDataKey"};
const Keys kCache = {"isCurrentConfigFastestKey", "loginRpKey",         "selectedCountry",
                     "selectedProtocol",          "selectedVpnService", "appTheme",
                     "appDescriptionKey",         "warpIdentityKey"};

// Takes the first list by value, so the shared constants stay unchanged. For the full clear it
// gives 4 + 8 = 12 keys, identity first.
Keys join(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ClearingAndModes : public SharedStoreTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ClearingAndModes, Table) {
  const Row& row = GetParam();
  RecordingHooks hooks;
  // The store gets a pointer to a local it does not own, so the hook may be called only while this
  // body runs.
  store().setHooks(&hooks);
  for (const auto& s : row.seed) store().set(s.key, s.value);
  store().setEncryptedToken("the-token");
  // Shows the token was there beforehand, so an empty one after the operation is the work of that
  // operation.
  EXPECT_EQ(ctx->get<ProcessValues>().token(), "the-token");

  Keys changed;
  // Attached after the seeding, or the seeds' own writes would head the list.
  prefs().setChangeObserver([&](std::string_view k) { changed.emplace_back(k); });
  row.run(store());
  prefs().setChangeObserver({});

  EXPECT_EQ(changed, row.changed);
  for (const auto& k : row.kept) {
    EXPECT_TRUE(prefs().contains(k)) << k;
  }
  EXPECT_EQ(ctx->get<ProcessValues>().token(), row.token);
  EXPECT_EQ(hooks.calls, row.hookCalls);
  if (row.splitTunnelMode) {
    EXPECT_EQ(store().getSplitTunnelMode(), *row.splitTunnelMode);
  }
}

// The last rows fix how the split-tunnel mode is read. A stored integer wins over the older flag.
// Absent or empty text falls back to that flag, "1" giving 2 and "0" giving 0. Text that is not an
// integer gives 0 even when the flag is "1". Row names become test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClearingAndModes,
    ::testing::Values(Row{"ClearUserIdentity",
                          kEverything,
                          [](SharedStore& s) { s.clearUserIdentity(); },
                          kIdentity,
                          {"loginRpKey", "appTheme", "currentLanguage"},
                          "",
                          0,
                          {}},
                      Row{"ClearCache",
                          kEverything,
                          [](SharedStore& s) { s.clearCache(); },
                          join(kIdentity, kCache),
                          {"internetProviderTypeKey", "currentLanguage"},
                          "",
                          1,
                          {}},
                      Row{"ClearCacheKeepingIdentities",
                          kEverything,
                          [](SharedStore& s) { s.clearCache(true); },
                          kCache,
                          {"tokenKey", "username", "internetProviderTypeKey"},
                          "the-token",
                          1,
                          {}},
                      Row{"ClearVpnCache",
                          kEverything,
                          [](SharedStore& s) { s.clearVpnCache(); },
                          {"loginRpKey", "selectedVpnService", "internetProviderTypeKey",
                           "selectedProtocol", "warpIdentityKey"},
                          {"tokenKey", "appTheme", "selectedCountry", "isCurrentConfigFastestKey"},
                          "the-token",
                          0,
                          {}},
                      Row{"SetModeOne",
                          {},
                          [](SharedStore& s) { s.setSplitTunnelMode(1); },
                          {"splitTunnelModeKey", "directSelectedAppKey"},
                          {},
                          "the-token",
                          0,
                          1},
                      Row{"SetModeZero",
                          {{"directSelectedAppKey", "1"}},
                          [](SharedStore& s) { s.setSplitTunnelMode(0); },
                          {"splitTunnelModeKey", "directSelectedAppKey"},
                          {},
                          "the-token",
                          0,
                          0},
                      Row{"ModeNotAnInteger",
                          {{"splitTunnelModeKey", "abc"}, {"directSelectedAppKey", "1"}},
                          [](SharedStore&) {},
                          {},
                          {},
                          "the-token",
                          0,
                          0},
                      Row{"ModeEmptyWithOlderFlag",
                          {{"splitTunnelModeKey", ""}, {"directSelectedAppKey", "1"}},
                          [](SharedStore&) {},
                          {},
                          {},
                          "the-token",
                          0,
                          2},
                      Row{"ModeAbsentWithOlderFlag",
                          {{"directSelectedAppKey", "1"}},
                          [](SharedStore&) {},
                          {},
                          {},
                          "the-token",
                          0,
                          2},
                      Row{"ModeAbsentWithoutOlderFlag",
                          {{"directSelectedAppKey", "0"}},
                          [](SharedStore&) {},
                          {},
                          {},
                          "the-token",
                          0,
                          0},
                      Row{"ModeStoredWins",
                          {{"splitTunnelModeKey", "1"}, {"directSelectedAppKey", "0"}},
                          [](SharedStore&) {},
                          {},
                          {},
                          "the-token",
                          0,
                          1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SharedStoreTest, ProcessValuesAreReadOnceAtFirstUse) {
  store().setRemoteBaseUrl("api.one");
  store().setSelectedDns("2");
  store().setIsConnectedNormalVpn(true);
  // The first use has to come after the three writes above, because the values are taken from the
  // store at this moment.
  auto& values = ctx->get<ProcessValues>();
  EXPECT_EQ(values.remoteBase(), "api.one");
  EXPECT_EQ(values.selectedDns(), "2");
  EXPECT_TRUE(values.isConnectedNormalVpn());
  EXPECT_FALSE(values.isConnectedToForceVpn());

  // Later store writes do not reach them; their own setters do, and store the flags.
  store().setRemoteBaseUrl("api.two");
  store().setIsConnectedNormalVpn(false);
  EXPECT_EQ(values.remoteBase(), "api.one");
  EXPECT_TRUE(values.isConnectedNormalVpn());
  // Goes the other way from the store's setter: it changes the process-wide flag and the stored
  // one together.
  values.setIsConnectedToForceVpn(true);
  EXPECT_TRUE(values.isConnectedToForceVpn());
  EXPECT_TRUE(store().isConnectedToForceVpn());
}

}  // namespace
}  // namespace app
