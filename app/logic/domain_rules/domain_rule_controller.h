#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "app/data/models/domain_rule.h"

namespace app {

class Context;

// What the add box did with one input.
enum class DomainAddOutcome { empty, invalid, exists, added };

// The user's domain rules while their screen is open: loads the box "directedDomainBox" once
// (sorted by domain), keeps additions in the order they were made, and writes every change to
// the box and the two settings at once. One per opening of the screen, owned by it.
class DomainRuleController : public QObject {
  Q_OBJECT

 public:
  explicit DomainRuleController(Context& ctx);

  std::vector<DomainRule> rules;

  // False for an empty text or one already listed.
  bool addDomain(const std::string& domain);
  void removeDomain(const DomainRule& rule);
  void clearDomains();
  void setRoutingMode(const std::string& mode);
  void setEnabled(bool enabled);

  bool isEnabled() const;
  bool isInclusive() const;

  // The add box: normalises the input, refuses an invalid or listed one with its error toast,
  // and adds the rest. An input that normalises to nothing does nothing.
  DomainAddOutcome addCurrent(const std::string& input);

  void notifyListeners() { emit changed(); }

 signals:
  void changed();

 private:
  void load();
  Context& ctx_;
};

}  // namespace app
