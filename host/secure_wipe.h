#pragma once

#include <string>

namespace host {

// Overwrites every byte the string owns (its whole capacity) with zeros, in a way the
// compiler may not drop, and leaves it empty. For buffers that held configuration text.
void SecureWipe(std::string& text);
void SecureWipe(std::u16string& text);

}  // namespace host
