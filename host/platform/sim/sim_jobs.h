#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/platform.h"

namespace host::platform {

// How a program started in a job behaves: it ends by itself with `exit_code` once it has run
// for `runs_for_ms` of virtual time after its resume, or never (it then runs until it is
// terminated or its job is closed).
struct SimChildBehaviour {
  std::uint32_t exit_code = 0;
  std::optional<std::uint32_t> runs_for_ms;
};

// One CreateHiddenSuspendedProcess call, as the simulated Windows saw it.
struct SimChildLaunch {
  std::u16string command_line;
  std::u16string working_directory;
  Platform::Environment environment;
  Platform::ProcessHandle process = 0;
};

// Calls of the child-process side that a test can make fail (each once, in order).
enum class SimJobFault {
  kCreateJob,      // CreateJobObjectW
  kCreateProcess,  // CreateProcessW
  kReservePort,    // bind/getsockname of the port reservation
  kOpenSocket,     // socket()
  kRandom,         // the random generator
};

// The simulated Windows side's jobs and children. A program is either scripted (it lives in
// virtual time) or real: a program of the host system started for real, in a process group of
// its own that stands for its job; its Windows command line is split into an argument list by
// the Windows rules, and each argument that is an absolute Windows path is given to it as the
// matching path under the host mirror folder, where the sim's file of that name (if any) is
// copied before the start. "--win-sys" and its folder are left out (the host's openvpn has no
// such option), and the program keeps the host's environment (it is a host program), while the
// launch records the Windows environment it was given. Sockets are real loopback sockets of the
// host system.
struct SimJobsState {
  struct Job {
    bool kill_on_close = false;
    bool open = true;
    std::vector<Platform::ProcessHandle> processes;
  };
  struct Child {
    std::u16string program;  // folded path of the program
    bool real = false;
    bool resumed = false;
    bool handle_open = true;
    std::optional<std::uint32_t> exit_code;  // set once it has ended
    // Scripted.
    SimChildBehaviour behaviour;
    std::uint64_t resumed_at_ms = 0;
    // Real.
    int pid = -1;
    int resume_fd = -1;
    std::optional<std::uint32_t> terminated_with;
  };

  std::map<std::u16string, std::function<SimChildBehaviour(const std::u16string&)>> scripted;
  std::map<std::u16string, std::string> real;  // folded Windows path -> host program
  std::string host_mirror;
  std::map<Platform::JobHandle, Job> jobs;
  std::map<Platform::ProcessHandle, Child> children;
  std::map<Platform::ThreadHandle, Platform::ProcessHandle> threads;
  std::vector<SimChildLaunch> launches;
  std::map<SimJobFault, std::vector<std::uint32_t>> faults;  // Win32 errors, used in order
  std::uint64_t next_handle = 0x100;
  std::uint64_t random_counter = 0;
  std::string queued_random;  // served before the host's generator
};

// Splits a Windows command line into its arguments as CommandLineToArgvW does: the program
// name up to the next quotation mark (when quoted) or blank, then arguments separated by
// blanks and tabs, with quotation marks grouping and backslashes escaping quotation marks.
std::vector<std::u16string> SplitWindowsCommandLine(const std::u16string& command_line);

}  // namespace host::platform
