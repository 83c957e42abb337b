#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The release notes, one per row: the pieces between the two characters "/n" (a slash and the
// letter n, not a line break), empty pieces kept; a text without "/n" is one note, and an
// absent text one empty note.
std::vector<std::string> splitReleaseNotes(const std::optional<std::string>& text);

}  // namespace app
