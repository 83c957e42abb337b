/*
 * Reads a whole dashboard document into the data model and writes it back, checking the values,
 * the side effects and the failures. The fixture parses dashboard.json for each test and hands the
 * reader one RecordingEnv, whose recorded effects are inspected after the read together with the
 * tokens passed to a callback. That environment carries state from one read to the next, so the
 * number of read() calls matters: an empty user name noted by the first changes the server names
 * of the second. The tests after the fixture use small documents, so that a failure there points
 * to a single rule.
 */
#include <gtest/gtest.h>

#include "app/data/models/login_rp.h"
#include "tests/app/data/models/recording_env.h"

namespace app {
namespace {

using testing::readDataFile;
using testing::RecordingEnv;

class DashboardFixture : public ::testing::Test {
 protected:
  Json document = json::parse(readDataFile("dashboard.json"));
  RecordingEnv r;
  std::vector<std::string> tokens;

  // Leaves the document in place, so a test may read it again; tokens and effects then add up in
  // the same fixture. GoogleTest builds a new fixture for each test, so nothing carries over
  // between tests.
  Data read() {
    return Data::fromJson(document, r.env, [this](const std::string& t) { tokens.push_back(t); });
  }
};

// An empty list and an absent one are different: a country whose server list ends up empty is
// dropped, while a missing "servers" or "countries" key leaves the entry in place with no list.
TEST_F(DashboardFixture, FiltersEmptyCountriesAndGroupsButKeepsThoseWithoutLists) {
  Data d = read();
  ASSERT_TRUE(d.services);
  std::vector<std::string> ids;
  for (const auto& g : *d.services) ids.push_back(*g.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"g1", "g3", "g4"}));
  ASSERT_EQ(d.services->at(0).countries->size(), 1u);  // France had no servers
  EXPECT_EQ(d.services->at(1).countries->size(), 1u);  // USA has no "servers" key: stays
  EXPECT_FALSE(d.services->at(1).countries->at(0).servers);
  EXPECT_FALSE(d.services->at(2).countries);
}

TEST_F(DashboardFixture, SkipsServersWithoutEssentialsOrThatFailToRead) {
  Data d = read();
  const auto& servers = *d.services->at(0).countries->at(0).servers;
  // Must stop the test on a mismatch, since the lines below index both entries.
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[0].id, "s1");
  EXPECT_EQ(servers[1].id, "s5");
}

// The country's icon, code and name translations are seen on the server itself, so code that holds
// only a VpnService needs no way back to its country.
TEST_F(DashboardFixture, CountryValuesOverrideTheServers) {
  Data d = read();
  const VpnService& s1 = d.services->at(0).countries->at(0).servers->at(0);
  EXPECT_EQ(s1.iconPath, "https://img.test/de.svg");
  EXPECT_EQ(s1.code, "DEU");
  EXPECT_EQ(s1.countryNameTranslations->value().at("fa"), "آلمان");
}

TEST_F(DashboardFixture, ReadsServersFlagsProtocolsAndCoreConfig) {
  Data d = read();
  const auto& servers = *d.services->at(0).countries->at(0).servers;
  const VpnService& s1 = servers[0];
  EXPECT_EQ(s1.name, "DE-1:premium");  // no user without a user name read yet
  EXPECT_EQ(s1.protocolType, ProtocolType::v2ray_protocol);
  EXPECT_EQ(s1.isReadyToApply, true);
  ASSERT_TRUE(s1.config.coreConfig);
  // Compared as compact text, which also pins the order of the keys.
  EXPECT_EQ(s1.config.coreConfig->customOutbounds.dump(),
            R"([{"protocol":"vless","tag":"proxy"}])");
  ASSERT_TRUE(s1.config.coreConfig->customRouting);
  EXPECT_EQ(s1.config.coreConfig->customRouting->dump(), R"({"domainStrategy":"AsIs","rules":[]})");
  EXPECT_EQ(s1.config.sni, "cdn.example.test");

  const VpnService& s5 = servers[1];
  EXPECT_EQ(s5.protocolType, ProtocolType::amneziawg_protocol);
  EXPECT_FALSE(s5.config.coreConfig);
  EXPECT_EQ(s5.config.sni, kDefaultSni);
  EXPECT_EQ(s5.isReadyToApply, false);  // 2 is not 1
  EXPECT_EQ(s5.needToSendTrafficUsage, true);
}

TEST_F(DashboardFixture, SideEffectsOfReading) {
  // The model is dropped on purpose: only what the read left in the environment and the callback
  // is checked here.
  read();
  EXPECT_EQ(tokens, (std::vector<std::string>{"tok-123"}));
  EXPECT_TRUE(r.effects.usernameEmpty);
  EXPECT_EQ(r.effects.appNames, (std::vector<std::string>{"Orvanta Pro"}));
  EXPECT_EQ(r.effects.v2rayPingTestLink, "https://ping-test.example.test/generate_204");
  EXPECT_EQ(r.effects.sendTrafficMinutes, 30);
  ASSERT_EQ(r.effects.crashUsers.size(), 1u);
  EXPECT_EQ(r.effects.crashUsers[0].id, "u-7");
  EXPECT_EQ(r.effects.crashUsers[0].username, "");
  // Compared in full and in order: the country's icon comes before the group's, and a URL recorded
  // twice would fail.
  EXPECT_EQ(r.effects.preCacheImages,
            (std::vector<std::string>{"https://img.test/de.svg", "https://img.test/g1.svg"}));
}

// The first read notes the empty user name only after its own servers were named, so it still
// gives "DE-1:premium". The second starts with that note and cuts the name at the colon, giving
// "DE-1".
TEST_F(DashboardFixture, ServerNamesAreCutOnceAUserWithoutUserNameWasRead) {
  read();
  Data again = read();
  EXPECT_EQ(again.services->at(0).countries->at(0).servers->at(0).name, "DE-1");
  EXPECT_EQ(r.effects.crashUsers.size(), 2u);  // the crash reporter's user is noted at every read
}

TEST_F(DashboardFixture, PlansColoursAndDates) {
  Data d = read();
  EXPECT_EQ(d.plans->at(0).trafficAmount, 10.5);
  EXPECT_EQ(d.plans->at(1).trafficAmount, 20.0);
  // Colours are alpha, red, green, blue from the top byte down. Six digits get an opaque alpha, so
  // 1A2B3C becomes FF1A2B3C, while eight digits bring their own, such as 80.
  EXPECT_EQ(d.appColors->button, 0xFF1A2B3Cu);
  EXPECT_EQ(d.appColors->exitButton, 0x80FFFFFFu);
  EXPECT_EQ(d.appColors->backgroundGradient, (std::vector<Argb>{0xFF1A2B3Cu, 0x80FFFFFFu}));
  EXPECT_FALSE(d.appColors->homeHelpButtonColor);
  EXPECT_EQ(d.activePlan->createdAt, (DateTime{2024, 3, 20, 10, 0, 0, 0, 0, false}));
  // The last three fields are milliseconds, microseconds and whether the time is UTC: 0, 123 and
  // true are written as ".000123Z" in the test below.
  EXPECT_EQ(d.activePlan->expireDate, (DateTime{2024, 3, 20, 10, 0, 0, 0, 123, true}));
  EXPECT_EQ(d.globalV2rayServiceConfig->globalRouting->at(0).id, "5");
  EXPECT_EQ(d.backgroundPattren, "World");
}

TEST_F(DashboardFixture, WrittenFormReadsBackToTheSameText) {
  Data d = read();
  Json written = d.toJson();
  EXPECT_EQ(written["appColors"]["button"], "ff1a2b3c");
  EXPECT_EQ(written["appColors"]["backgroundGradient"], "ff1a2b3c,80ffffff");
  EXPECT_EQ(written["activePlan"]["created_at"], "2024-03-20T10:00:00.000");
  EXPECT_EQ(written["activePlan"]["expire_date"], "2024-03-20T10:00:00.000123Z");
  EXPECT_EQ(written["Plans"][0]["traffic_amount"].dump(), "10.5");
  EXPECT_FALSE(written.contains("token"));
  std::vector<std::string> keys;
  // The keys are collected in written order, so moving a field in toJson() fails here even if its
  // value is unchanged.
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "Services", "User", "appColors", "Plans", "appData", "metaData",
                      "global_v2ray_service_config", "pingConfig", "activePlan", "notifications",
                      "sim_isps", "in_queue_plans", "v2ray_ping_test_link", "backgroundPattren",
                      "send_external_config_traffic_in_minutes"}));

  RecordingEnv second;
  // With no empty user name noted, this read keeps names such as "DE-1:premium" whole; cutting
  // them would make the two texts differ.
  second.env.usernameEmpty = false;
  Json rewritten = Data::fromJson(written, second.env).toJson();
  EXPECT_EQ(json::dump(rewritten), json::dump(written));
}

// ---- single rules, each on a small document -------------------------------------------------

Json serverDoc(const char* extra) {
  // The extra text is pasted straight after the last member, so it must be empty or begin with a
  // comma.
  return json::parse(std::string(R"({"id":"s","protocol_type":"openvpn_protocol",)"
                                 R"("authorization_string":{})") +
                     extra + "}");
}

// The value is raw JSON text pasted into the document, so 1, true and null arrive as different
// kinds. No expected value means the flag stays absent.
struct FlagCase {
  const char* value;
  std::optional<bool> expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the JSON text for a failing case
// instead of the bytes of the struct.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.value; }

class ReadyFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ReadyFlag, IntegersAndBooleans) {
  RecordingEnv r;
  // The temporary string behind c_str() lives until the full expression ends, and serverDoc copies
  // the text into its own before that.
  auto s = VpnService::fromJson(
      serverDoc((std::string(R"(,"is_ready_to_apply":)") + GetParam().value).c_str()), r.env);
  EXPECT_EQ(s.isReadyToApply, GetParam().expected) << GetParam().value;
}

// Among integers only 1 means true, so 2 gives false just as 0 does; null gives no value, not
// false.
INSTANTIATE_TEST_SUITE_P(Table, ReadyFlag,
                         ::testing::Values(FlagCase{"1", true}, FlagCase{"2", false},
                                           FlagCase{"0", false}, FlagCase{"true", true},
                                           FlagCase{"false", false},
                                           FlagCase{"null", std::nullopt}));

// The kind of a number counts, not its value: 1 is a valid flag, but 1.0 is refused, and so is an
// index of 5.0.
TEST(VpnServiceRead, WrongKindsFail) {
  RecordingEnv r;
  EXPECT_THROW(VpnService::fromJson(serverDoc(R"(,"is_ready_to_apply":1.0)"), r.env),
               JsonTypeError);
  EXPECT_THROW(VpnService::fromJson(serverDoc(R"(,"index":5.0)"), r.env), JsonTypeError);
  EXPECT_THROW(VpnService::fromJson(serverDoc(R"(,"ip_type_translations":"x")"), r.env),
               JsonTypeError);
  EXPECT_THROW(VpnService::fromJson(serverDoc(R"(,"tags":{})"), r.env), JsonTypeError);
}

TEST(VpnServiceRead, StoredServerKeepsItsOwnCountryValuesAndProtocolName) {
  RecordingEnv r;
  // No country surrounds this server, so nothing overrides its code. The document names
  // protocol_type twice, first openvpn_protocol and then cloak_protocol, and openvpn_protocol is
  // the name written.
  auto s =
      VpnService::fromJson(serverDoc(R"(,"code":"FRA","protocol_type":"cloak_protocol")"), r.env);
  EXPECT_EQ(s.code, "FRA");
  Json out = s.toJson();
  EXPECT_EQ(out["protocol_type"], "openvpn_protocol");
  EXPECT_FALSE(out.contains("ip_type_translations"));
  // The document has no config at all, yet the written one carries the default SNI.
  EXPECT_EQ(out["config"]["sni"], kDefaultSni);
}

// Even false counts as an error, because only null or a missing key means success. The data is
// then ignored though present, and the written form is empty: the message is kept in memory only.
TEST(LoginRpRead, AnyNonNullErrorMakesAnErrorResult) {
  RecordingEnv r;
  auto failed =
      LoginRp::fromJson(json::parse(R"({"error": false, "message": "m", "data": {}})"), r.env);
  EXPECT_TRUE(failed.error);
  EXPECT_EQ(failed.message, "m");
  EXPECT_FALSE(failed.data);
  EXPECT_EQ(json::dump(failed.toJson()), "{}");

  auto ok = LoginRp::fromJson(json::parse(R"({"error": null, "data": {}, "token": "t"})"), r.env);
  EXPECT_FALSE(ok.error);
  ASSERT_TRUE(ok.data);
  EXPECT_EQ(ok.token, "t");
  // The token was read but is not written. The empty data object comes out with its defaults,
  // including the interval of 60.
  EXPECT_EQ(json::dump(ok.toJson()),
            R"({"data":{"v2ray_ping_test_link":"","backgroundPattren":null,)"
            R"("send_external_config_traffic_in_minutes":60}})");
}

// A value of the wrong JSON kind gives a type error, and one whose content cannot be read gives a
// format error. A traffic amount of true counts as the latter, as "ten" does.
TEST(DataRead, DocumentsThatCannotBeRead) {
  enum Kind { kType, kFormat };
  const std::pair<const char*, Kind> cases[] = {
      {R"({"appData": [{"value": "x"}]})", kType},
      {R"({"appData": [{"name": "App Name"}]})", kType},
      {R"({"Plans": [{"traffic_amount": "ten"}]})", kFormat},
      {R"({"Plans": [{"traffic_amount": true}]})", kFormat},
      {R"({"token": 5})", kType},
      {R"({"v2ray_ping_test_link": 5})", kType},
      {R"({"send_external_config_traffic_in_minutes": 30.0})", kType},
      {R"({"appColors": {"button": "#12345G"}})", kFormat},
      {R"({"Services": [{"countries": [{"servers": [5]}]}]})", kType},
  };
  for (const auto& c : cases) {
    const char* doc = c.first;
    RecordingEnv r;
    auto read = [&] { Data::fromJson(json::parse(doc), r.env, [](const std::string&) {}); };
    if (c.second == kType)
      EXPECT_THROW(read(), JsonTypeError) << doc;
    else
      EXPECT_THROW(read(), JsonFormatError) << doc;
  }
}

TEST(DataRead, TrafficIntervalDefaultsTo60WithoutStoringIt) {
  RecordingEnv r;
  Data d = Data::fromJson(json::parse("{}"), r.env);
  EXPECT_EQ(d.sendExternalConfigTrafficInMinutes, 60);
  EXPECT_FALSE(r.effects.sendTrafficMinutes);
  // The first read had no interval and recorded nothing. Its written form states 60 outright, so
  // reading that back does record it.
  Data::fromJson(d.toJson(), r.env);
  EXPECT_EQ(r.effects.sendTrafficMinutes, 60);
}

TEST(DataRead, TrafficAmountFromTextOrNumber) {
  RecordingEnv r;
  for (const char* doc :
       {R"({"Plans":[{"traffic_amount":"10.5"}]})", R"({"Plans":[{"traffic_amount":10.5}]})",
        R"({"Plans":[{"traffic_amount":" 10.5 "}]})"}) {
    EXPECT_EQ(Data::fromJson(json::parse(doc), r.env).plans->at(0).trafficAmount, 10.5) << doc;
  }
}

// A null pointer leaves the key out of the document, which is a different case from an unreadable
// text such as "abc".
struct PlanDateCase {
  const char* createdAt;
  const char* expireDate;
  std::optional<DateTime> created;  // nothing: both dates absent
};

void PrintTo(const PlanDateCase& c, std::ostream* os) {
  *os << (c.createdAt ? c.createdAt : "(none)") << " / "
      << (c.expireDate ? c.expireDate : "(none)");
}

class PlanDates : public ::testing::TestWithParam<PlanDateCase> {};

TEST_P(PlanDates, ReadTogether) {
  const auto& c = GetParam();
  Json doc = Json::object();
  if (c.createdAt) doc["created_at"] = c.createdAt;
  if (c.expireDate) doc["expire_date"] = c.expireDate;
  // Set in each case to show that a failed date does not stop the rest of the plan from being
  // read.
  doc["is_traffic_limit_exceeded"] = true;
  ActivePlan p = ActivePlan::fromJson(doc);
  EXPECT_EQ(p.createdAt, c.created) << (c.createdAt ? c.createdAt : "(none)");
  // Only the presence of the expiry date is checked: one unreadable date must leave both absent.
  EXPECT_EQ(p.expireDate.has_value(), c.created.has_value());
  EXPECT_EQ(p.isTrafficLimitExceeded, true);  // the rest is read in any case
}

// Years such as 1403 are read in the Solar Hijri calendar and converted. 1403-01-01 is 20 March
// 2024; 1403 is leap, so its day 12-30 exists and is 20 March 2025, one day before 1404-01-01. The
// second month has 31 days, so 1403-02-31 is 20 May 2024, and its fraction .250 is dropped. An
// offset is turned into UTC: 13:30 at +03:30 becomes 10:00.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanDates,
    ::testing::Values(PlanDateCase{"1403-01-01 10:00:00", "2025-01-01",
                                   DateTime{2024, 3, 20, 10, 0, 0, 0, 0, false}},
                      PlanDateCase{"1403-12-30T23:59:59", "2025-01-01",
                                   DateTime{2025, 3, 20, 23, 59, 59, 0, 0, false}},
                      PlanDateCase{"1404-01-01", "2025-01-01",
                                   DateTime{2025, 3, 21, 0, 0, 0, 0, 0, false}},
                      PlanDateCase{"1403-02-31 08:30:00.250", "2025-01-01",
                                   DateTime{2024, 5, 20, 8, 30, 0, 0, 0, false}},
                      PlanDateCase{"1404-12-30", "2025-01-01", std::nullopt},  // 1404 is not leap
                      PlanDateCase{"2024-03-20T10:00:00Z", "2025-01-01",
                                   DateTime{2024, 3, 20, 10, 0, 0, 0, 0, true}},
                      PlanDateCase{"2024-03-20T13:30:00+03:30", "2025-01-01",
                                   DateTime{2024, 3, 20, 10, 0, 0, 0, 0, true}},
                      PlanDateCase{"2024-03-20T10:00:00Z", "abc", std::nullopt},
                      PlanDateCase{"2024-03-20T10:00:00Z", nullptr, std::nullopt},
                      PlanDateCase{"2023-02-29", "2025-01-01", std::nullopt}));

// A number in place of a date does not throw, unlike wrong kinds in other fields; it clears the
// valid expiry date as well.
TEST(ActivePlanRead, DateOfAnotherKindLeavesBothAbsent) {
  ActivePlan p =
      ActivePlan::fromJson(json::parse(R"({"created_at": 5, "expire_date": "2024-01-01"})"));
  EXPECT_FALSE(p.createdAt);
  EXPECT_FALSE(p.expireDate);
}

// Leading # signs are dropped, however many. Only six digits get the opaque alpha, so "fff" stays
// 0x00000FFF. Ten digits exceed 32 bits and are refused, as are a leading space and a text with no
// digits.
TEST(AppColorsRead, HexColorTable) {
  struct Case {
    const char* text;
    std::optional<Argb> value;  // nothing: format error
  };
  for (const Case& c :
       {Case{"#1a2b3c", 0xFF1A2B3Cu}, Case{"80FFFFFF", 0x80FFFFFFu}, Case{"##ff0000", 0xFFFF0000u},
        Case{"fff", 0x00000FFFu}, Case{"", std::nullopt}, Case{"#", std::nullopt},
        Case{"12345G", std::nullopt}, Case{"1FF0000000", std::nullopt},
        Case{" #ff0000", std::nullopt}}) {
    if (c.value) {
      EXPECT_EQ(hexColor(c.text), *c.value) << c.text;
    } else {
      EXPECT_THROW(hexColor(c.text), JsonFormatError) << c.text;
    }
  }
  EXPECT_EQ(colorToHexString(0xFFFF0000u), "ffff0000");
  // Padded to eight digits, so the alpha is kept even when it is zero.
  EXPECT_EQ(colorToHexString(0x00000001u), "00000001");
  EXPECT_EQ(listToCommoString({}), "");
}

// An empty gradient is written as an empty text. hexColor refuses that text, so the reader has to
// treat it as a list without colours, neither an error nor an absent value.
TEST(AppColorsRead, EmptyGradientReadsBackAsEmpty) {
  AppColors c;
  c.backgroundGradient = std::vector<Argb>{};
  AppColors back = AppColors::fromJson(c.toJson());
  EXPECT_EQ(back.backgroundGradient, std::vector<Argb>{});
}

// A missing list reads as an empty one and is written as [], while the missing message is written
// as null.
TEST(OverflowDevicesRead, DeviceListIsNeverAbsent) {
  auto o = OverflowDevices::fromJson(json::parse(R"({"token": "t", "allowed_device_count": 2})"));
  EXPECT_TRUE(o.devices.empty());
  EXPECT_EQ(json::dump(o.toJson()),
            R"({"token":"t","message":null,"allowed_device_count":2,"devices":[]})");
}

TEST(ServerConfigRead, ARoutingThatCannotBeWrittenIsLeftOut) {
  Json config = json::parse(R"({"sni": "a.example", "routing": {"rules": [1.0]}})");
  EXPECT_EQ(json::dump(Config::fromJson(config).toJson()["routing"]), R"({"rules":[1.0]})");
  // The byte 0xFF is not valid UTF-8, so this value cannot be written as JSON text. Only the
  // routing is lost; the other settings are still read.
  config["routing"] = std::string("\xff");
  const Config unwritable = Config::fromJson(config);
  EXPECT_FALSE(unwritable.routing);
  EXPECT_EQ(unwritable.sni, "a.example");
}

TEST(GlobalRoutingRead, FailureLeavesRoutingAbsentAndIdSet) {
  auto r = GlobalV2rayRouting::fromJson(json::parse(R"({"id": "a", "routing": "\"x\""})"));
  EXPECT_EQ(r.id, "a");
  // The routing is kept as JSON text, not as the bare string: the value "x" with its own quotes is
  // escaped and quoted once more.
  EXPECT_EQ(r.routing, R"("\"x\"")");
  Json bad = Json::object();
  // A number is accepted as an id and kept as text, so 7 is written back as "7".
  bad["id"] = 7;
  bad["routing"] = std::string("\xff");
  auto failed = GlobalV2rayRouting::fromJson(bad);
  EXPECT_EQ(failed.id, "7");
  EXPECT_FALSE(failed.routing);
  EXPECT_EQ(json::dump(failed.toJson()), R"({"id":"7"})");
}

}  // namespace
}  // namespace app
