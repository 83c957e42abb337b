#pragma once
// The test's side of run_in_netns.sh, which adds the adapter "Orvanta" when the test writes
// "waiting" and sends traffic through it once the test writes "counted".
#include <windows.h>

#include <string>

namespace host_test {

class NetnsMarker {
 public:
  explicit NetnsMarker(const char* folder) : folder_(std::string("Z:") + folder) {
    for (auto& c : folder_)
      if (c == '/') c = '\\';
  }
  void Write(const char* name) {
    const HANDLE file = CreateFileA((folder_ + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  // The runner's answer comes from another process: wait for its file, bounded.
  bool Await(const char* name) {
    for (int i = 0; i < 600; ++i) {
      if (GetFileAttributesA((folder_ + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
      Sleep(100);
    }
    return false;
  }

 private:
  std::string folder_;
};

}  // namespace host_test
