// Windows compares the names of files, services, libraries and pipes without regard to case or to
// the slash's direction: the simulated side keys its tables by this folded form.
#pragma once

#include <string>

namespace host::platform {

inline std::u16string FoldedName(std::u16string name) {
  for (auto& c : name) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c == u'/') c = u'\\';
  }
  return name;
}

}  // namespace host::platform
