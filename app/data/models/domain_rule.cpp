/*
 * Turns a domain rule into compact JSON text and back, refusing stored text that lacks a field.
 */
#include "app/data/models/domain_rule.h"

namespace app {

Json DomainRule::toJson() const {
  Json out = Json::object();
  out["domain"] = domain;
  out["direct"] = direct;
  out["block"] = block;
  return out;
}

std::string DomainRule::toStringJson() const { return json::dump(toJson()); }

DomainRule DomainRule::fromStringJson(std::string_view text) {
  Json object = json::parse(text);
  json::requireObject(object, "domain rule");
  auto domain = json::optString(object, "domain");
  auto direct = json::optBool(object, "direct");
  auto block = json::optBool(object, "block");
  // These test presence, not value: a stored false is accepted, while a null counts as missing and
  // throws.
  if (!domain || !direct || !block) throw JsonTypeError("a stored domain rule is incomplete");
  return DomainRule{*domain, *direct, *block};
}

}  // namespace app
