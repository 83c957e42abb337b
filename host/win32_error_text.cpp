/*
 * Composes the text in place: "open failed" with last error 5 becomes "open failed (win32 error
 * 5)".
 */
#include "host/win32_error_text.h"

namespace host {

bool Win32ErrorText(platform::Platform& platform, std::string* error_text, std::string_view message,
                    bool add_last_error) {
  if (error_text == nullptr) return false;
  // Read before the string work, whose allocations could change the last error.
  const std::uint32_t error = add_last_error ? platform.LastError() : 0;
  error_text->assign(message);
  if (add_last_error) {
    error_text->append(" (win32 error ").append(std::to_string(error)).append(")");
  }
  return false;
}

}  // namespace host
