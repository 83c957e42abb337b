/*
 * Backs the simulated platform with real POSIX and Linux calls for libraries, loopback TCP, random
 * bytes, child processes and files. SpawnSuspended forks a child that blocks on a pipe;
 * ResumeChild releases it and WaitForChild collects its exit code. Nothing is remembered between
 * calls, so the caller holds the sockets, pids and resume descriptors it was given and must hand
 * them back to be closed or reaped.
 */
#include "host/platform/sim/host_services.h"

// On Windows the simulation uses win32/sim_host_services_win32.cpp instead.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

namespace host::platform::host_services {

// RTLD_NOW binds every function at load, so an unresolved one gives null here, not a crash at its
// first call.
void* LoadLibraryFile(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW); }
void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }
void FreeLibraryFile(void* library) { dlclose(library); }
bool ConnectLoopback(std::uint16_t port) {
  const std::int64_t s = OpenTcpSocket();
  if (s < 0) return false;
  const bool connected = ConnectTcpLoopback(s, port);
  CloseSocket(s);
  return connected;
}

std::int64_t OpenTcpSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool ConnectTcpLoopback(std::int64_t s, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int result;
  do {
    result =
        connect(static_cast<int>(s), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

int SendOnSocket(std::int64_t s, const char* bytes, int size) {
  // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE and by default end this
  // process; now it returns -1.
  return static_cast<int>(
      send(static_cast<int>(s), bytes, static_cast<std::size_t>(size), MSG_NOSIGNAL));
}

int ReceiveFromSocket(std::int64_t s, char* buffer, int size) {
  ssize_t n;
  do {
    n = recv(static_cast<int>(s), buffer, static_cast<std::size_t>(size), 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

void ShutdownSocket(std::int64_t s) { shutdown(static_cast<int>(s), SHUT_RDWR); }
void CloseSocket(std::int64_t s) { close(static_cast<int>(s)); }

std::optional<std::uint16_t> ReserveLoopbackPort() {
  const std::int64_t s = OpenTcpSocket();
  if (s < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  std::optional<std::uint16_t> port;
  // sin_port is still 0, so bind picks a free port and getsockname writes it back into `address`.
  if (bind(static_cast<int>(s), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
          0 &&
      getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  CloseSocket(s);
  return port;
}

bool RandomBytes(void* buffer, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t n = getrandom(bytes, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // getrandom may deliver less than asked: after 256 of 300 bytes, the next turn asks for 44.
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SpawnSuspended(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder, Child* child) {
  int resume[2];
  if (pipe2(resume, O_CLOEXEC) != 0) return false;
  std::vector<char*> argv;
  // Built before the fork because allocating memory in the child is not async-signal-safe.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(resume[0]);
    close(resume[1]);
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    setpgid(0, 0);
    // While the child kept its own write end, its read could never report that the parent had
    // closed the pipe.
    close(resume[1]);
    char go = 0;
    ssize_t n;
    do {
      n = read(resume[0], &go, 1);
    } while (n < 0 && errno == EINTR);
    // Zero bytes means the write end was closed without a resume: the child leaves with 127 and
    // never runs the program.
    if (n != 1) _exit(127);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // Set on both sides of the fork, so the group KillProcessGroup signals exists whichever process
  // runs first.
  setpgid(pid, pid);
  close(resume[0]);
  child->pid = pid;
  child->resume_fd = resume[1];
  return true;
}

void ResumeChild(int resume_fd) {
  if (resume_fd < 0) return;
  const char go = 1;
  ssize_t n;
  do {
    n = write(resume_fd, &go, 1);
  } while (n < 0 && errno == EINTR);
  close(resume_fd);
}

void CloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

std::optional<std::uint32_t> WaitForChild(int pid, std::uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // A pidfd turns readable when the process ends; if none can be had, the loop checks every
  // millisecond.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  std::optional<std::uint32_t> code;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // Exit code 3 stays 3; death by SIGKILL (9) gives 137.
      code = WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status))
                               : 128u + static_cast<std::uint32_t>(WTERMSIG(status));
      break;
    }
    if (done < 0 && errno != EINTR) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Tested after waitpid, so a timeout of 0 still checks once.
    if (left.count() <= 0) break;
    if (pidfd >= 0) {
      pollfd wait{pidfd, POLLIN, 0};
      poll(&wait, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (pidfd >= 0) close(pidfd);
  return code;
}

void KillChild(int pid) {
  if (pid > 0) kill(pid, SIGKILL);
}

void KillProcessGroup(int pid) {
  if (pid > 0) kill(-pid, SIGKILL);
}

void CreateHostFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    // "/a/b" makes "/a", then "/a/b"; failures are ignored, so existing folders do no harm.
    if (at == path.size() || path[at] == '/') mkdir(path.substr(0, at).c_str(), 0700);
  }
}

bool WriteHostFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(file);
}

}  // namespace host::platform::host_services
