// A UTF-16 string as the wide-character text the Windows API takes (wchar_t is 16 bits there).
#pragma once

#include <string>

namespace host::platform {

inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace host::platform
