/*
 * Small byte-wise text helpers that return new strings.
 */
#include "app/logic/tunnel_bridge/text_replace.h"

namespace app {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty `from` matches at every position, so the loop below would never end.
  if (from.empty()) return text;
  // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
  // again: "a" to "aa" turns "aba" into "aabaa".
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace app
