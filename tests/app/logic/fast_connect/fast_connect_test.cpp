/*
 * Checks how fast connect turns dashboard servers into one connectable service: it collects the
 * servers marked for an internet provider, drops or ranks them by measured delay, and merges V2Ray
 * candidates into a single base service with a balancer over their outbounds. All servers are
 * built in memory and delays are written straight into `ping`, so no network is used. The
 * balancer's random choice is passed in as a function, which lets a test fix it or seed it.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "app/logic/fast_connect/balancer_document.h"
#include "app/logic/fast_connect/fast_connect_candidates.h"
#include "tests/app/logic/logic_fixture.h"

namespace app::test {
namespace {

using OJson = nlohmann::ordered_json;

// "irancell" is marked on every server built here, so `marked` only changes the answer for "mci".
// A server with `marked` false still has a mark, just not for the provider the tests select.
VpnService server(const std::string& id, bool marked,
                  ProtocolType type = ProtocolType::v2ray_protocol) {
  VpnService s;
  s.id = id;
  s.protocolType = type;
  s.testIsps = OJson{{"mci", marked}, {"irancell", true}};
  return s;
}

Data dashboardWith(std::vector<std::vector<VpnService>> countries, const std::string& icon) {
  Protocols group;
  group.icon = icon;
  // The country list is optional and starts out absent, so it must be created before the loop can
  // push into it.
  group.countries.emplace();
  for (auto& servers : countries) {
    CountryServices country;
    country.servers = std::move(servers);
    group.countries->push_back(std::move(country));
  }
  Data data;
  data.services = std::vector<Protocols>{group};
  return data;
}

// Ten is the limit across countries, not per country: the first gives a0 to a7, the second fills
// up with b0 and b1, and b2 to b5 are cut off. Order is that of the dashboard.
TEST(FastConnectCandidates, TakesTheFirstTenMarkedServersOfTheSelectedGroup) {
  std::vector<VpnService> first, second;
  for (int i = 0; i < 8; ++i) first.push_back(server("a" + std::to_string(i), true));
  // Placed between a1 and a2, so that stopping at an unmarked server, or counting it towards the
  // ten, would change the result.
  first.insert(first.begin() + 2, server("unmarked", false));
  VpnService noMarks = server("no-marks", true);
  // No entry at all for the provider, unlike the false entry above; it has to count as unmarked
  // too.
  noMarks.testIsps = OJson::object();
  second.push_back(noMarks);
  for (int i = 0; i < 6; ++i) second.push_back(server("b" + std::to_string(i), true));
  Data data = dashboardWith({first, second}, "v2");
  Protocols other = data.services->front();
  other.icon = "other";
  data.services.mutate().push_back(other);

  // Only the icon is set, so the servers have to come from the group in `data` with that icon, not
  // from `selected` itself.
  Protocols selected;
  selected.icon = "v2";
  const auto found = collectFastConnectCandidates(data, selected, "mci");
  std::vector<std::string> ids;
  for (const auto& s : found) ids.push_back(*s.id);
  EXPECT_EQ(ids,
            (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "b0", "b1"}));
  // A provider that no server lists gives an empty result rather than unmarked servers as a
  // substitute.
  EXPECT_TRUE(collectFastConnectCandidates(data, selected, "unknown-isp").empty());
}

TEST(FastConnectCandidates, RanksMeasuredServersStablyAndDropsFailures) {
  std::vector<VpnService> candidates = {server("A", true), server("B", true), server("C", true),
                                        server("D", true), server("E", true)};
  // A and C tie at 120 and must keep their input order behind D with 90. B's negative delay stands
  // for a failed measurement and drops out, as does E, which has no delay.
  candidates[0].ping = 120;
  candidates[1].ping = -1;
  candidates[2].ping = 120;
  candidates[3].ping = 90;  // E was never measured
  std::vector<std::string> order;
  for (const auto& s : rankByDelay(candidates)) order.push_back(*s.id);
  EXPECT_EQ(order, (std::vector<std::string>{"D", "A", "C"}));

  std::vector<VpnService> mixed = {server("x", true, ProtocolType::amneziawg_protocol),
                                   server("y", true),
                                   server("z", true, ProtocolType::openvpn_protocol)};
  // Edits the list in place. Of the three protocols only the V2Ray server stays.
  dropUnmeasurable(mixed);
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(mixed[0].id, "y");
}

TEST(FastConnectCandidates, BalancerModeFollowsTheFirstSpeedCheckItem) {
  Data data;
  EXPECT_FALSE(isBalancerMode(nullptr));
  EXPECT_FALSE(isBalancerMode(&data));
  // Two items share the key on purpose: swapping their values below shows that the first one
  // decides, not the last and not any match.
  data.metaData = std::vector<AppData>{{"speed_check_type", "observatory", {}},
                                       {"speed_check_type", "sequential", {}}};
  EXPECT_TRUE(isBalancerMode(&data));
  data.metaData->front().value = "sequential";
  data.metaData->back().value = "observatory";
  EXPECT_FALSE(isBalancerMode(&data));
}

// A V2Ray server whose outbounds are a proxy and a direct outbound.
VpnService balancerCandidate(const std::string& id, std::optional<std::string> ruleId = {}) {
  VpnService s = server(id, true);
  // Set explicitly, because an absent value counts as ready and would remove the candidate.
  s.isReadyToApply = false;
  s.config.ruleId = std::move(ruleId);
  // The server's id is repeated in the settings, so a renamed outbound can still be traced to the
  // server it came from.
  s.authorizationString =
      OJson::array({{{"tag", "proxy"}, {"protocol", "vless"}, {"settings", {{"id", id}}}},
                    {{"tag", "direct"}, {"protocol", "freedom"}}});
  s.config.coreConfig = V2rayCoreConfig{*s.authorizationString, std::nullopt};
  return s;
}

// Serves as the ping destination when no PingConfig is given, and as the connectivity address in
// either case.
const char kCheckUrl[] = "https://check.example/generate_204";

TEST(BalancerDocument, OneCandidateWithTheDefaults) {
  const auto base = buildBalancerService({balancerCandidate("s1")}, std::nullopt, kCheckUrl,
                                         [](std::size_t) { return std::size_t{0}; });
  ASSERT_TRUE(base.has_value());
  // Compared as text, so the order of the keys counts as well as their values. The direct outbound
  // is left out of this document.
  EXPECT_EQ(
      base->config.coreConfig->customOutbounds.dump(),
      R"({"outbounds":[{"tag":"proxy-s1","protocol":"vless","settings":{"id":"s1"}}],)"
      R"("routing":{"domainStrategy":"AsIs","rules":[],"balancers":[{"tag":"balancer",)"
      R"("selector":["proxy-s1"],"strategy":{"type":"leastPing"},"fallbackTag":"proxy-s1"}]}})");
  // The observatory is the application's own, beside the document.
  ASSERT_TRUE(base->config.coreConfig->observatory);
  EXPECT_EQ(json::dump(*base->config.coreConfig->observatory),
            R"({"subjectSelector":["proxy-s1"],"pingConfig":{)"
            R"("destination":"https://check.example/generate_204","interval":"30s",)"
            R"("connectivity":"https://check.example/generate_204","timeout":"10s",)"
            R"("samplingCount":3}})");
  // The base's own list keeps its direct outbound and gains the renamed proxy.
  EXPECT_EQ(json::dump(base->authorizationString->value()),
            R"([{"tag":"direct","protocol":"freedom"},)"
            R"({"tag":"proxy-s1","protocol":"vless","settings":{"id":"s1"}}])");
}

// The candidate with a rule id becomes the base, although it is neither first nor alone, and its
// log and routing settings survive the merge.
TEST(BalancerDocument, ThreeCandidatesOnTheBaseWithARule) {
  VpnService ruled = balancerCandidate("s2", "rule-7");
  // Here the field holds a whole document instead of a bare outbound list. Its rule already names
  // the tag "balancer", which is the tag the built balancer gets.
  ruled.config.coreConfig->customOutbounds = OJson::parse(
      R"({"log":{"loglevel":"none"},"outbounds":[{"tag":"proxy"}],)"
      R"("routing":{"domainStrategy":"IPIfNonMatch","rules":[{"type":"field","balancerTag":"balancer"}]}})");
  VpnService ready = balancerCandidate("ready");
  ready.isReadyToApply.reset();  // absent counts as ready: dropped

  // The timeout is left unset, so the expected 10s below is the default, while the other values
  // replace theirs.
  PingConfig ping;
  ping.destination = "https://d.example/";
  ping.interval = "1m";
  ping.balancerStrategyType = "random";
  ping.sampling = 5;

  std::set<std::string> fallbacks;
  // The fixed seed makes the draws repeatable. With 60 even draws among three outbounds, the
  // chance of missing one is below one in a billion, so the set collected at the end can be
  // compared exactly.
  std::mt19937 random(42);
  for (int run = 0; run < 60; ++run) {
    const auto base =
        buildBalancerService({balancerCandidate("s1"), ready, ruled, balancerCandidate("s3")}, ping,
                             kCheckUrl, [&](std::size_t n) {
                               // The upper bound is inclusive, hence n - 1; this needs n to be at
                               // least 1.
                               return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
                             });
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(base->id, "s2");
    const auto document = base->config.coreConfig->customOutbounds.value();
    EXPECT_EQ(document["log"], OJson({{"loglevel", "none"}}));
    EXPECT_EQ(document["outbounds"].size(), 3u);
    EXPECT_EQ(document["routing"]["domainStrategy"], "IPIfNonMatch");
    EXPECT_EQ(document["routing"]["rules"].size(), 1u);  // no rule is added for the balancer
    const auto& balancer = document["routing"]["balancers"][0];
    EXPECT_EQ(balancer["selector"], OJson({"proxy-s1", "proxy-s2", "proxy-s3"}));
    EXPECT_EQ(balancer["strategy"]["type"], "random");
    EXPECT_FALSE(document.contains("burstObservatory"));
    EXPECT_EQ((*base->config.coreConfig->observatory)["pingConfig"],
              OJson({{"destination", "https://d.example/"},
                     {"interval", "1m"},
                     {"connectivity", kCheckUrl},
                     {"timeout", "10s"},
                     {"samplingCount", 5}}));
    fallbacks.insert(balancer["fallbackTag"].get<std::string>());
  }
  EXPECT_EQ(fallbacks, (std::set<std::string>{"proxy-s1", "proxy-s2", "proxy-s3"}));
}

// Readiness is explicit here and absent in the test above; both exclude a candidate. With none
// left the result is empty, not a service without outbounds.
TEST(BalancerDocument, NothingWhenEveryCandidateIsReadyToApply) {
  VpnService ready = balancerCandidate("s1");
  ready.isReadyToApply = true;
  EXPECT_FALSE(buildBalancerService({ready}, std::nullopt, kCheckUrl, [](std::size_t) {
                 return std::size_t{0};
               }).has_value());
}

}  // namespace
}  // namespace app::test
