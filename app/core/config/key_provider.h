#pragma once

#include <string>

#include "app/core/config/key_material.h"

namespace app {

// Derives the key texts from the key material: each key's four pieces are joined, Base64-decoded
// and decrypted in the salted format with the super key. A value that cannot be derived is "".
// Created where a key is needed; it keeps nothing but a reference to the material.
class KeyProvider {
 public:
  explicit KeyProvider(const KeyMaterial& material = builtInKeyMaterial()) : m_(material) {}
  // It keeps a reference: the material must outlive it.
  explicit KeyProvider(const KeyMaterial&& material) = delete;

  std::string ENCRYPT_KEY() const;
  std::string ENCRYPT_KEY_IV() const;
  std::string ENCRYPT_KEY_TOKEN() const;
  std::string ENCRYPT_KEY_IV_TOKEN() const;
  std::string ENCRYPT_KEY_CONFIG() const;
  // The super key: its joined pieces Base64-decoded only ("" when they do not decode).
  std::string getSuperKey() const;

  // The 32 bytes of the box key of the older encrypted box.
  std::string boxKey() const { return m_.boxKey; }

 private:
  std::string derive(const KeyMaterial::Pieces& pieces) const;
  const KeyMaterial& m_;
};

}  // namespace app
