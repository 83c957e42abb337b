#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

// The cipher of the settings store's encrypted values: AES in counter mode over the
// PKCS#7-padded UTF-8 bytes, kept as lower-case hexadecimal. The key is the bytes of the key
// text (16, 24 or 32 characters) and the first counter block the bytes of the IV text (16).
namespace stored_value_cipher {

// None only when the key or IV has a wrong length.
std::optional<std::string> encrypt(std::string_view plain, std::string_view key,
                                   std::string_view iv);

// None when the text is not hexadecimal, the padding is malformed or the plain text is not
// UTF-8. An odd last digit is ignored.
std::optional<std::string> decrypt(std::string_view hex, std::string_view key, std::string_view iv);

}  // namespace stored_value_cipher
}  // namespace app
