#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

struct KeyMaterial;

// The OpenSSL "Salted__" format: Base64 of "Salted__", an 8-byte salt and the AES-256-CBC cipher
// text, the key and IV derived from the pass phrase and salt with one round of MD5
// (EVP_BytesToKey).
class Aes256 {
 public:
  // Decrypts with the given pass phrase (its bytes). None when the text is not Base64, has no
  // "Salted__" header, does not decrypt to a well-padded plain text or that is not UTF-8.
  static std::optional<std::string> decryptSalted(std::string_view base64Text,
                                                  std::string_view passPhrase);

  // decrypt2: the salted format with the super key as pass phrase.
  static std::optional<std::string> decrypt2(std::string_view base64Text,
                                             const KeyMaterial& material);
  static std::optional<std::string> decrypt2(std::string_view base64Text);
};

}  // namespace app
