// The AmneziaWG configuration builder and the UAPI reply readers: the envelope comes from the
// application, the replies from the tunnel. Whatever the builder accepts must stay one
// directive per line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/awg/awg_config.h"
#include "host/awg/awg_uapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string config, reason;
  if (host::BuildAwgConfig(text, &config, &reason)) {
    // Every line is a section header, a "key = value" directive or empty; no value breaks out.
    std::size_t start = 0;
    while (start < config.size()) {
      const std::size_t end = config.find('\n', start);
      if (end == std::string::npos) std::abort();  // every line ends with a line feed
      const std::string_view line(config.data() + start, end - start);
      if (line.find('\r') != std::string_view::npos || line.find('\0') != std::string_view::npos)
        std::abort();
      if (!line.empty() && line != "[Interface]" && line != "[Peer]" &&
          line.find(" = ") == std::string_view::npos)
        std::abort();
      start = end + 1;
    }
  }
  host::ParseAwgStatusReply(text);
  std::int64_t rx = 0, tx = 0;
  host::ParseAwgTrafficReply(text, &rx, &tx);
  return 0;
}
