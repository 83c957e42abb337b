#pragma once

#include "host/platform/platform.h"

namespace host::platform {

// The real Windows side. Stateless: every call goes straight to the Windows API.
class Win32Platform final : public Platform {
 public:
  std::optional<std::u16string> LocalAppDataFolder() override;
  bool CreateFolder(const std::u16string& path) override;
  ProtectedFileResult WriteProtectedFile(const std::u16string& path, std::string_view sddl,
                                         std::string_view content) override;
  std::u16string ModulePath() override;
  std::uint32_t LastError() override;
  void Sleep(std::uint32_t milliseconds) override;
  void DebugOutput(std::string_view text) override;
  LocalTime Now() override;
  void WriteStdErr(std::string_view text) override;
  void FlushStdErr() override;
};

}  // namespace host::platform
