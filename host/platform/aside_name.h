#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host::platform {

// What stands at the protected folder's path and is not the Administrators' is renamed aside to
// the path followed by ".untrusted-" and 16 hexadecimal digits of fresh randomness: a name no
// user can know, or make, beforehand. A name that is taken all the same is tried anew this many
// times in all.
inline constexpr int kAsideTries = 4;
inline constexpr std::size_t kAsideRandomBytes = 8;

inline std::u16string AsideName(const std::u16string& path,
                                const unsigned char (&random)[kAsideRandomBytes]) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string name = path + u".untrusted-";
  for (const unsigned char byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0x0F];
  }
  return name;
}

}  // namespace host::platform
