// The domain rules' add box, their stored form and their order, on real local storage, read back
// by the Xray configuration builder.
#include "app/logic/domain_rules/domain_rule_controller.h"

#include <gtest/gtest.h>

#include "app/data/storage/box/box.h"
#include "app/logic/domain_rules/domain_input.h"
#include "app/logic/tunnel_bridge/v2_config_injector.h"
#include "tests/app/logic/logic_fixture.h"
#include "tests/support/recording_ui.h"

namespace app {
namespace {

// Gives each test real local storage plus a record of the toasts. The in-memory list and the box
// are read separately, so a test can tell a change that reached only one of them.
class DomainRules : public test::LogicFixture {
 protected:
  DomainRules() { ctx().put<Feedback>(std::make_unique<test_support::RecordingFeedback>(ui)); }
  Box& box() { return storage.storage().directedDomainBox(); }
  // Keeps the controller's own order, which is what the ordering tests compare.
  std::vector<std::string> shown(const DomainRuleController& c) {
    std::vector<std::string> out;
    for (const auto& rule : c.rules) out.push_back(rule.domain);
    return out;
  }
  std::vector<std::string> storedKeys() {
    std::vector<std::string> out;
    // Box keys can hold more than one type; std::get throws if one of them is not a string.
    for (const auto& key : box().keys()) out.push_back(std::get<std::string>(key));
    return out;
  }
  test_support::UiRecord ui;
};

// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw.
std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

TEST_F(DomainRules, AddBoxTable) {
  const std::string label63 = repeat('a', 63);
  // Three labels of 63, three dots and a last label of 61 make 189 + 3 + 61 = 253. With 62 at the
  // end the total is 254 while every label is still within 63, so only the total length can cause
  // that refusal.
  const std::string name253 = label63 + "." + label63 + "." + label63 + "." + repeat('b', 61);
  const std::string name254 = label63 + "." + label63 + "." + label63 + "." + repeat('b', 62);
  ASSERT_EQ(name253.size(), 253u);
  ASSERT_EQ(name254.size(), 254u);

  struct Case {
    std::string input;
    DomainAddOutcome outcome;
    std::string event;   // the toast, "" for none
    std::string stored;  // the key added, "" for none
  };
  const Case cases[] = {
      {"  HTTPS://WWW.Example.COM/path?q#f.. ", DomainAddOutcome::added, "", "example.com"},
      {"www.", DomainAddOutcome::empty, "", ""},
      {"   ", DomainAddOutcome::empty, "", ""},
      {"localhost", DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {"example.com:8080", DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {"user@example.org", DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {"1.2.3.4", DomainAddOutcome::added, "", "1.2.3.4"},
      {"::1", DomainAddOutcome::added, "", "::1"},
      {"[::1]", DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {label63 + "x.com", DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {label63 + ".com", DomainAddOutcome::added, "", label63 + ".com"},
      {"-a.com", DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {"a-.com", DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {"a_b.com", DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {name254, DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {name253, DomainAddOutcome::added, "", name253},
      {"münchen.de", DomainAddOutcome::invalid, "error:t:domainOrIp", ""},
      {"Example.com", DomainAddOutcome::exists, "error:t:domainExists", ""},
      {"http://www.example.com...", DomainAddOutcome::exists, "error:t:domainExists", ""},
      {"mail.www.example.com", DomainAddOutcome::added, "", "mail.www.example.com"},
  };
  DomainRuleController controller(ctx());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Taken before each row, so that a refused input is checked against the whole key list and not
    // just its size.
    const auto before = storedKeys();
    ui.events.clear();
    EXPECT_EQ(controller.addCurrent(c.input), c.outcome);
    EXPECT_EQ(ui.events,
              c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event});
    if (c.stored.empty()) {
      EXPECT_EQ(storedKeys(), before);
    } else {
      // A new rule goes to the end of the list, so the last entry is the one just added.
      EXPECT_EQ(controller.rules.back().domain, c.stored);
      EXPECT_TRUE(box().containsKey(c.stored));
      EXPECT_EQ(storedKeys().size(), before.size() + 1);
    }
  }
}

TEST_F(DomainRules, StoredFormIsExact) {
  DomainRuleController controller(ctx());
  ASSERT_EQ(controller.addCurrent("https://www.Example.com/x"), DomainAddOutcome::added);
  // Compared as text, so the order of the fields and the lack of spaces count too. Both flags are
  // written out even though they are false.
  EXPECT_EQ(box().getText(std::string("example.com")),
            R"({"domain":"example.com","direct":false,"block":false})");
  ASSERT_EQ(controller.rules.size(), 1u);
  EXPECT_EQ(controller.rules[0], (DomainRule{"example.com", false, false}));
}

TEST_F(DomainRules, SortedOnOpeningAppendedWhenAdded) {
  {
    // The inner scope destroys this controller before the storage is restarted beneath it.
    DomainRuleController controller(ctx());
    for (const char* d : {"zeta.org", "alpha.net", "mid.com"}) controller.addDomain(d);
    EXPECT_EQ(shown(controller), (std::vector<std::string>{"zeta.org", "alpha.net", "mid.com"}));
  }
  storage.restart();
  DomainRuleController reopened(ctx());
  EXPECT_EQ(shown(reopened), (std::vector<std::string>{"alpha.net", "mid.com", "zeta.org"}));
  // By name beta.io belongs second, but it stays last: sorting happens when a controller is
  // opened, not on each addition.
  reopened.addDomain("beta.io");
  EXPECT_EQ(shown(reopened),
            (std::vector<std::string>{"alpha.net", "mid.com", "zeta.org", "beta.io"}));
}

TEST_F(DomainRules, UnreadableStoredValuesAreLeftOut) {
  box().put(std::string("a.com"), R"({"domain":"a.com","direct":false,"block":false})");
  // A flag of the wrong type drops the whole rule; it is not read as false.
  box().put(std::string("b.com"), R"({"domain":"b.com","direct":"no","block":false})");
  box().put(std::string("c.com"), "not json");
  box().put(std::string("d.com"), R"({"domain":"d.com","direct":false,"block":false})");
  // Deep or huge values are refused before they are parsed.
  box().put(std::string("e.com"), std::string(100000, '[') + std::string(100000, ']'));
  // Well-formed JSON with valid fields, so the 20000 characters in the extra field are what gets
  // it refused.
  box().put(std::string("f.com"), R"({"domain":"f.com","direct":false,"block":false,"x":")" +
                                      std::string(20000, 'x') + R"("})");
  DomainRuleController controller(ctx());
  EXPECT_EQ(shown(controller), (std::vector<std::string>{"a.com", "d.com"}));
}

TEST_F(DomainRules, DeleteAndClear) {
  DomainRuleController controller(ctx());
  int changes = 0;
  QObject::connect(&controller, &DomainRuleController::changed, [&] { ++changes; });
  for (const char* d : {"a.com", "b.com", "c.com"}) controller.addDomain(d);
  // The rule is built here rather than taken from the list, so removal has to find its entry by
  // content.
  controller.removeDomain(DomainRule{"b.com", false, false});
  EXPECT_EQ(shown(controller), (std::vector<std::string>{"a.com", "c.com"}));
  EXPECT_EQ(storedKeys(), (std::vector<std::string>{"a.com", "c.com"}));
  controller.clearDomains();
  EXPECT_TRUE(controller.rules.empty());
  EXPECT_EQ(box().length(), 0u);
  // Three additions, one removal and one clear: each announces itself exactly once.
  EXPECT_EQ(changes, 5);
  // Clearing an empty list is allowed too.
  controller.clearDomains();
  EXPECT_EQ(box().length(), 0u);
}

TEST_F(DomainRules, SwitchAndModeSettings) {
  DomainRuleController controller(ctx());
  EXPECT_FALSE(controller.isEnabled());
  EXPECT_FALSE(controller.isInclusive());
  controller.setEnabled(true);
  // The switch is stored as the text 1 or 0, and turning it off writes 0 instead of removing the
  // key.
  EXPECT_EQ(store().get("directDomainKey", ""), "1");
  controller.setRoutingMode("Inclusive");
  EXPECT_EQ(store().getDomainRoutingMode(), "Inclusive");
  EXPECT_TRUE(controller.isInclusive());
  controller.setRoutingMode("Exclusive");
  EXPECT_FALSE(controller.isInclusive());
  // Turning the rules off keeps the list and the box.
  controller.addDomain("a.com");
  controller.setEnabled(false);
  EXPECT_EQ(store().get("directDomainKey", ""), "0");
  EXPECT_EQ(box().length(), 1u);
  EXPECT_EQ(controller.rules.size(), 1u);
}

// What the add box stores is what the configuration builder routes by.
TEST_F(DomainRules, ConfigurationBuilderReadsTheStoredRules) {
  // Goes the whole way from typed text to routing rules. The controller and the injector share
  // only the context, so the rules, the switch and the mode all reach the injector through what
  // was stored.
  DomainRuleController controller(ctx());
  controller.addCurrent("https://www.News.example/today");
  controller.addCurrent("10.0.0.1");
  controller.setEnabled(true);
  controller.setRoutingMode("Exclusive");
  V2ConfigInjector injector(ctx());
  // Names and addresses end up in separate rules, because Xray matches them by different fields.
  // The domain: prefix makes a name cover its subdomains as well. Both rules go out as direct
  // although the stored entries hold direct as false.
  EXPECT_EQ(json::dump(injector.injectV2rayDomainRuleSet(Json::object())),
            R"({"rules":[{"type":"field","outboundTag":"direct","domain":["domain:news.example"]},)"
            R"({"type":"field","outboundTag":"direct","ip":["10.0.0.1"]}]})");
}

}  // namespace
}  // namespace app
