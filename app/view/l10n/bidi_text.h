#pragma once

#include <string>

namespace app {

// In a right-to-left line the words of a Latin name are laid out one by one from the right,
// which would turn "FRANKFURT 2" into "2 FRANKFURT": each run of words between picture tags
// (words starting with ':') becomes one word, joined by no-break spaces and isolated in its
// own direction (FSI ... PDI).
std::string isolateNameRuns(const std::string& text);

// The name as a right-to-left language shows it: isolated in fa and ar, unchanged otherwise.
std::string nameForLanguage(const std::string& name, const std::string& language);

}  // namespace app
