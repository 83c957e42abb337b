// The real Windows side's child processes in jobs, loopback TCP client, file move, Base64
// decoding and random bytes (OpenVPN and Cloak).
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include "host/platform/win32/win32_hidden_process.h"
#include "host/platform/win32/win32_loopback.h"
#include "host/platform/win32/win32_platform.h"
#include "host/platform/win32/win32_random.h"

namespace host::platform {
namespace {

// Handles cross the platform interface as 64-bit integers, with 0 standing for none. That is why
// the closing methods below test for 0 first.
HANDLE AsHandle(std::uint64_t value) {
  return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(value));
}
std::uint64_t FromHandle(HANDLE handle) {
  return static_cast<std::uint64_t>(reinterpret_cast<UINT_PTR>(handle));
}
SOCKET AsSocket(Platform::SocketHandle socket) { return static_cast<SOCKET>(socket); }

}  // namespace

// Gives 0 when no job can be made. With kill_on_close, Windows ends the processes in the job when
// its last handle is closed, which also happens when this program exits or crashes, so the caller
// must keep the job open as long as the children should live.
Platform::JobHandle Win32Platform::CreateJob(bool kill_on_close) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return 0;
  if (kill_on_close) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
  }
  return FromHandle(job);
}

void Win32Platform::CloseJob(JobHandle job) {
  if (job) CloseHandle(AsHandle(job));
}

// The child's first thread does not run until ResumeThread, which leaves the caller time for
// AssignProcessToJob; whatever the child starts later then falls under the job as well. On failure
// neither output is written. On success the caller owns both handles and closes them with
// CloseThread and CloseProcess.
bool Win32Platform::CreateHiddenSuspendedProcess(const std::u16string& command_line,
                                                 const std::u16string& working_directory,
                                                 const Environment& environment,
                                                 ProcessHandle* process, ThreadHandle* thread) {
  PROCESS_INFORMATION info{};
  if (!win32::CreateHiddenProcess(nullptr, command_line, working_directory, &environment,
                                  CREATE_SUSPENDED, &info)) {
    return false;
  }
  *process = FromHandle(info.hProcess);
  *thread = FromHandle(info.hThread);
  return true;
}

bool Win32Platform::AssignProcessToJob(JobHandle job, ProcessHandle process) {
  return ::AssignProcessToJobObject(AsHandle(job), AsHandle(process)) != FALSE;
}

// The leading :: is needed, since the plain name would find this method and not the Windows
// function.
void Win32Platform::ResumeThread(ThreadHandle thread) { ::ResumeThread(AsHandle(thread)); }

void Win32Platform::CloseThread(ThreadHandle thread) {
  if (thread) CloseHandle(AsHandle(thread));
}

// False covers both a timeout and a failed wait, and the process goes on running either way. A
// timeout of 0 only polls.
bool Win32Platform::WaitForProcess(ProcessHandle process, std::uint32_t timeout_ms) {
  return WaitForSingleObject(AsHandle(process), timeout_ms) == WAIT_OBJECT_0;
}

bool Win32Platform::TerminateProcess(ProcessHandle process, std::uint32_t exit_code) {
  return ::TerminateProcess(AsHandle(process), exit_code) != FALSE;
}

// Windows reports 259 (STILL_ACTIVE) for a process that has not ended, so the code is final only
// once WaitForProcess has succeeded.
std::optional<std::uint32_t> Win32Platform::ProcessExitCode(ProcessHandle process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(AsHandle(process), &code)) return std::nullopt;
  return static_cast<std::uint32_t>(code);
}

// Releases the handle only; a process still running is not ended by it.
void Win32Platform::CloseProcess(ProcessHandle process) {
  if (process) CloseHandle(AsHandle(process));
}

std::optional<std::uint16_t> Win32Platform::ReserveLoopbackPort() {
  return win32::ReserveLoopbackPortV4();
}

// StartWinsock must have succeeded before, because the socket takes no start of its own here.
Platform::SocketHandle Win32Platform::OpenTcpSocket() {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}

bool Win32Platform::ConnectSocketLoopback(SocketHandle socket, std::uint16_t port) {
  return win32::ConnectToLoopbackV4(socket, port);
}

// May send fewer bytes than given; the result is the number taken, or negative on error, and the
// caller sends the rest.
int Win32Platform::SendOnSocket(SocketHandle socket, std::string_view bytes) {
  return send(AsSocket(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
}

int Win32Platform::ReceiveFromSocket(SocketHandle socket, char* buffer, int size) {
  return recv(AsSocket(socket), buffer, size, 0);
}

// Ends both directions but keeps the handle, so CloseSocket must still follow.
void Win32Platform::ShutdownSocket(SocketHandle socket) { shutdown(AsSocket(socket), SD_BOTH); }

void Win32Platform::CloseSocket(SocketHandle socket) { closesocket(AsSocket(socket)); }

std::string Win32Platform::DecodeBase64(std::string_view text) {
  // Refuses oversized text before its length is narrowed to a 32-bit DWORD.
  if (text.size() > 0x7fffffff) return {};
  const DWORD length = static_cast<DWORD>(text.size());
  DWORD size = 0;
  // The first call only measures, the second decodes: "aGk=" measures 2 bytes and gives "hi".
  // Malformed text gives an empty string, which callers cannot tell from an empty result.
  if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                            nullptr)) {
    return {};
  }
  std::string bytes(size, '\0');
  if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr, nullptr)) {
    return {};
  }
  // The second call stores the number of bytes written in size, so the string is cut to that.
  bytes.resize(size);
  return bytes;
}

bool Win32Platform::RandomBytes(void* buffer, std::size_t size) {
  return win32::FillRandom(buffer, size);
}

}  // namespace host::platform
