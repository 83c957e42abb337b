#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/data/storage/box/box_types.h"

namespace app {

// The encryption of a box's values: AES-256-CBC under a 32-byte key with a random 16-byte IV in
// front of each value. Its checksum seed is the CRC-32 of the SHA-256 digest of the key.
struct BoxCipher {
  explicit BoxCipher(std::string key32);
  std::string key;
  std::uint32_t crcSeed;
};

using RandomSource = std::function<std::string(std::size_t)>;

// One frame of a box file (all numbers little-endian):
//   length u32 (the whole frame) | key kind u8 | key | typed value (absent: delete) | crc32 u32
// A text key is a byte count (u8) and its UTF-8 bytes; an integer key is a u32. Texts are
// written as the typed value 4, a u32 byte count and the UTF-8 bytes.
namespace box_frame {

// Throws BoxError for a text key longer than 255 bytes.
QByteArray encode(const BoxKey& key, const std::optional<std::string>& text,
                  const BoxCipher* cipher, const RandomSource& random);

struct Frame {
  BoxKey key;
  std::optional<BoxValue> value;  // none: the frame deletes the key
  std::uint32_t length = 0;
};

// Reads the frame at `offset`. None when the frame is bad (too short, a length below 8 or past
// the end, a wrong checksum): reading the file stops there. Throws BoxFormatError for a frame
// that passes its checksum but cannot be understood.
std::optional<Frame> decode(const QByteArray& data, qsizetype offset, const BoxCipher* cipher);

}  // namespace box_frame
}  // namespace app
