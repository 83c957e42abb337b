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
  std::optional<std::u16string> ProgramDataFolder() override;
  bool ProtectedFolder(const std::u16string& path, std::string_view sddl) override;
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

  // --- Child processes in jobs (OpenVPN and Cloak)
  JobHandle CreateJob(bool kill_on_close) override;
  void CloseJob(JobHandle job) override;
  bool CreateHiddenSuspendedProcess(const std::u16string& command_line,
                                    const std::u16string& working_directory, ProcessHandle* process,
                                    ThreadHandle* thread) override;
  bool AssignProcessToJob(JobHandle job, ProcessHandle process) override;
  void ResumeThread(ThreadHandle thread) override;
  void CloseThread(ThreadHandle thread) override;
  bool WaitForProcess(ProcessHandle process, std::uint32_t timeout_ms) override;
  bool TerminateProcess(ProcessHandle process, std::uint32_t exit_code) override;
  std::optional<std::uint32_t> ProcessExitCode(ProcessHandle process) override;
  void CloseProcess(ProcessHandle process) override;
  std::optional<std::uint16_t> ReserveLoopbackPort() override;
  SocketHandle OpenTcpSocket() override;
  bool ConnectSocketLoopback(SocketHandle socket, std::uint16_t port) override;
  int SendOnSocket(SocketHandle socket, std::string_view bytes) override;
  int ReceiveFromSocket(SocketHandle socket, char* buffer, int size) override;
  void ShutdownSocket(SocketHandle socket) override;
  void CloseSocket(SocketHandle socket) override;
  bool MoveFileReplacing(const std::u16string& from, const std::u16string& to) override;
  std::string DecodeBase64(std::string_view text) override;
  bool RandomBytes(void* buffer, std::size_t size) override;


  // --- Services and tunnel service (AmneziaWG): win32_services.cpp
  ServiceHandle ServiceManagerOpen(std::uint32_t access) override;
  ServiceHandle ServiceOpen(ServiceHandle manager, const std::u16string& name,
                            std::uint32_t access) override;
  ServiceHandle ServiceCreate(ServiceHandle manager, const ServiceDefinition& definition) override;
  bool ServiceSetDescription(ServiceHandle service, const std::u16string& text) override;
  bool ServiceSetSidType(ServiceHandle service, std::uint32_t sid_type) override;
  bool ServiceStart(ServiceHandle service) override;
  std::optional<ServiceStatus> ServiceQueryStatus(ServiceHandle service) override;
  bool ServiceControlStop(ServiceHandle service) override;
  bool ServiceDelete(ServiceHandle service) override;
  void ServiceClose(ServiceHandle service) override;
  PipeHandle PipeOpen(const std::u16string& path) override;
  bool PipeWrite(PipeHandle pipe, std::string_view bytes, std::uint32_t timeout_ms) override;
  std::optional<std::size_t> PipeRead(PipeHandle pipe, char* buffer, std::size_t size,
                                      std::uint32_t timeout_ms) override;
  void PipeClose(PipeHandle pipe) override;
  FileHandle ExclusiveFileOpen(const std::u16string& path) override;
  std::optional<std::uint64_t> ExclusiveFileSize(FileHandle file) override;
  std::optional<std::size_t> ExclusiveFileRead(FileHandle file, char* buffer,
                                               std::size_t size) override;
  void ExclusiveFileZero(FileHandle file, std::uint64_t size) override;
  bool ExclusiveFileDelete(FileHandle file) override;
  void ExclusiveFileClose(FileHandle file) override;
  bool AppendTextToFile(const std::u16string& path, std::string_view text) override;

  TetheringApi& Tethering() override { return tethering_; }

 private:
  Win32Tethering tethering_;
};

}  // namespace host::platform
