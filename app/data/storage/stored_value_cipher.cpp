#include "app/data/storage/stored_value_cipher.h"

#include "app/core/utils/crypto.h"

namespace app::stored_value_cipher {

std::optional<std::string> encrypt(std::string_view plain, std::string_view key,
                                   std::string_view iv) {
  // Counter mode has no padding of its own: the format pads before encrypting.
  return crypto::aesCtrPaddedHex(key, iv, plain);
}

std::optional<std::string> decrypt(std::string_view hex, std::string_view key,
                                   std::string_view iv) {
  // One buffer: the bytes of the hex text, decrypted and unpadded in place.
  auto plain = crypto::fromHex(hex);
  if (!plain || !crypto::aesCtrInPlace(key, iv, *plain) || !crypto::pkcs7UnpadInPlace(*plain) ||
      !crypto::isValidUtf8(*plain))
    return std::nullopt;
  return plain;
}

}  // namespace app::stored_value_cipher
