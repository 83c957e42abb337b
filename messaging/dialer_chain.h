#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// An Xray outbound may dial through another ("dialerProxy", by tag). A chain that comes back to
// where it began makes the core chain each connection without end; both sides refuse one.
namespace messaging::dialer_chain {

// One outbound's tag and the tag it dials through.
using Link = std::pair<std::string, std::string>;

// The index of the first link that lies on a cycle (a tag dialing through itself included), or
// none. Several outbounds may share a tag: a link reaches every one of them.
std::optional<std::size_t> FirstLinkOnCycle(const std::vector<Link>& links);

}  // namespace messaging::dialer_chain
