/*
 * Turns the key material into key texts. The named keys go through derive, which decrypts them
 * with the super key, while the super key itself is only joined and decoded. Nothing is cached, so
 * each call does the work again.
 */
#include "app/core/config/key_provider.h"

#include "app/core/utils/aes256.h"
#include "app/core/utils/crypto.h"

namespace app {
namespace {

std::string join(const KeyMaterial::Pieces& pieces) {
  return pieces[0] + pieces[1] + pieces[2] + pieces[3];
}

}  // namespace

std::string KeyProvider::derive(const KeyMaterial::Pieces& pieces) const {
  // This removes only the outer Base64 layer: decryptSalted decodes the result a second time
  // before it looks for the salt header.
  const auto salted = crypto::fromBase64(join(pieces));
  if (!salted) return "";
  // A failure becomes "", which a caller cannot tell from an empty plain text.
  return Aes256::decryptSalted(*salted, getSuperKey()).value_or("");
}

std::string KeyProvider::ENCRYPT_KEY() const { return derive(m_.encryptKey); }
std::string KeyProvider::ENCRYPT_KEY_IV() const { return derive(m_.encryptKeyIv); }
std::string KeyProvider::ENCRYPT_KEY_TOKEN() const { return derive(m_.encryptKeyToken); }
std::string KeyProvider::ENCRYPT_KEY_IV_TOKEN() const { return derive(m_.encryptKeyIvToken); }
std::string KeyProvider::ENCRYPT_KEY_CONFIG() const { return derive(m_.encryptKeyConfig); }

std::string KeyProvider::getSuperKey() const {
  return crypto::fromBase64(join(m_.superKey)).value_or("");
}

}  // namespace app
