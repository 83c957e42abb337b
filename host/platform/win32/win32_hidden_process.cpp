/*
 * Starts child processes without a window and builds the environment they receive.
 * CreateHiddenProcess prepares the writable command line and start-up settings, and turns a given
 * environment into a block through EnvironmentBlock. That block is sorted by upper-cased name, as
 * Windows expects.
 */
#include "host/platform/win32/win32_hidden_process.h"

#include <algorithm>
#include <vector>

namespace host::platform::win32 {

namespace {

// Folds only a to z; other letters keep their code and sort by it.
std::u16string UpperCase(const std::u16string& text) {
  std::u16string upper = text;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

}  // namespace

std::u16string EnvironmentBlock(const Platform::Environment& environment) {
  Platform::Environment sorted = environment;
  // Stable, so names that differ only in case keep the caller's order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return UpperCase(a.first) < UpperCase(b.first);
  });
  std::u16string block;
  for (const auto& [name, value] : sorted) {
    block += name + u"=" + value;
    block += u'\0';
  }
  // An empty environment still ends with two NULs.
  if (block.empty()) block += u'\0';
  // Closes the list: b=2 and A=1 become "A=1", NUL, "b=2", NUL, NUL.
  block += u'\0';
  return block;
}

bool CreateHiddenProcess(const wchar_t* application, const std::u16string& command_line,
                         const std::u16string& working_directory,
                         const Platform::Environment* environment, DWORD extra_flags,
                         PROCESS_INFORMATION* info) {
  // CreateProcessW may write into the command line.
  std::vector<wchar_t> line(command_line.begin(), command_line.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  // Null makes the child start in this program's current directory.
  const wchar_t* folder = working_directory.empty()
                              ? nullptr
                              : reinterpret_cast<const wchar_t*>(working_directory.c_str());
  std::u16string block;
  if (environment) {
    block = EnvironmentBlock(*environment);
    extra_flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  *info = PROCESS_INFORMATION{};
  // FALSE keeps this program's inheritable handles out of the child.
  return CreateProcessW(application, line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | extra_flags, environment ? block.data() : nullptr,
                        folder, &startup, info) != FALSE;
}

}  // namespace host::platform::win32
