/*
 * Decrypts Base64 texts in OpenSSL's salted format. decryptSalted splits the decoded bytes,
 * derives the key and IV and decrypts; both decrypt2 forms end there, with the super key as pass
 * phrase. KeyProvider also calls decryptSalted for its other keys, which makes no loop because
 * getSuperKey only decodes Base64.
 */
#include "app/core/utils/aes256.h"

#include <openssl/evp.h>

#include "app/core/config/key_material.h"
#include "app/core/config/key_provider.h"
#include "app/core/utils/crypto.h"

namespace app {

std::optional<std::string> Aes256::decryptSalted(std::string_view base64Text,
                                                 std::string_view passPhrase) {
  const auto blob = crypto::fromBase64(base64Text);
  // The marker and the salt take 8 bytes each, so the size test must come before the substr calls,
  // which throw when they start past the end.
  if (!blob || blob->size() < 16 || blob->compare(0, 8, "Salted__") != 0) return std::nullopt;
  // Both views point into blob, which must therefore stay alive and unchanged until the decryption
  // is done.
  const std::string_view salt = std::string_view(*blob).substr(8, 8);
  const std::string_view cipher = std::string_view(*blob).substr(16);

  unsigned char key[32];
  unsigned char iv[16];
  // The call returns the key length, so anything but 32 is a failure. MD5 and the count of 1 must
  // match those used for encryption, or existing texts can no longer be read.
  if (EVP_BytesToKey(EVP_aes_256_cbc(), EVP_md5(),
                     reinterpret_cast<const unsigned char*>(salt.data()),
                     reinterpret_cast<const unsigned char*>(passPhrase.data()),
                     static_cast<int>(passPhrase.size()), 1, key, iv) != 32)
    return std::nullopt;
  auto plain = crypto::aesCbcDecrypt(std::string_view(reinterpret_cast<char*>(key), 32),
                                     std::string_view(reinterpret_cast<char*>(iv), 16), cipher);
  // Unlike a plain memset, this wipe is not optimised away although the buffers are not read
  // again.
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(iv, sizeof iv);
  // A wrong pass phrase can leave valid padding by chance; the UTF-8 test rejects many such
  // results.
  if (!plain || !crypto::isValidUtf8(*plain)) return std::nullopt;
  return plain;
}

std::optional<std::string> Aes256::decrypt2(std::string_view base64Text,
                                            const KeyMaterial& material) {
  // The temporary super key string lives until decryptSalted returns, so the view of it stays
  // valid throughout the call.
  return decryptSalted(base64Text, KeyProvider(material).getSuperKey());
}

std::optional<std::string> Aes256::decrypt2(std::string_view base64Text) {
  return decrypt2(base64Text, builtInKeyMaterial());
}

}  // namespace app
