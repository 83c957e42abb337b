#pragma once

#include <cstdint>
#include <string>

namespace host::platform {

// Reads a module path through a GetModuleFileNameW-shaped call: `query(buffer, size)` fills
// at most `size` characters and returns how many it wrote, or `size` when the path was cut.
// Starts with 260 characters and doubles the buffer while the answer fills it completely.
// Windows paths end at 32767 characters, so a query that keeps filling past that gives up.
template <typename Query>
std::u16string ReadModulePath(Query&& query) {
  std::u16string buffer(260, u'\0');
  for (;;) {
    const auto size = static_cast<std::uint32_t>(buffer.size());
    const std::uint32_t length = query(buffer.data(), size);
    if (length == 0) return {};
    if (length < size) {
      buffer.resize(length);
      return buffer;
    }
    if (size > 32768) return {};
    buffer.assign(buffer.size() * 2, u'\0');
  }
}

}  // namespace host::platform
