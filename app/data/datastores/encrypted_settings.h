#pragma once

#include <QString>

namespace app {

// The part of the settings store that keeps values encrypted (AES counter mode with the general
// key pair). The settings store provides it; tests use an in-memory stand-in.
class EncryptedSettings {
 public:
  virtual ~EncryptedSettings() = default;
  virtual QString getEncrypted(const QString& key) = 0;  // "" when missing or undecryptable
  virtual void setEncrypted(const QString& key, const QString& value) = 0;
};

}  // namespace app
