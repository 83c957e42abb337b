// The box file reader: frame after frame, as opening a box reads them, with and without the
// cipher of an encrypted box.
#include <cstddef>
#include <cstdint>

#include "app/data/storage/box/box_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const app::BoxCipher cipher(std::string(32, 'k'));
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const app::BoxCipher* c : {static_cast<const app::BoxCipher*>(nullptr), &cipher}) {
    qsizetype offset = 0;
    try {
      while (offset < bytes.size()) {
        const auto frame = app::box_frame::decode(bytes, offset, c);
        if (!frame) break;
        offset += frame->length;
      }
    } catch (const app::BoxError&) {
      // A frame that cannot be understood: the box is moved aside.
    }
  }
  return 0;
}
