#pragma once

#include <string>
#include <string_view>

#include "host/platform/platform.h"

namespace host {

// Sets `error_text` (when given) to `message`, followed by " (win32 error N)" with the
// calling thread's last error when `add_last_error`. Always returns false, so a failing
// operation can end with `return Win32ErrorText(...)`. Call it before any other Windows call
// that could change the last error.
bool Win32ErrorText(platform::Platform& platform, std::string* error_text, std::string_view message,
                    bool add_last_error);

}  // namespace host
