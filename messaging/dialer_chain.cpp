/*
 * Finds dialer loops by walking, link by link, from the tag a link dials through and watching for
 * the link's own tag.
 */
#include "messaging/dialer_chain.h"

#include <map>
#include <set>

namespace messaging::dialer_chain {

std::optional<std::size_t> FirstLinkOnCycle(const std::vector<Link>& links) {
  std::map<std::string, std::vector<std::string>> through;
  for (const Link& link : links) through[link.first].push_back(link.second);
  for (std::size_t i = 0; i < links.size(); ++i) {
    // Whether the link's own tag is reached from the tag it dials through.
    std::set<std::string> seen;
    std::vector<std::string> pending{links[i].second};
    while (!pending.empty()) {
      const std::string tag = std::move(pending.back());
      pending.pop_back();
      if (tag == links[i].first) return i;
      // Ends a walk caught in a loop that misses the link's own tag: with a to b, b to c and c to
      // b, the first link only leads into the loop, so the answer is index 1.
      if (!seen.insert(tag).second) continue;
      const auto next = through.find(tag);
      if (next != through.end())
        pending.insert(pending.end(), next->second.begin(), next->second.end());
    }
  }
  return std::nullopt;
}

}  // namespace messaging::dialer_chain
