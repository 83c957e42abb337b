/*
 * Cuts a release-note text into rows in one left-to-right scan.
 */
#include "app/view/screens/update/update_rules.h"

namespace app {

std::vector<std::string> splitReleaseNotes(const std::optional<std::string>& text) {
  if (!text) return {std::string()};
  constexpr std::string_view kSeparator = "/n";
  std::vector<std::string> notes;
  std::size_t start = 0;
  for (auto at = text->find(kSeparator); at != std::string::npos;
       at = text->find(kSeparator, start)) {
    notes.push_back(text->substr(start, at - start));
    start = at + kSeparator.size();
  }
  // The tail after the last separator: "a/n" gives "a" and "", so the result never lacks a row.
  notes.push_back(text->substr(start));
  return notes;
}

}  // namespace app
