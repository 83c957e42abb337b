#include "host/secure_wipe.h"

#include <cstddef>

namespace host {
namespace {

template <typename String>
void Wipe(String& text) {
  // Spare capacity can still hold older, longer contents: bring it inside the size first
  // (this never reallocates), then clear through a volatile pointer.
  text.resize(text.capacity());
  volatile auto* bytes = reinterpret_cast<volatile unsigned char*>(text.data());
  const std::size_t count = text.size() * sizeof(typename String::value_type);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = 0;
  text.clear();
}

}  // namespace

void SecureWipe(std::string& text) { Wipe(text); }
void SecureWipe(std::u16string& text) { Wipe(text); }

}  // namespace host
