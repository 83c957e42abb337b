/*
 * Holds the domain rules in memory for the screen and mirrors each addition, removal and clearing
 * in the stored box, then signals the change. A storage exception does not undo the change in
 * memory, so the list can differ from the box until it is loaded again. The routing mode and the
 * on/off switch are not cached: they are written to and read from the shared store directly. Input
 * from the add box is normalised, validated and checked for duplicates, in that order, before it
 * reaches the list.
 */
#include "app/logic/domain_rules/domain_rule_controller.h"

#include <QtGlobal>
#include <algorithm>

#include "app/core/context.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/box/box.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/domain_rules/domain_input.h"
#include "app/logic/tunnel_bridge/bounded_json.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

constexpr char kInclusive[] = "Inclusive";
// A stored rule is one flat object around a host name of at most 253 characters.
constexpr JsonBounds kStoredRuleBounds{16u * 1024u, 4};

// Text of nothing but white space gives an empty string. For two spaces, "a.com" and a newline,
// first is 2 and last is 6, so 5 characters are kept.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

}  // namespace

DomainRuleController::DomainRuleController(Context& ctx) : ctx_(ctx) { load(); }

void DomainRuleController::load() {
  rules = {};
  for (const BoxValue& value : ctx_.get<LocalStorageProvider>().directedDomainBox().values()) {
    // This program never writes another shape; a foreign entry is left out, not shown.
    const auto* text = std::get_if<std::string>(&value);
    if (!text) continue;
    try {
      // The size and nesting limits are checked before the text is parsed, so an oversized or
      // deeply nested entry is skipped like any other unreadable one and the loop goes on.
      requireWithinBounds(*text, kStoredRuleBounds);
      rules.push_back(DomainRule::fromStringJson(*text));
    } catch (const std::exception&) {
      qWarning("orvanta: skipped a stored domain rule that cannot be read");
    }
  }
}

bool DomainRuleController::addDomain(const std::string& domain) {
  const std::string text = trimmed(domain);
  if (text.empty()) return false;
  // The comparison is exact, case included. Text from addCurrent is already lower case; another
  // caller has to pass it in the same form for duplicates to be found.
  if (std::any_of(rules.begin(), rules.end(),
                  [&](const DomainRule& rule) { return rule.domain == text; }))
    return false;
  const DomainRule rule{text, false, false};
  try {
    // The domain is the key of the entry, which is how removeDomain finds it again.
    ctx_.get<LocalStorageProvider>().directedDomainBox().put(text, rule.toStringJson());
  } catch (const std::exception&) {
    // Not reported: the list keeps the rule while the screen is open.
  }
  rules.push_back(rule);
  notifyListeners();
  return true;
}

void DomainRuleController::removeDomain(const DomainRule& rule) {
  // The caller may pass a reference to an element of rules itself. Erasing moves or destroys that
  // element, so the domain is copied first and the copy serves both the list and the box.
  const std::string domain = rule.domain;
  std::erase_if(rules, [&](const DomainRule& r) { return r.domain == domain; });
  try {
    ctx_.get<LocalStorageProvider>().directedDomainBox().remove(domain);
  } catch (const std::exception&) {
  }
  notifyListeners();
}

void DomainRuleController::clearDomains() {
  try {
    ctx_.get<LocalStorageProvider>().directedDomainBox().clear();
  } catch (const std::exception&) {
  }
  rules = {};
  notifyListeners();
}

void DomainRuleController::setRoutingMode(const std::string& mode) {
  ctx_.get<SharedStore>().setDomainRoutingMode(mode);
  notifyListeners();
}

void DomainRuleController::setEnabled(bool enabled) {
  ctx_.get<SharedStore>().setDirectDomain(enabled);
  notifyListeners();
}

bool DomainRuleController::isEnabled() const { return ctx_.get<SharedStore>().isDirectDomain(); }

bool DomainRuleController::isInclusive() const {
  return ctx_.get<SharedStore>().getDomainRoutingMode() == kInclusive;
}

DomainAddOutcome DomainRuleController::addCurrent(const std::string& input) {
  const std::string text = normalizeDomainInput(input);
  if (text.empty()) return DomainAddOutcome::empty;
  // The feedback service may be absent; the outcome is returned all the same, only the toast is
  // missing.
  auto* feedback = ctx_.find<Feedback>();
  const auto& services = ctx_.get<UtilServices>();
  if (!isAcceptableDomainInput(text)) {
    if (feedback) feedback->showError(services.translate("domainOrIp"));
    return DomainAddOutcome::invalid;
  }
  if (!addDomain(text)) {
    if (feedback) feedback->showError(services.translate("domainExists"));
    return DomainAddOutcome::exists;
  }
  return DomainAddOutcome::added;
}

}  // namespace app
