#pragma once

#include <QByteArray>
#include <cstdint>
#include <string_view>

#include "app/core/utils/crypto.h"

namespace app {

// A frame of an unencrypted box around the inner bytes (key kind, key, typed value): its
// length in front and its checksum behind, as the format lays them out.
inline QByteArray frameAround(const QByteArray& inner) {
  QByteArray f;
  const auto total = static_cast<std::uint32_t>(inner.size() + 8);
  for (int i = 0; i < 4; ++i) f.append(static_cast<char>((total >> (8 * i)) & 0xff));
  f += inner;
  const std::uint32_t crc = crypto::crc32(std::string_view(f.constData(), f.size()));
  for (int i = 0; i < 4; ++i) f.append(static_cast<char>((crc >> (8 * i)) & 0xff));
  return f;
}

}  // namespace app
