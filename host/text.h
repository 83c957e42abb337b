#pragma once

#include <string>
#include <string_view>

namespace host {

// Strict form: text up to its first zero; none, empty or invalid UTF-16 (an unpaired
// surrogate) gives an empty text.
std::string Utf16ToUtf8(const char16_t* text);

// Lenient form: each invalid UTF-16 unit becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Invalid bytes become U+FFFD (one per maximal ill-formed subsequence).
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace host
