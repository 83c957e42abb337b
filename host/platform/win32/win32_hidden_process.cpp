#include "host/platform/win32/win32_hidden_process.h"

#include <vector>

namespace host::platform::win32 {

bool CreateHiddenProcess(const wchar_t* application, const std::u16string& command_line,
                         const std::u16string& working_directory, DWORD extra_flags,
                         PROCESS_INFORMATION* info) {
  // CreateProcessW may write into the command line.
  std::vector<wchar_t> line(command_line.begin(), command_line.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  const wchar_t* folder = working_directory.empty()
                              ? nullptr
                              : reinterpret_cast<const wchar_t*>(working_directory.c_str());
  *info = PROCESS_INFORMATION{};
  return CreateProcessW(application, line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | extra_flags, nullptr, folder, &startup, info) != FALSE;
}

}  // namespace host::platform::win32
