#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "host/secure_wipe.h"

namespace host {

// Text that holds a secret (a configuration, a password): every byte it owned is wiped when it
// goes, also when it was moved from. Movable, not copyable.
class WipedText {
 public:
  WipedText() = default;
  explicit WipedText(std::string text) : text_(std::move(text)) {}
  WipedText(WipedText&& other) noexcept : text_(std::move(other.text_)) { SecureWipe(other.text_); }
  WipedText& operator=(WipedText&& other) noexcept {
    if (this != &other) {
      SecureWipe(text_);
      text_ = std::move(other.text_);
      SecureWipe(other.text_);
    }
    return *this;
  }
  WipedText(const WipedText&) = delete;
  WipedText& operator=(const WipedText&) = delete;
  ~WipedText() { SecureWipe(text_); }

  const std::string& str() const { return text_; }
  std::string& str() { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace host
