#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The longest configuration line openvpn reads whole: its line buffer holds 256 bytes with the
// line feed and the terminating zero; a longer line reaches it in pieces, each a line of its own.
inline constexpr std::size_t kOpenVpnMaxLineBytes = 254;

// openvpn's blanks (C's isspace).
bool IsOpenVpnBlank(char c);

// The words of a configuration line as openvpn reads them: blanks separate words, a "#" or ";"
// where a word would begin ends the line, double quotation marks group (a backslash in them takes
// a following backslash, quotation mark or blank literally), single quotation marks group
// everything up to the next one, and a backslash outside quotation marks takes the next
// character literally. Nothing when openvpn refuses the line (a quotation not closed, a
// backslash before any other character).
std::optional<std::vector<std::string>> ReadOpenVpnWords(std::string_view line);

// A word as it is written back: as it stands when it holds only plain characters, else in
// double quotation marks with its backslashes and quotation marks escaped, so that
// ReadOpenVpnWords reads it back unchanged. The word is printable ASCII and not empty.
std::string WrittenOpenVpnWord(const std::string& word);

}  // namespace host
