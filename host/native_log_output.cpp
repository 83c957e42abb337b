#include "host/native_log_output.h"

#include "host/product_names.h"

namespace host {

NativeLogOutput MakeNativeLogOutput(platform::Platform& platform) {
  NativeLogOutput output;
  output.write = [&platform](std::string_view text) { platform.WriteStdErr(text); };
  output.flush = [&platform] { platform.FlushStdErr(); };
  output.local_time = [&platform] { return platform.Now(); };
  output.on_writer_start = [&platform] {
    // The user's own folder, made for the user; no file of the elevated side goes there.
    if (auto folder = platform.LocalAppDataFolder()) {
      platform.CreateFolder(*folder + kDataFolderName);  // usually there already
    }
  };
  return output;
}

}  // namespace host
