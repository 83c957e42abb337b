/*
 * Formats an HRESULT in fixed-width hexadecimal; the 32-bit unsigned cast prevents sign extension
 * where long has 64 bits.
 */
#include "host/hotspot/hresult_text.h"

#include <cstdint>
#include <cstdio>

namespace host {

std::string HresultText(platform::HResult result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX",
                static_cast<unsigned long>(static_cast<std::uint32_t>(result)));
  return text;
}

}  // namespace host
