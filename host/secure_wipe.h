#pragma once

#include <string>

namespace host {

// Overwrites a text that held a configuration or key before its memory is given back.
inline void SecureWipe(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
  text.shrink_to_fit();
}

}  // namespace host
