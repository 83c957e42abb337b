#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "host/platform/platform.h"

namespace host::platform {

// Win32 values the simulated service manager uses.
namespace sim_service {
inline constexpr std::uint32_t kStopped = 1;
inline constexpr std::uint32_t kStartPending = 2;
inline constexpr std::uint32_t kStopPending = 3;
inline constexpr std::uint32_t kRunning = 4;

inline constexpr std::uint32_t kManagerConnect = 0x0001;
inline constexpr std::uint32_t kManagerCreateService = 0x0002;
inline constexpr std::uint32_t kQueryStatus = 0x0004;
inline constexpr std::uint32_t kStart = 0x0010;
inline constexpr std::uint32_t kStop = 0x0020;
inline constexpr std::uint32_t kDelete = 0x00010000;
inline constexpr std::uint32_t kChangeConfig = 0x0002;

inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;
inline constexpr std::uint32_t kErrorWaitTimeout = 258;
inline constexpr std::uint32_t kErrorServiceRequestTimeout = 1053;
inline constexpr std::uint32_t kErrorServiceAlreadyRunning = 1056;
inline constexpr std::uint32_t kErrorServiceDoesNotExist = 1060;
inline constexpr std::uint32_t kErrorServiceNotActive = 1062;
inline constexpr std::uint32_t kErrorServiceMarkedForDelete = 1072;
inline constexpr std::uint32_t kErrorServiceExists = 1073;
}  // namespace sim_service

// What a simulated service's program does when the service manager starts it: it runs on a
// thread of its own with the service's command line and returns the process's exit code.
using SimServiceProgram = std::function<std::uint32_t(const std::u16string& command_line)>;

// Answers one request on a simulated pipe; nothing: the other end never answers.
using SimPipeAnswer = std::function<std::optional<std::string>(const std::string& request)>;

// The simulated service manager, pipes and held files, guarded by SimWindows's lock.
struct SimServicesState {
  struct Service {
    Platform::ServiceDefinition definition;
    std::u16string description;
    std::optional<std::uint32_t> sid_type;
    std::uint32_t state = sim_service::kStopped;
    std::uint32_t wait_hint_ms = 0;
    std::uint32_t exit_code = 0;
    bool marked_for_delete = false;
    int open_handles = 0;
    bool stop_requested = false;
    std::optional<std::uint64_t> running_at_ms;  // a reported RUNNING that takes effect then
    bool program_running = false;                // its thread has not returned yet
    bool program_busy = false;                   // ... and is not waiting for the stop request
    bool connected = false;                      // the program reported to the manager
    int starts = 0;
  };
  struct Handle {
    bool manager = false;
    std::u16string service;  // folded name
    std::uint32_t access = 0;
  };
  struct Pipe {
    std::u16string path;
    std::optional<std::string> pending;  // the reply not yet read
    bool answered = false;
    int host_socket = -1;  // a pipe mapped to a host socket
  };
  struct HeldFile {
    std::u16string path;
    int host_descriptor = -1;  // a file in a mapped host folder
    std::uint64_t position = 0;
    bool delete_on_close = false;
  };

  std::map<std::u16string, Service> services;  // by folded name
  std::map<std::uintptr_t, Handle> handles;
  std::map<std::u16string, SimServiceProgram> programs;  // by folded path
  std::map<std::thread::id, std::u16string> service_threads;
  std::map<std::u16string, SimPipeAnswer> served_pipes;  // by folded path
  std::map<std::uintptr_t, Pipe> pipes;
  std::set<std::u16string> stalled_writes;  // folded pipe paths whose writes never complete
  std::map<std::u16string, std::string> host_sockets;  // folded pipe path -> UNIX socket path
  std::map<std::uintptr_t, HeldFile> held_files;
  std::map<std::u16string, std::string> host_folders;  // folded Windows prefix -> host folder
  std::uintptr_t next_handle = 0x1000;
  std::condition_variable changed;  // with SimWindows's lock
};

}  // namespace host::platform
