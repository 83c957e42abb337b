#pragma once

#include "host/platform/platform.h"
#include "host/platform/win32/win32_tethering.h"

namespace host::platform {

// The real Windows side. Stateless: every call goes straight to the Windows API. Tests under
// wine derive from it to leave out the few calls wine does not implement.
class Win32Platform : public Platform {
 public:
  std::optional<std::u16string> LocalAppDataFolder() override;
  bool CreateFolder(const std::u16string& path) override;
  ProtectedFileResult WriteProtectedFile(const std::u16string& path, std::string_view sddl,
                                         std::string_view content) override;
  ProtectedFileResult CreateProtectedFile(const std::u16string& path, std::string_view sddl,
                                          std::string_view content) override;
  bool RemoveFile(const std::u16string& path) override;
  std::optional<std::u16string> TempFolder() override;
  std::uint32_t ProcessId() override;
  std::uint64_t TickCount() override;
  LibraryHandle LoadDynamicLibrary(const std::u16string& path) override;
  void* DynamicLibraryExport(LibraryHandle library, const char* name) override;
  void FreeDynamicLibrary(LibraryHandle library) override;
  bool ConnectLoopback(std::uint16_t port) override;
  std::u16string ModulePath() override;
  std::uint32_t LastError() override;
  void Sleep(std::uint32_t milliseconds) override;
  void DebugOutput(std::string_view text) override;
  LocalTime Now() override;
  void WriteStdErr(std::string_view text) override;
  void FlushStdErr() override;
  std::optional<BestRoute> FindBestRoute(Ipv4Address destination) override;
  std::uint32_t CreateRoute(const ForwardRow& row) override;
  std::uint32_t DeleteRoute(const ForwardRow& row) override;
  std::optional<std::vector<ForwardRow>> ForwardTable(AddressFamily family) override;
  std::optional<std::uint64_t> InterfaceLuidFromAlias(const std::u16string& alias) override;
  std::optional<std::u16string> InterfaceAliasFromLuid(std::uint64_t luid) override;
  std::optional<IpInterfaceEntry> Ipv4InterfaceEntry(std::uint64_t luid) override;
  std::optional<InterfaceOctets> InterfaceCounters(std::uint64_t luid) override;
  bool StartWinsock() override;
  std::optional<std::vector<Ipv4Address>> ResolveIpv4(const std::string& host) override;
  std::u16string SystemFolder() override;
  std::optional<std::uint32_t> RunHiddenProcess(const std::u16string& application,
                                                const std::u16string& command_line,
                                                std::uint32_t timeout_ms) override;
  TetheringApi& Tethering() override { return tethering_; }

 private:
  Win32Tethering tethering_;
};

}  // namespace host::platform
