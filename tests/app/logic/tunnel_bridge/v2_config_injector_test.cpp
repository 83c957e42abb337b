/*
 * Runs V2ConfigInjector over server records and checks what becomes of them as JSON, either as
 * exact text or member by member. The Injector tests put settings and domain rules into the
 * fixture's storage first and then call build, which returns the customOutbounds of the record
 * that applyStyles produces; the injector reads that storage through the Context, so the order
 * matters. The RemoteConfig tests instead fill the dashboard held in ConnectionValues and watch
 * which routing a server ends up with. Other tests call the injector's single steps, the address
 * predicates or the reduction used on the fallback path directly.
 */
#include "app/logic/tunnel_bridge/v2_config_injector.h"

#include <QtGlobal>

#include "app/data/storage/local_storage_provider.h"
#include "app/logic/tunnel_bridge/server_config_reduction.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "app/logic/tunnel_bridge/v2ray_templates.h"
#include "tests/app/logic/logic_fixture.h"

namespace app {
namespace {

// A bare list of outbounds, the short form of a server's configuration. It must stay in the
// compact form that dump() writes, because TheResultReplacesTheWholeRecord compares the server's
// record with it character by character.
constexpr auto kBareOutbounds =
    R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"u-1"}]}]}}])";

// The long form: an object with its own DNS, inbounds, api and routing beside the outbounds, so
// that a golden shows what is kept and what is replaced.
constexpr auto kWholeWithOwnDns =
    R"({"log":{"loglevel":"warning","access":"none"},"dns":{"servers":["9.9.9.9"]},"inbounds":[{"tag":"local-dns","protocol":"dokodemo-door","port":5353,"settings":{"address":"9.9.9.9","port":53}}],"outbounds":[{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"u-1"}]}]}},{"protocol":"freedom","tag":"out-direct"}],"api":{"tag":"api","listen":"0.0.0.0:10085","services":["HandlerService","LoggerService","StatsService"]},"routing":{"domainStrategy":"IPIfNonMatch","rules":[]}})";

// An object with neither outbounds nor DNS, for the case in which the injector finds only members
// it does not take over.
constexpr auto kWholeWithoutDns =
    R"({"inbounds":[{"tag":"t","protocol":"dokodemo-door","port":1053,"settings":{"address":"1.1.1.1","port":53}}],"stats":{"x":1}})";

// Collects the warnings written while it lives.
class WarningLog {
 public:
  // The collected lines outlive each instance, so they are cleared before the handler goes in;
  // otherwise a test would also count the warnings of an earlier one.
  WarningLog() {
    lines().clear();
    // qInstallMessageHandler takes a plain function pointer, so the lambda can capture nothing and
    // has to reach the lines through the static accessor.
    previous_ = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines().push_back(text); });
  }
  // Puts back the handler that was active before. Instances must therefore end in the reverse
  // order of their creation.
  ~WarningLog() { qInstallMessageHandler(previous_); }
  static std::vector<QString>& lines() {
    static std::vector<QString> collected;
    return collected;
  }

 private:
  QtMessageHandler previous_;
};

// Keeps "no routing" apart from a routing that is present but empty: the first gives nullopt, the
// second its JSON text such as {}.
std::optional<std::string> routingText(const V2rayCoreConfig& config) {
  if (!config.customRouting) return std::nullopt;
  return config.customRouting->dump();
}

// After applyStyles the whole configuration, routing included, sits in customOutbounds, so dumping
// that one member shows everything. The server is taken by value, which leaves the caller's own
// object out of reach of the build.
std::string build(Context& ctx, VpnService server) {
  return V2ConfigInjector(ctx).applyStyles(server).customOutbounds.dump();
}

class Injector : public test::LogicFixture {
 protected:
  // This member hides the free function of the same name, hence the qualified call; without it the
  // call would not find the two-argument version.
  std::string build(VpnService server) { return app::build(ctx(), std::move(server)); }
  // Gives tests the raw box, so they can store records that storeDomainRules would not write, or
  // remove a single one.
  Box& domainBox() { return storage.storage().directedDomainBox(); }
};

TEST_F(Injector, Goldens) {
  struct Case {
    const char* name;
    std::function<void(test::LogicEnv&)> settings;
    std::string outbounds;
    std::optional<std::string> routing;
  };
  // The cases cross the form of the configuration (bare or whole) with the settings. One turns
  // direct domains on while the box is empty, which differs from both "off" and "on with rules".
  // Another hands over routing as a separate text, the way a bare list has to receive it.
  const std::vector<Case> cases = {
      {"bare_rules_off.json", [](test::LogicEnv&) {}, kBareOutbounds, std::nullopt},
      {"bare_exclusive.json",
       [](test::LogicEnv& t) {
         t.selectDns("1");
         t.storeDomainRules({"www.example.org", "https://example.net"});
       },
       kBareOutbounds, std::nullopt},
      {"bare_inclusive.json",
       [](test::LogicEnv& t) {
         t.setChildProtection(true);
         t.storeDomainRules(
             {"www.example.org", "https://example.net", "10.0.0.1", "https://2001:db8::1"},
             "Inclusive");
       },
       kBareOutbounds,
       R"({"domainStrategy":"IPIfNonMatch","rules":[{"type":"field","ip":["geoip:private"],"outboundTag":"direct"}]})"},
      {"bare_rules_on_empty_box.json", [](test::LogicEnv& t) { t.store().setDirectDomain(true); },
       kBareOutbounds, std::nullopt},
      {"whole_own_dns.json", [](test::LogicEnv& t) { t.storeDomainRules({"example.org"}); },
       kWholeWithOwnDns, std::nullopt},
      {"whole_no_dns.json", [](test::LogicEnv&) {}, kWholeWithoutDns, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh environment for each case, so the settings and rules of one never reach the next.
    // For the same reason the builds below use env.ctx() and not the fixture's own Context.
    test::LogicEnv env;
    c.settings(env);
    const VpnService server = v2rayServer(c.outbounds, c.routing);
    const std::string first = app::build(env.ctx(), server);
    // The comparison is on text, so a change in the order of members fails as well as a change in
    // a value.
    EXPECT_EQ(first, test::golden(c.name));
    // A second build of the same input is identical: nothing a build adds stays behind.
    EXPECT_EQ(app::build(env.ctx(), server), first);
  }
}

TEST_F(Injector, TheResultReplacesTheWholeRecord) {
  VpnService server = v2rayServer(kBareOutbounds, R"({"rules":[]})");
  const V2rayCoreConfig result = V2ConfigInjector(ctx()).applyStyles(server);
  // The separate routing has moved into the document, as the next check shows. Were it left here
  // too, the record would carry the routing twice.
  EXPECT_FALSE(result.customRouting);
  EXPECT_EQ(result.customOutbounds.value()["routing"], json::parse(R"({"rules":[]})"));
  // The server keeps its own configuration.
  EXPECT_EQ(server.config.coreConfig->customOutbounds.dump(), kBareOutbounds);
}

TEST_F(Injector, AServerWithoutConfigurationIsAnError) {
  VpnService server;
  server.protocolType = ProtocolType::v2ray_protocol;
  EXPECT_THROW(V2ConfigInjector(ctx()).applyStyles(server), MissingCoreConfigError);
  // The rule id asks for a global routing, yet no dashboard is loaded: the error comes from the
  // absent configuration and not from a failed lookup.
  server.config.ruleId = "r1";
  EXPECT_THROW(V2ConfigInjector(ctx()).applyV2rayRemoteConfig(server), MissingCoreConfigError);
}

// A configuration whose outbounds, routing or DNS is not of the kind a client reads is refused,
// with domain rules or without: nothing of it is sent, not even on the fallback path.
TEST_F(Injector, UnusableConfigurationsAreRefused) {
  // Each entry is wrong in one way: a JSON string at the top, an object where the outbounds list
  // belongs, a string as routing, nesting that is too deep in either text, a list of numbers, an
  // object as rules. The last surrounds a wrong outbounds value with well-formed members, which
  // must not rescue it.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {R"("outbounds")", std::nullopt},
      {R"({"outbounds":{"protocol":"freedom"}})", std::nullopt},
      {R"({"routing":"direct"})", std::nullopt},
      {kBareOutbounds, test::tooDeepJson()},
      {std::string(100, '[') + std::string(100, ']'), std::nullopt},
      {R"([1, 2])", std::nullopt},
      {R"({"routing":{"rules":{}}})", std::nullopt},
      {R"({"api":{"tag":"api","listen":"0.0.0.0:10085","services":["HandlerService"]},"inbounds":[{"listen":"0.0.0.0","port":1080,"protocol":"socks"}],"outbounds":{"protocol":"freedom"},"reverse":{"bridges":[{"tag":"b","domain":"r.example"}]},"dns":{"servers":["9.9.9.9"]},"log":{"access":"C:/x.log"},"stats":{}})",
       std::nullopt},
  };
  // The pass without rules has to come first, since rules stored in the fixture stay there for the
  // rest of the test.
  for (const bool rules : {false, true}) {
    if (rules) storeDomainRules({"example.org"});
    for (const auto& [outbounds, routing] : cases) {
      SCOPED_TRACE(outbounds + (rules ? " with rules" : ""));
      VpnService server = v2rayServer(outbounds, routing);
      EXPECT_THROW(V2ConfigInjector(ctx()).applyStyles(server), UnsafeServerConfigError);
    }
  }
}

// Of a server's whole configuration only its outbounds, routing and DNS pass; the inbounds and
// everything else the core would run are the application's own.
TEST_F(Injector, ServerMembersBeyondTheClientsNeverPass) {
  // Each text is one member without a trailing comma, ready to be spliced into an object. Inbounds
  // appear as a list, an object and null, because a merge that handled only lists could let the
  // other two through.
  const std::vector<std::string> extras = {
      R"("inbounds":[{"tag":"door","listen":"0.0.0.0","port":2080,"protocol":"dokodemo-door","settings":{"address":"127.0.0.1","port":22}}])",
      R"("inbounds":{"tag":"x"})",
      R"("inbounds":null)",
      R"("api":{"tag":"api","listen":"0.0.0.0:10085","services":["HandlerService","LoggerService"]})",
      R"("stats":{"x":1})",
      R"("policy":{"levels":{"0":{"statsUserUplink":true}}})",
      R"("reverse":{"bridges":[{"tag":"bridge","domain":"r.example"}]})",
      R"("log":{"loglevel":"debug","access":"C:/Windows/x.log"})",
      R"("observatory":{"subjectSelector":["proxy"]})",
      R"("burstObservatory":{"subjectSelector":["proxy"],"pingConfig":{"destination":1}})",
      R"("fakedns":[{"ipPool":"198.18.0.0/15"}])",
      R"("transport":{"tcpSettings":{}})",
  };
  // Drops the closing bracket of the application's own list and appends one more entry with a new
  // bracket: [A] becomes [A and then [A,{dns-in}]. The expected text thus follows v2rayInBound
  // when that changes.
  const std::string expectedInbounds =
      json::dump(v2rayInBound()).substr(0, json::dump(v2rayInBound()).size() - 1) +
      R"(,{"tag":"dns-in","listen":"127.0.0.1","protocol":"dokodemo-door","port":10853,"settings":{"address":"8.8.8.8","port":53,"network":"tcp,udp"}}])";
  for (const std::string& extra : extras) {
    SCOPED_TRACE(extra);
    // The raw text starts with a comma, which separates the spliced member from the outbounds.
    const Json built = json::parse(build(v2rayServer(
        "{" + extra +
        R"(,"outbounds":[{"protocol":"freedom","tag":"proxy"}],"routing":{"rules":[]}})")));
    // The keys are compared as a sequence, so this checks their order as well as that nothing else
    // is there. The order is not alphabetical, which means Json has to keep the order of
    // insertion.
    std::vector<std::string> members;
    for (const auto& [key, value] : built.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"inbounds", "outbounds", "routing", "dns", "api",
                                                 "policy", "stats", "log"}));
    EXPECT_EQ(json::dump(built["inbounds"]), expectedInbounds);
    EXPECT_EQ(json::dump(built["api"]),
              R"({"tag":"api","listen":"127.0.0.1:18964","services":["StatsService"]})");
    // One extra sends {"x":1} here; an empty object shows that the server's value was replaced and
    // not merged.
    EXPECT_EQ(built["stats"], Json::object());
    // The server's log in the extras has the level "debug" too, so for that case it is the absent
    // access path that tells the two apart.
    EXPECT_EQ(built["log"], Json({{"loglevel", "debug"}}));
    EXPECT_EQ(json::dump(built["outbounds"]), R"([{"protocol":"freedom","tag":"proxy"}])");
  }
}

// The fast-connect balancer's observatory is the application's own and passes as it wrote it; a
// server's own, whose URLs the core would fetch from the elevated process, never passes, even
// beside the application's.
TEST_F(Injector, OnlyTheApplicationsObservatoryPasses) {
  // Every value differs from the one in kServers, so a mix of the two could not pass for either.
  // The text is in dump order because it is compared as text below.
  constexpr auto kOwn =
      R"({"subjectSelector":["proxy-a","proxy-b"],"pingConfig":{"destination":"https://d.example/","interval":"30s","connectivity":"https://c.example/","timeout":"10s","samplingCount":3}})";
  constexpr auto kServers =
      R"({"subjectSelector":["proxy"],"pingConfig":{"destination":"http://127.0.0.1:8000/admin","interval":"1s","connectivity":"http://0x7f000001:8000/","timeout":"1s","samplingCount":1}})";
  for (const char* member : {"burstObservatory", "observatory"}) {
    SCOPED_TRACE(member);
    const std::string document =
        std::string(R"({"outbounds":[{"protocol":"freedom","tag":"proxy"}],")") + member + R"(":)" +
        kServers + "}";
    // First without an observatory from the application: the server's is dropped under both names,
    // and no default takes its place.
    const Json alone = json::parse(build(v2rayServer(document)));
    EXPECT_FALSE(alone.contains("burstObservatory"));
    EXPECT_FALSE(alone.contains("observatory"));
    VpnService balancer = v2rayServer(document);
    // The application's observatory travels in a field of its own beside the document, which is
    // how the injector tells it from one the server wrote.
    balancer.config.coreConfig->observatory = json::parse(kOwn);
    const Json built = json::parse(build(balancer));
    // The result uses this name even in the round where the server's member was called
    // "observatory".
    EXPECT_EQ(json::dump(built["burstObservatory"]), kOwn);
    EXPECT_FALSE(built.contains("observatory"));
  }
}

// A routing rule or DNS entry that names an asset file of its own makes the core read a file
// of the server's choosing: the server is refused, on the fallback path too.
TEST_F(Injector, AssetFileNamesAreRefused) {
  struct Case {
    const char* name;
    std::string outbounds;
    std::optional<std::string> routing;
    bool refused;
  };
  const std::string proxy = R"("outbounds":[{"protocol":"freedom","tag":"proxy"}])";
  const std::string door =
      R"("inbounds":[{"listen":"0.0.0.0","port":2080,"protocol":"dokodemo-door","settings":{"address":"127.0.0.1","port":22}}])";
  // Joins the fragments into one object. The door inbound is part of each such document, so the
  // accepted case also shows that it gets replaced.
  auto whole = [&](const std::string& more) { return "{" + door + "," + proxy + "," + more + "}"; };
  // The prefix has to be found in routing and in DNS, in values and in the keys of hosts, in the
  // document and in the separate routing text, and despite capitals or a leading blank. The last
  // case holds "ext" only inside longer names, as in domain:ext.example, so a plain search for
  // those letters would wrongly refuse it.
  const std::vector<Case> cases = {
      {"routing domain",
       whole(
           R"("routing":{"rules":[{"type":"field","domain":["ext:../../secret.dat:x"],"outboundTag":"proxy"}]})"),
       std::nullopt, true},
      {"routing ip",
       whole(
           R"("routing":{"rules":[{"type":"field","ip":["ext-ip:a.dat:x"],"outboundTag":"proxy"}]})"),
       std::nullopt, true},
      {"capitals and blanks",
       whole(
           R"("routing":{"rules":[{"type":"field","domain":[" EXT:a.dat:x"],"outboundTag":"proxy"}]})"),
       std::nullopt, true},
      {"dns server domains",
       whole(R"("dns":{"servers":[{"address":"1.1.1.1","domains":["ext-domain:a.dat:x"]}]})"),
       std::nullopt, true},
      {"dns hosts key", whole(R"("dns":{"hosts":{"ext:a.dat:x":"1.2.3.4"}})"), std::nullopt, true},
      {"the backend's routing", "[" + std::string(R"({"protocol":"freedom","tag":"proxy"})") + "]",
       R"({"rules":[{"type":"field","source":["ext:a.dat:x"],"outboundTag":"proxy"}]})", true},
      {"the program's own assets",
       whole(
           R"("routing":{"rules":[{"type":"field","domain":["geosite:cn","domain:ext.example","full:ext-ip.example"],"ip":["geoip:private"],"outboundTag":"proxy"}]})"),
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VpnService server = v2rayServer(c.outbounds, c.routing);
    if (c.refused) {
      EXPECT_THROW(V2ConfigInjector(ctx()).applyStyles(server), AssetFileError);
      // The same record must fail in the reduction as well, or a server refused by applyStyles
      // could still be sent by the fallback.
      EXPECT_THROW(reducedServerConfig(*server.config.coreConfig), AssetFileError);
      continue;
    }
    const V2rayCoreConfig result = V2ConfigInjector(ctx()).applyStyles(server);
    const std::string text = V2rayChannel::_buildConfig(result);
    const Json sent = json::parse(text);
    // The document had no api member, so its presence proves that the text went through the full
    // build.
    EXPECT_TRUE(sent.contains("api")) << text;  // completed
    EXPECT_EQ(sent["inbounds"][0], v2rayInBound()[0]) << text;
  }
}

TEST_F(Injector, AMalformedStoredRuleIsSkippedWithOneLineAndTheRestGoesOn) {
  setChildProtection(true);
  storeDomainRules({"a.example", "c.example"});
  // Three ways to be unreadable, written straight into the box: text that is not JSON, an object
  // with nothing but a domain, and a list nested 200 deep.
  domainBox().put(std::string("b.example"), "{not json");
  domainBox().put(std::string("b2.example"), R"({"domain":"b2.example"})");
  domainBox().put(std::string("b3.example"), std::string(200, '[') + std::string(200, ']'));

  // Created only now, so that it holds the warnings of the build alone.
  WarningLog log;
  const Json built = json::parse(build(v2rayServer(kBareOutbounds)));
  EXPECT_EQ(WarningLog::lines(),
            std::vector<QString>(3, "orvanta: skipped a stored domain rule that cannot be read"));
  // The filtering resolver of child protection stays.
  EXPECT_EQ(built["dns"]["servers"], Json::array({"1.1.1.3"}));
  EXPECT_EQ(built["routing"]["rules"][0]["domain"],
            Json::array({"domain:a.example", "domain:c.example"}));
  // Each unreadable record has "example" in its key, so this shows that the log names none of the
  // user's domains.
  for (const QString& line : WarningLog::lines()) {
    EXPECT_FALSE(line.contains("example"));
  }
}

TEST_F(Injector, AddressRangeRulesGoToTheIpRule) {
  storeDomainRules({"10.0.0.0/8", "example.org"});
  const Json rules = json::parse(build(v2rayServer(kBareOutbounds)))["routing"]["rules"];
  // An assertion that stops the test, because the lines below index into the list. Only the two
  // rules made from the stored entries are examined here.
  ASSERT_EQ(rules.size(), 3u);
  // The domain rule comes first although the range was stored first: the order of the rules
  // follows their kind, not the box.
  EXPECT_EQ(json::dump(rules[0]),
            R"({"type":"field","outboundTag":"direct","domain":["domain:example.org"]})");
  EXPECT_EQ(json::dump(rules[1]), R"({"type":"field","outboundTag":"direct","ip":["10.0.0.0/8"]})");
}

TEST_F(Injector, AddressRulesGetAnIpRuleOfTheirOwn) {
  storeDomainRules({"192.168.10.1", "fe80::1", "example.org"});
  const Json rules = json::parse(build(v2rayServer(kBareOutbounds)))["routing"]["rules"];
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(json::dump(rules[0]),
            R"({"type":"field","outboundTag":"direct","domain":["domain:example.org"]})");
  // IPv4 and IPv6 addresses share one rule and keep their stored order.
  EXPECT_EQ(json::dump(rules[1]),
            R"({"type":"field","outboundTag":"direct","ip":["192.168.10.1","fe80::1"]})");

  // Only addresses: no rule with an empty domain list.
  domainBox().remove(std::string("example.org"));
  const Json only = json::parse(build(v2rayServer(kBareOutbounds)))["routing"]["rules"];
  ASSERT_EQ(only.size(), 2u);
  EXPECT_EQ(json::dump(only[0]),
            R"({"type":"field","outboundTag":"direct","ip":["192.168.10.1","fe80::1"]})");
}

// The check is strict: four decimal parts from 0 to 255 without leading zeros, or a plain IPv6
// address. Short forms such as 127.1, zone suffixes, brackets and range lengths do not count, and
// a colon alone, as in a:b, does not make an address.
TEST_F(Injector, WhatCountsAsAnAddress) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1.2.3.4", true},      {"255.255.255.255", true},
      {"2001:db8::1", true},  {"::1", true},
      {"256.1.1.1", false},   {"1.2.3", false},
      {"127.1", false},       {"1.2.3.4.5", false},
      {"example.org", false}, {"1.2.3.4/24", false},
      {"a:b", false},         {"", false},
      {"01.2.3.4", false},    {"1.2.3.x", false},
      {"0.0.0.0", true},      {"fe80::1%eth0", false},
      {"[::1]", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(isIpAddressText(text), expected);
  }
}

TEST_F(Injector, WhatCountsAsAnAddressRange) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"10.0.0.0/8", true},  {"192.168.1.0/24", true}, {"1.2.3.4/32", true},
      {"1.2.3.4/0", true},   {"fd00::/8", true},       {"2001:db8::/128", true},
      {"1.2.3.4/33", false}, {"fd00::/129", false},    {"1.2.3.4/", false},
      {"1.2.3.4/08", false}, {"1.2.3.4/8x", false},    {"example.org/8", false},
      {"1.2.3/8", false},    {"1.2.3.4", false},       {"/8", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(isIpRangeText(text), expected);
  }
}

TEST_F(Injector, NormalizeDomain) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://www.example.org", "example.org"},
      {"https://example.net", "example.net"},
      {"www.example.com", "example.com"},
      {"example.com", "example.com"},
      {"http://www.a.example://www.b.example", "a.example"},
      {"ftp://host.example/path", "host.example/path"},
      {"https://", ""},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(V2ConfigInjector::_normalizeDomain(text), expected) << text;
}

TEST_F(Injector, BlockOutboundRule) {
  V2ConfigInjector injector(ctx());
  const Json outbounds = json::parse(R"([{"protocol":"vless","tag":"proxy"}])");
  EXPECT_EQ(injector.injectV2rayBlockOutboundRule(outbounds), outbounds);  // rules off
  // The injector already exists, so the next checks also show that it reads the setting at each
  // call and not when it is created.
  store().setDirectDomain(true);
  // A null stays null even with the rules on; no list is made up for it.
  EXPECT_EQ(injector.injectV2rayBlockOutboundRule(Json(nullptr)), Json(nullptr));
  EXPECT_EQ(
      json::dump(injector.injectV2rayBlockOutboundRule(outbounds)),
      R"([{"protocol":"vless","tag":"proxy"},{"protocol":"blackhole","tag":"block"},{"protocol":"freedom","tag":"direct"}])");
  // Any top-level value of an outbound marks it, whatever the member.
  const Json marked = json::parse(R"([{"tag":"blackhole"},{"protocol":"freedom","tag":"mine"}])");
  // The first entry counts as the blackhole through its tag and the second as the freedom outbound
  // through its protocol, so nothing is appended.
  EXPECT_EQ(injector.injectV2rayBlockOutboundRule(marked), marked);
  // An entry that is not an object has no members to look through; it raises an error and is not
  // passed over.
  EXPECT_THROW(injector.injectV2rayBlockOutboundRule(json::parse(R"(["proxy"])")), JsonTypeError);
}

// Null stands for "not there" at both levels: a null routing becomes a new object and null rules
// become a new list, while other members such as x keep their value and place.
TEST_F(Injector, DomainRuleSetOnANullRoutingOrRules) {
  storeDomainRules({"example.org"});
  V2ConfigInjector injector(ctx());
  EXPECT_EQ(
      json::dump(injector.injectV2rayDomainRuleSet(Json(nullptr))),
      R"({"rules":[{"type":"field","outboundTag":"direct","domain":["domain:example.org"]}]})");
  EXPECT_EQ(
      json::dump(injector.injectV2rayDomainRuleSet(json::parse(R"({"rules":null,"x":1})"))),
      R"({"rules":[{"type":"field","outboundTag":"direct","domain":["domain:example.org"]}],"x":1})");
}

class RemoteConfig : public test::LogicFixture {
 protected:
  // Takes a JSON list of global routing entries and replaces the whole dashboard, so a second call
  // leaves nothing of the first.
  void loadDashboard(const std::string& globalRouting) {
    LoginRp dashboard;
    Data data;
    GlobalV2rayServiceConfig global;
    // The list is optional and has to exist before the loop appends through it; an empty input
    // then gives an empty list, not an absent one.
    global.globalRouting = std::vector<GlobalV2rayRouting>{};
    for (const Json& entry : json::parse(globalRouting))
      global.globalRouting->push_back(GlobalV2rayRouting::fromJson(entry));
    data.globalV2rayServiceConfig = global;
    dashboard.data = data;
    ctx().get<ConnectionValues>().dashboard = dashboard;
  }
};

// Two entries carry the id r2 and the first one wins, so the result is {"b":2} and not {"c":3}.
TEST_F(RemoteConfig, TheNamedGlobalRoutingReplacesTheServersOwn) {
  loadDashboard(
      R"([{"id":"r1","routing":{"a":1}},{"id":"r2","routing":{"b":2}},{"id":"r2","routing":{"c":3}}])");
  VpnService server = v2rayServer(kBareOutbounds, R"({"own":true})");
  server.config.ruleId = "r2";
  const V2rayCoreConfig config = V2ConfigInjector(ctx()).applyV2rayRemoteConfig(server);
  EXPECT_EQ(routingText(config), R"({"b":2})");
  EXPECT_EQ(routingText(*server.config.coreConfig), R"({"b":2})");  // kept by the server
}

// Goes through three reasons to keep the server's own routing, with one injector throughout, so
// the dashboard has to be looked up again at each call.
TEST_F(RemoteConfig, NothingChangesWithoutAMatch) {
  VpnService server = v2rayServer(kBareOutbounds, R"({"own":true})");
  server.config.ruleId = "r9";
  V2ConfigInjector injector(ctx());
  EXPECT_EQ(routingText(injector.applyV2rayRemoteConfig(server)),
            R"({"own":true})");  // no dashboard
  // Here r9 is found but brings no routing; the match alone must not erase what the server has.
  loadDashboard(R"([{"id":"r1","routing":{"a":1}},{"id":"r9"}])");
  EXPECT_EQ(routingText(injector.applyV2rayRemoteConfig(server)),
            R"({"own":true})");  // no routing
  server.config.ruleId.reset();
  loadDashboard(R"([{"id":"r1","routing":{"a":1}}])");
  EXPECT_EQ(routingText(injector.applyV2rayRemoteConfig(server)),
            R"({"own":true})");  // no rule id
}

// The global routing is written into the server's record before the configuration is checked, so
// the change stays although applyStyles throws. Checking first would leave the record without it.
TEST_F(RemoteConfig, ARefusedServerStillHasItsRoutingReplaced) {
  loadDashboard(R"([{"id":"r1","routing":{"a":1}}])");
  // Nested deeper than outside text may be, and no list of outbounds: refused on both paths.
  const std::string tooDeep = std::string(70, '[') + std::string(70, ']');
  VpnService server = v2rayServer(tooDeep);
  server.config.ruleId = "r1";
  EXPECT_THROW(V2ConfigInjector(ctx()).applyStyles(server), UnsafeServerConfigError);
  EXPECT_EQ(routingText(*server.config.coreConfig), R"({"a":1})");
}

}  // namespace
}  // namespace app
