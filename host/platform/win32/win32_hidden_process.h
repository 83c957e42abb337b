// Starting a child process with no window, the set-up every hidden child of the real
// Windows side shares.
#pragma once

#include <windows.h>

#include <string>

#include "host/platform/platform.h"

namespace host::platform::win32 {

// The environment block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT: each variable as
// "name=value" and a NUL, sorted by name without regard to letter case, then one more NUL.
std::u16string EnvironmentBlock(const Platform::Environment& environment);

// Starts `command_line` (with `application` as the executable when not null) hidden and
// with no console window, in `working_directory` when it is not empty, with `environment` as
// its whole environment when given (else this program's); `extra_flags` are added to
// CREATE_NO_WINDOW. On success `info` holds the process and thread handles, which the caller
// closes.
bool CreateHiddenProcess(const wchar_t* application, const std::u16string& command_line,
                         const std::u16string& working_directory,
                         const Platform::Environment* environment, DWORD extra_flags,
                         PROCESS_INFORMATION* info);

}  // namespace host::platform::win32
