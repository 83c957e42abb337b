#pragma once

#include <array>
#include <string>

namespace app {

// Built-in key material, four Base64 pieces per value. The values live in the build-time
// settings file app/core/config/key_material.json, which the build embeds; they are never
// logged or stored.
struct KeyMaterial {
  using Pieces = std::array<std::string, 4>;
  Pieces encryptKey;
  Pieces encryptKeyIv;
  Pieces encryptKeyToken;
  Pieces encryptKeyIvToken;
  Pieces encryptKeyConfig;
  Pieces superKey;
  // The box key of the older encrypted box: 32 characters, each one key byte.
  std::string boxKey;
};

// The material embedded from the settings file.
const KeyMaterial& builtInKeyMaterial();

}  // namespace app
