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
  const auto bytes = crypto::fromHex(hex);
  if (!bytes) return std::nullopt;
  const auto padded = crypto::aesCtr(key, iv, *bytes);
  if (!padded) return std::nullopt;
  auto plain = crypto::pkcs7Unpad(*padded);
  if (!plain || !crypto::isValidUtf8(*plain)) return std::nullopt;
  return plain;
}

}  // namespace app::stored_value_cipher
