#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the simulated Windows side borrows from the system it runs on: the dynamic loader, so
// that stand-in engine libraries run for real, and the loopback interface, so that their
// listeners can be probed for real.
namespace host::platform::host_services {

void* LoadLibraryFile(const std::string& path);
void* LibrarySymbol(void* library, const char* name);
void FreeLibraryFile(void* library);
bool ConnectLoopback(std::uint16_t port);

// Real loopback TCP sockets; the socket is -1 when none could be made.
std::int64_t OpenTcpSocket();
bool ConnectTcpLoopback(std::int64_t socket, std::uint16_t port);
int SendOnSocket(std::int64_t socket, const char* bytes, int size);
int ReceiveFromSocket(std::int64_t socket, char* buffer, int size);
void ShutdownSocket(std::int64_t socket);
void CloseSocket(std::int64_t socket);
// A port bound on 127.0.0.1 with port 0 and released again.
std::optional<std::uint16_t> ReserveLoopbackPort();
bool RandomBytes(void* buffer, std::size_t size);

// Real child processes (not on Windows, where they are never started): a child that waits,
// in a process group of its own, until it is resumed, then runs `program` with `arguments`
// (the first being its name) in `folder`.
struct Child {
  int pid = -1;
  int resume_fd = -1;
};
bool SpawnSuspended(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder, Child* child);
void ResumeChild(int resume_fd);
void CloseDescriptor(int fd);
// The child's exit code (128 + the signal when a signal ended it) once it has ended within
// `timeout_ms` of real time, or nothing. Reaps the child.
std::optional<std::uint32_t> WaitForChild(int pid, std::uint32_t timeout_ms);
void KillChild(int pid);
void KillProcessGroup(int pid);
// Creates the folder and its missing parents; writes a file whole.
void CreateHostFolders(const std::string& path);
bool WriteHostFile(const std::string& path, const std::string& content);

}  // namespace host::platform::host_services
