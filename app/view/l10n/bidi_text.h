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

// A line of digits and signs (a date, a time) read in the language's direction: in fa and ar it
// opens with a right-to-left mark, so that what comes first stands at the right.
std::string lineForLanguage(const std::string& line, const std::string& language);

// Whether the language's paragraphs may be justified. Persian and Arabic lines would stretch
// the gaps around each Latin word (Wi-Fi, VPN), and Chinese lines have no gaps but those: their
// paragraphs stand at their start side instead.
bool justifiesParagraphs(const std::string& language);

}  // namespace app
