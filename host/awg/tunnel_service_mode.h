#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/platform.h"

namespace host {

inline constexpr std::size_t kMaxTunnelConfigBytes = 1048576;

// The configuration path of a tunnel-service command line: among the arguments after the
// program name, the one behind the first exact "--tunnel-service" that has one behind it.
std::optional<std::u16string> FindTunnelServiceArgument(
    const std::vector<std::u16string>& arguments);

// Whether `path` has the form the window process gives the service: a drive-absolute path with
// backslashes only, ending in "\protected\tunnel.conf", without a ".." component.
bool IsOwnTunnelConfigPath(const std::u16string& path);

// Whether `path` names the configuration file of the protected folder,
// "<program folder>\protected\tunnel.conf" (letter case aside).
bool IsProtectedTunnelConfigPath(platform::Platform& platform, const std::u16string& path);

enum class ConsumedConfig {
  kRead,     // the text was read; the file is gone
  kNotRead,  // not opened or sized, empty or too big (left untouched), or not read in full
  kNotOurs,  // not a file only the Administrators can have written (left untouched)
};

// Reads the file's content (1 byte to 1 MiB) and destroys the file: its bytes are overwritten
// with zeros and it is deleted through the handle it was read by. The file must be one the
// window process wrote, judged on that handle: owned by SYSTEM or the Administrators, granting
// nobody else anything, with no other name; anything else is not ours to read, wipe or delete.
ConsumedConfig ConsumeTunnelConfig(platform::Platform& platform, const std::u16string& path,
                                   std::string* text);

// The tunnel service's own log, "awg.log" beside the configuration file. Each line is appended
// through handles judged as ExclusiveFileOpen judges them: a link there leads the service
// nowhere.
class ServiceLog {
 public:
  explicit ServiceLog(platform::Platform& platform) : platform_(platform) {}
  void SetFile(std::u16string path) { file_ = std::move(path); }
  // One line: the local time, "[orvanta/awg]" and the message; the message also goes to the
  // debugger.
  void Write(std::string_view message);

 private:
  platform::Platform& platform_;
  std::u16string file_;
};

// The whole of the tunnel-service mode: 0 when the tunnel ended normally, 1 on any failure.
int RunTunnelServiceMode(platform::Platform& platform, const std::u16string& config_path);

}  // namespace host
