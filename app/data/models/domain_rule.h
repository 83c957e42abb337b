#pragma once

#include <string>

#include "app/data/models/json_access.h"

namespace app {

// One of the user's domain rules, stored in the box "directedDomainBox" under its domain.
struct DomainRule {
  std::string domain;
  bool direct = false;
  bool block = false;

  Json toJson() const;
  // The stored form: compact JSON text of toJson.
  std::string toStringJson() const;
  // Reads a stored rule: "domain" a text, "direct" and "block" booleans (not null); any other
  // shape throws.
  static DomainRule fromStringJson(std::string_view text);

  bool operator==(const DomainRule&) const = default;
};

}  // namespace app
