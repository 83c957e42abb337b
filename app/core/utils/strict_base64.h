#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace app {

// Base64 (the standard alphabet) decoded the way Qt's fromBase64Encoding reads it with
// AbortOnBase64DecodingErrors, table-driven: any character outside the alphabet fails, except
// "=" or "==" closing a text whose length is a multiple of four; missing padding is allowed and
// the bits left over at the end are dropped. The text is taken as it is (no white space
// trimmed). `out` needs room for text.size() / 4 * 3 + 2 bytes. The bytes written, or none.
std::optional<std::size_t> decodeStrictBase64(std::string_view text, char* out);

// The room decodeStrictBase64 may write into for a text of `size` characters.
constexpr std::size_t strictBase64Room(std::size_t size) { return size / 4 * 3 + 2; }

}  // namespace app
