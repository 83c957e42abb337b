// The dashboard read from simdjson's document must give what the read from nlohmann's gives:
// the same models (hence the same written form), the same side effects, the same failures.
#include <gtest/gtest.h>

#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_limits.h"
#include "app/data/models/login_rp.h"
#include "tests/app/data/models/recording_env.h"

namespace app {
namespace {

using testing::readDataFile;
using testing::RecordingEnv;

// The two exceptions stay separate outcomes, so one read failing on a value's kind while the other
// fails on the document's format counts as a difference.
enum class ReadOutcome { kRead, kTypeError, kFormatError };

// All that one read leaves behind, gathered so two reads can be compared member by member. After a
// failed read `data` and `written` are empty, while `tokens` and `effects` still hold what was
// reported before the throw, so partial side effects are compared too.
struct Result {
  ReadOutcome outcome = ReadOutcome::kRead;
  std::optional<Data> data;  // with what is never written, such as a server's Xray texts
  std::string written;
  std::vector<std::string> tokens;
  ReadEffects effects;
};

// Runs one reader against its own fresh RecordingEnv and turns an exception into an outcome. Only
// the two JSON errors are caught; anything else escapes and fails the test that called.
template <class Read>
Result readWith(bool usernameEmptyBefore, Read read) {
  RecordingEnv r;
  r.env.usernameEmpty = usernameEmptyBefore;
  Result out;
  try {
    Data d = read(r.env, [&out](const std::string& t) { out.tokens.push_back(t); });
    // The text is taken before the next line moves `d` away.
    out.written = json::dump(d.toJson());
    out.data = std::move(d);
  } catch (const JsonTypeError&) {
    out.outcome = ReadOutcome::kTypeError;
  } catch (const JsonFormatError&) {
    out.outcome = ReadOutcome::kFormatError;
  }
  // Copied after the try block, so the effects of a read that threw are kept as well.
  out.effects = r.effects;
  return out;
}

// Parses `text` with both parsers, requires them to agree on whether it is acceptable, then reads
// it with both readers and compares every part of the Result. A failed ASSERT here leaves only
// this helper, so a caller looping over texts goes on to the next one.
void expectSameRead(const std::string& text) {
  // Cut to 80 characters so a whole dashboard does not flood the failure message; `substr` from 0
  // also accepts shorter texts.
  SCOPED_TRACE(text.substr(0, 80));
  const auto ordered = json::parseBounded(text);
  json::FastDocument document;
  ASSERT_EQ(document.parse(text), ordered.has_value());
  // Both parsers refused the text, which is agreement enough: there is no document to read.
  if (!ordered) return;
  // The flag is part of what a read starts from, so both starting states are tried. The one parsed
  // document serves both rounds, so a read must leave it fit to be read again.
  for (const bool usernameEmpty : {false, true}) {
    const Result slow =
        readWith(usernameEmpty, [&](ModelReading& env, const Data::TokenCallback& cb) {
          return Data::fromJson(*ordered, env, cb);
        });
    const Result fast =
        readWith(usernameEmpty, [&](ModelReading& env, const Data::TokenCallback& cb) {
          return Data::fromDocument(document, env, cb);
        });
    EXPECT_EQ(fast.outcome, slow.outcome);
    EXPECT_EQ(fast.written, slow.written);
    // Two failed reads are equal here, both being empty; the outcome check above is what tells
    // their failures apart.
    EXPECT_TRUE(fast.data == slow.data);
    EXPECT_EQ(fast.tokens, slow.tokens);
    EXPECT_TRUE(fast.effects == slow.effects);
  }
}

// Reads the sample dashboard as it stands, then again after one trip through `fromJson`, `toJson`
// and `dump`, so both the received and the written form are covered.
TEST(FastDashboardRead, TheFixtureReadsTheSameBothWays) {
  const std::string text = readDataFile("dashboard.json");
  expectSameRead(text);
  // Its written form too, as the settings store keeps it.
  RecordingEnv r;
  expectSameRead(json::dump(Data::fromJson(json::parse(text), r.env).toJson()));
}

// Splices `server` in as the first server of the only country, so it must be the text of one JSON
// value: "5" gives "servers":[5,{"id":"ok",...}]. The good server "ok" always follows, so dropping
// the first one does not empty the country and take the country and its group away with it.
std::string withServer(const std::string& server) {
  return R"({"Services":[{"id":"g","countries":[{"id":"c","icon_path":"i","servers":[)" + server +
         R"(,{"id":"ok","protocol_type":"v2ray_protocol","authorization_string":[{"a":1}]}]}]}]})";
}

TEST(FastDashboardRead, EveryRuleAndFailureIsTheSameBothWays) {
  const std::string cases[] = {
      "{}",
      R"({"token":"t","v2ray_ping_test_link":"p","send_external_config_traffic_in_minutes":7})",
      R"({"appData": [{"value": "x"}]})",
      R"({"appData": [{"name": "App Name"}]})",
      R"({"appData": [{"name": "App Name","value":"A"},{"name":"App Name","value":"B"}]})",
      R"({"Plans": [{"traffic_amount": "ten"}]})",
      R"({"Plans": [{"traffic_amount": true}]})",
      R"({"Plans": [{"traffic_amount": " 10.5 "}, {"traffic_amount": 3}, {"traffic_amount": 1e300}]})",
      R"({"token": 5})",
      R"({"v2ray_ping_test_link": 5})",
      R"({"send_external_config_traffic_in_minutes": 30.0})",
      R"({"send_external_config_traffic_in_minutes": 18446744073709551615})",
      R"({"send_external_config_traffic_in_minutes": -9223372036854775808})",
      R"({"appColors": {"button": "#12345G"}})",
      R"({"appColors": {"backgroundGradient": "", "button": "80ffffff"}})",
      R"({"Services": [{"countries": [{"servers": [5]}]}]})",
      R"({"Services": [{"countries": [{"servers": []}]}, {"countries": []}, {"id": "kept"}]})",
      R"({"Services": 5})",
      R"({"User": {"id": "u", "username": "", "devices": [{"id": "d", "is_active": 1}]}})",
      R"({"User": {"id": "u", "username": "", "devices": [{"id": "d", "is_active": true}]}})",
      R"({"User": {"id": "u", "remains_days": 1.5}})",
      R"({"activePlan": {"created_at": "1403-01-01 10:00:00", "expire_date": "abc",
          "plan_traffic_amount": 1.0, "title_translations": {"en": "x", "en": "y"}}})",
      R"({"global_v2ray_service_config": {"id": "g", "global_routing": [{"id": 5,
          "routing": {"rules": [1.0, 18446744073709551615, -0.0]}}, {"id": "x"}]}})",
      R"({"pingConfig": {"destination": "d", "sampling": 3}, "sim_isps": [{"icon_code": "m",
          "langs": {"fa": "\u0645"}}], "in_queue_plans": [{"id": "q"}], "notifications": [{}]})",
      R"({"metaData": [{"name": "n", "value": "v", "icon": null}], "backgroundPattren": "b"})",
      withServer(R"({"id":"s","name":"DE-1:premium","protocol_type":"v2ray_protocol",
          "authorization_string":{"outbounds":[{"protocol":"vless"}]},
          "config":{"routing":{"rules":[]},"sni":null},"is_ready_to_apply":2,"tags":[1,"x"]})"),
      withServer(R"({"id":"dup","id":"last","protocol_type":"amneziawg_protocol",
          "authorization_string":{"k":1,"k":2},"isps":{"a":"1"}})"),
      withServer(R"({"id":"s","protocol_type":"openvpn_protocol","authorization_string":"x",
          "memory_limit":"no"})"),
      withServer(R"({"id":"s","protocol_type":"unknown_kind","authorization_string":null})"),
      withServer(R"({"id":"s","protocol_type":"awg_protocol","authorization_string":1,
          "index":18446744073709551615})"),
      withServer(R"({"id":"s","protocol_type":"cloak_protocol","authorization_string":1,
          "need_to_send_traffic_usage":9223372036854775808,"ip_type_translations":[]})"),
      withServer(R"({"id":"s","protocol_type":"v2ray_protocol","authorization_string":1,
          "is_ready_to_apply":1,"ping":1.0,"config":{"routing":"\u00e9"}})"),
      // Xray texts written from the document: escapes in keys and texts, number forms.
      withServer(R"({"id":"e","protocol_type":"v2ray_protocol","authorization_string":[{"t\"g":
          "p\\\r\u0001\u00e9","n":-1.5e-7,"u":18446744073709551615,"d":{"x":1,"x":[]}}],
          "config":{"routing":{"k\n":[true,null,2.0]}}})"),
      withServer("5"),
      R"({"Services":[{"countries":[{"servers":[{"id":"a"}]}]}],"User":{"username":""}})",
      "\xEF\xBB\xBF{\"v2ray_ping_test_link\":\"bom\"}",
      R"({"Plans":[{"id":"p","traffic_amount":18446744073709551616}]})",
      R"([1])",
  };
  for (const std::string& text : cases) expectSameRead(text);
}

// One rule for a number too large to hold (an integer beyond 64 bits, a real beyond the
// largest double), wherever it stands and whichever read meets it: it is kept as its text, so a
// member that wants a number finds a text and its server is left out like any other of the wrong
// kind, while the rest of the dashboard is read. A number too small to tell from zero is zero.
TEST(FastDashboardRead, ANumberTooLargeToHoldCostsItsServerNotTheDashboard) {
  // A 64-bit integer has at most 20 digits and the largest double about 309, so 100,000 digits fit
  // neither, with or without a fraction or exponent.
  const std::string digits(100'000, '7');
  // `member` is spliced into the first server. A count of 1 means that server was dropped and only
  // "ok" is left; 2 means both were kept.
  struct Case {
    std::string member;
    std::size_t servers;  // the servers read, of two
  };
  const Case cases[] = {
      {R"("index":)" + digits, 1},
      {R"("index":-)" + digits, 1},
      {R"("index":1e400)", 1},
      {R"("index":-1.5E+400)", 1},
      {R"("index":)" + digits + ".5", 1},
      {R"("ping":)" + digits + "e3", 1},
      {R"("index":1e-400)", 1},  // zero, but a real where an integer is wanted
      {R"("config":{"tiny":1e-400})", 2},
      {R"("index":)" + std::string(400, '0') + "", 1},  // not JSON: a leading zero
      // Where any value may stand it stays, as its text.
      {R"("config":{"big":1e400,"wide":)" + digits + "}", 2},
  };
  for (const Case& c : cases) {
    const std::string text = withServer(R"({"id":"s","protocol_type":"v2ray_protocol",)"
                                        R"("authorization_string":[{"a":1}],)" +
                                        c.member + "}");
    SCOPED_TRACE(c.member.substr(0, 40));
    // Only the row with 400 zeros is not valid JSON, so finding that run of zeros marks it. Both
    // parsers must refuse that text and accept the others.
    const bool json = c.member.find(std::string(400, '0')) == std::string::npos;
    const auto ordered = json::parseBounded(text);
    json::FastDocument document;
    ASSERT_EQ(ordered.has_value(), json);
    ASSERT_EQ(document.parse(text), json);
    if (!json) continue;
    // One environment for each read, so neither can see what the other noted.
    RecordingEnv slowEnv;
    RecordingEnv fastEnv;
    // Both dashboards are built before the first pass, the nlohmann one first; a read that throws
    // therefore ends the test.
    for (const Data& data :
         {Data::fromJson(*ordered, slowEnv.env), Data::fromDocument(document, fastEnv.env)}) {
      ASSERT_EQ(data.services->size(), 1u);
      const auto& servers = *data.services->at(0).countries->at(0).servers;
      EXPECT_EQ(servers.size(), c.servers);
      // `withServer` puts "ok" last, so with one server left this shows that the tested server was
      // the one dropped.
      EXPECT_EQ(servers.back().id, "ok");
    }
    // The loop above pins the counts; this compares the remaining members, the tokens and the
    // effects.
    expectSameRead(text);
  }
}

// A country whose own values its servers take over, with one server.
std::string inCountry(const std::string& members) {
  // `members` follows the closing bracket of "authorization_string" directly, so it must begin
  // with a comma or be empty. The country's icon_path "i", code "DE" and name "Germany" are the
  // values expected on the server afterwards.
  return R"({"Services":[{"id":"g","countries":[{"id":"c","icon_path":"i","code":"DE",)"
         R"("country_name_translations":{"en":"Germany"},"servers":[{"id":"s",)"
         R"("protocol_type":"v2ray_protocol","authorization_string":[1])" +
         members + "}]}]}]}";
}

// A server's own "code":"FR" is replaced by the country's "DE", yet "code":[] still costs the
// server its place. The overridden value is therefore checked for its kind before it is discarded.
TEST(FastDashboardRead, TheCountrysValuesWinAndTheServersOwnAreStillChecked) {
  struct Case {
    std::string members;
    bool kept;
  };
  const Case cases[] = {
      {R"(,"icon_path":"own","code":"FR","country_name_translations":{"en":"France"})", true},
      {R"(,"icon_path":5)", false},
      {R"(,"code":[])", false},
      {R"(,"country_name_translations":"France")", false},
  };
  for (const Case& c : cases) {
    const std::string text = inCountry(c.members);
    SCOPED_TRACE(text);
    json::FastDocument document;
    ASSERT_TRUE(document.parse(text));
    RecordingEnv slowEnv;
    RecordingEnv fastEnv;
    for (const Data& data : {Data::fromJson(json::parse(text), slowEnv.env),
                             Data::fromDocument(document, fastEnv.env)}) {
      // A country left without servers is left out, and so is its group.
      ASSERT_EQ(data.services->size(), c.kept ? 1u : 0u);
      // With the group gone the list is empty and `at(0)` below would throw.
      if (!c.kept) continue;
      const auto& servers = *data.services->at(0).countries->at(0).servers;
      ASSERT_EQ(servers.size(), 1u);
      EXPECT_EQ(servers[0].iconPath, "i");
      EXPECT_EQ(servers[0].code, "DE");
      EXPECT_EQ(servers[0].countryNameTranslations->dump(), R"({"en":"Germany"})");
    }
  }
}

// Does the same comparison one level up, for LoginRp, which holds the dashboard under "data". The
// three documents are a full stored dashboard, an answer with no data at all, and one whose data
// is a number.
TEST(FastDashboardRead, StoredFormReadsTheSameBothWays) {
  const std::string text = readDataFile("dashboard.json");
  RecordingEnv r;
  LoginRp rp;
  rp.data = Data::fromJson(json::parse(text), r.env);
  const std::string stored = json::dump(rp.toJson());
  for (const std::string& doc :
       {stored, std::string(R"({"error":false,"message":"m"})"), std::string(R"({"data":5})")}) {
    SCOPED_TRACE(doc.substr(0, 60));
    json::FastDocument document;
    ASSERT_TRUE(document.parse(doc));
    RecordingEnv a;
    RecordingEnv b;
    // Each stays empty if its read throws a type error, so comparing `has_value` compares success
    // with failure.
    std::optional<LoginRp> slow;
    std::optional<LoginRp> fast;
    try {
      slow = LoginRp::fromJson(json::parse(doc), a.env);
    } catch (const JsonTypeError&) {
    }
    try {
      fast = LoginRp::fromDocument(document, b.env);
    } catch (const JsonTypeError&) {
    }
    ASSERT_EQ(fast.has_value(), slow.has_value());
    // Both reads failed alike, so there are no members to compare.
    if (!slow) continue;
    EXPECT_EQ(fast->error, slow->error);
    EXPECT_EQ(fast->message, slow->message);
    EXPECT_EQ(json::dump(fast->toJson()), json::dump(slow->toJson()));
  }
}

}  // namespace
}  // namespace app
