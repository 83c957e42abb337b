// The simulated Windows side's children in jobs, loopback TCP client, file move, Base64
// decoding and random bytes.
#include <algorithm>

#include "host/platform/sim/folded_name.h"
#include "host/platform/sim/host_services.h"
#include "host/platform/sim/sim_errors.h"
#include "host/platform/sim/sim_windows.h"

namespace host::platform {
namespace {

constexpr std::uint32_t kBadExeFormat = 193;  // ERROR_BAD_EXE_FORMAT
constexpr std::uint32_t kInvalidHandle = 6;   // ERROR_INVALID_HANDLE

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // A surrogate pair becomes one code point, and ++i consumes its second half: D83D DE00 gives
      // 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Needs a letter, a colon and a separator, so "C:", "C:x" and "\\server\share" do not qualify. An
// option with a path inside it, such as "--in=C:\a", fails too and reaches a real child unchanged.
bool IsAbsoluteWindowsPath(const std::u16string& text) {
  return text.size() >= 3 &&
         ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z')) &&
         text[1] == u':' && (text[2] == u'\\' || text[2] == u'/');
}

// Where a Windows path lies under the host mirror folder: "C:\a\b" is "<mirror>/C/a/b".
std::string MirrorPath(const std::string& mirror, const std::u16string& windows_path) {
  // Index 1, the colon, is left out. The path needs at least two characters, since substr(2)
  // throws on a shorter one. Letter case is kept.
  std::u16string rest;
  rest += windows_path[0];
  rest += windows_path.substr(2);
  for (auto& c : rest) {
    if (c == u'\\') c = u'/';
  }
  return mirror + "/" + Utf8(rest);
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// The result holds at least the program name, even for an empty line, where that name is empty;
// callers may therefore use front() unchecked.
std::vector<std::u16string> SplitWindowsCommandLine(const std::u16string& line) {
  std::vector<std::u16string> arguments;
  std::size_t i = 0;
  // The program name: no escapes, quotation marks only group.
  std::u16string program;
  if (i < line.size() && line[i] == u'"') {
    ++i;
    while (i < line.size() && line[i] != u'"') program += line[i++];
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && line[i] != u' ' && line[i] != u'\t') program += line[i++];
  }
  arguments.push_back(program);
  for (;;) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    std::u16string argument;
    bool quoted = false;
    while (i < line.size()) {
      const char16_t c = line[i];
      if (!quoted && (c == u' ' || c == u'\t')) break;
      if (c == u'\\') {
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < line.size() && line[i] == u'"') {
          argument.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            argument += u'"';
            ++i;
          }
        } else {
          argument.append(slashes, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        // Inside quotes a doubled mark stands for one literal mark and quoting goes on, so "a""b"
        // is the single argument a"b. This has to be tested before the toggle below.
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          argument += u'"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument += c;
      ++i;
    }
    // Pushed even when empty, so that "" on the command line counts as an argument.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

SimWindows::~SimWindows() {
  ReleaseServices();
  for (auto& [handle, child] : jobs_.children) {
    if (!child.real) continue;
    // The group kill also reaches processes the child started itself, since the child has a
    // process group of its own.
    host_services::KillProcessGroup(child.pid);
    host_services::CloseDescriptor(child.resume_fd);
    // The wait reaps the child. A recorded exit code means that a wait has already been made for
    // it.
    if (!child.exit_code) host_services::WaitForChild(child.pid, 5000);
  }
}

// Faults queue up per kind and each is used once, in the order injected: two injected for one kind
// fail the next two calls of that kind. Call with the mutex held.
std::optional<std::uint32_t> SimWindows::TakeJobFault(SimJobFault fault) {
  auto it = jobs_.faults.find(fault);
  if (it == jobs_.faults.end() || it->second.empty()) return std::nullopt;
  const std::uint32_t error = it->second.front();
  it->second.erase(it->second.begin());
  return error;
}

void SimWindows::InjectJobFault(SimJobFault fault, std::uint32_t error) {
  std::lock_guard lock(mutex_);
  jobs_.faults[fault].push_back(error);
}

void SimWindows::InstallJobProgram(
    const std::u16string& path, std::function<SimChildBehaviour(const std::u16string&)> behaviour) {
  std::lock_guard lock(mutex_);
  files_.CreateFolders(SimFileSystem::Parent(path));
  // The file must exist in the simulated file system too, because CreateHiddenSuspendedProcess
  // looks there before it looks for a program.
  if (!files_.Exists(path)) files_.CreateNewFile(path, {});
  jobs_.scripted[FoldedName(path)] = std::move(behaviour);
}

void SimWindows::InstallRealProgram(const std::u16string& path, std::string host_program) {
  std::lock_guard lock(mutex_);
  files_.CreateFolders(SimFileSystem::Parent(path));
  if (!files_.Exists(path)) files_.CreateNewFile(path, {});
  jobs_.real[FoldedName(path)] = std::move(host_program);
}

void SimWindows::SetHostMirror(std::string folder) {
  std::lock_guard lock(mutex_);
  jobs_.host_mirror = std::move(folder);
}

std::string SimWindows::HostMirrorPath(const std::u16string& windows_path) const {
  std::lock_guard lock(mutex_);
  return MirrorPath(jobs_.host_mirror, windows_path);
}

std::vector<SimChildLaunch> SimWindows::ChildLaunches() const {
  std::lock_guard lock(mutex_);
  return jobs_.launches;
}

// Finds out whether a child has ended and records its exit code the first time it notices; nothing
// else watches for natural ends. A child not yet resumed cannot end by itself. Call with the mutex
// held.
bool SimWindows::ChildEndedLocked(SimJobsState::Child& child) {
  if (child.exit_code) return true;
  if (child.real) {
    if (!child.resumed) return false;
    if (const auto code = host_services::WaitForChild(child.pid, 0)) {
      // A code passed to termination wins over the host's, which would be 128 plus the signal.
      child.exit_code = child.terminated_with.value_or(*code);
      return true;
    }
    return false;
  }
  // Scripted children live on the virtual clock: resumed at 100 with a run time of 50, one has
  // ended once the clock reads 150. Without a run time it lasts until it is terminated.
  if (child.resumed && child.behaviour.runs_for_ms &&
      elapsed_ms_ >= child.resumed_at_ms + *child.behaviour.runs_for_ms) {
    child.exit_code = child.behaviour.exit_code;
    return true;
  }
  return false;
}

void SimWindows::KillChildLocked(SimJobsState::Child& child, std::uint32_t exit_code) {
  // A child that has already ended keeps its first exit code.
  if (ChildEndedLocked(child)) return;
  if (child.real) {
    child.terminated_with = exit_code;
    host_services::KillChild(child.pid);
    // Never resumed: it ends without running the program.
    host_services::CloseDescriptor(child.resume_fd);
    // Forgets the number, which the host may hand out again for another descriptor.
    child.resume_fd = -1;
    host_services::WaitForChild(child.pid, 5000);
    child.exit_code = exit_code;
    return;
  }
  child.exit_code = exit_code;
}

int SimWindows::LiveChildren() {
  std::lock_guard lock(mutex_);
  int live = 0;
  for (auto& [handle, child] : jobs_.children) {
    // Suspended children count as live. Asking may record an exit and reap a real child, which is
    // why this method is not const.
    if (!ChildEndedLocked(child)) ++live;
  }
  return live;
}

int SimWindows::OpenJobHandles() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(jobs_.jobs.begin(), jobs_.jobs.end(),
                                        [](const auto& job) { return job.second.open; }));
}

int SimWindows::OpenProcessHandles() const {
  std::lock_guard lock(mutex_);
  // A launch opens two handles, one for the process and one for its thread. CloseThread erases its
  // entry, so the size is enough here, whereas children stay in their map after CloseProcess and
  // need the flag.
  int open = static_cast<int>(jobs_.threads.size());
  for (const auto& [handle, child] : jobs_.children) open += child.handle_open ? 1 : 0;
  return open;
}

int SimWindows::RealChildPid(ProcessHandle process) const {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.children.find(process);
  return it != jobs_.children.end() && it->second.real ? it->second.pid : -1;
}

Platform::JobHandle SimWindows::CreateJob(bool kill_on_close) {
  std::lock_guard lock(mutex_);
  if (const auto error = TakeJobFault(SimJobFault::kCreateJob)) {
    SetErrorLocked(*error);
    return 0;
  }
  const JobHandle job = jobs_.next_handle++;
  jobs_.jobs[job].kill_on_close = kill_on_close;
  return job;
}

void SimWindows::CloseJob(JobHandle job) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.jobs.find(job);
  if (it == jobs_.jobs.end() || !it->second.open) return;
  // Marked closed first, which makes a second close do nothing and stops further assignments.
  it->second.open = false;
  if (!it->second.kill_on_close) return;
  for (const ProcessHandle process : it->second.processes) {
    auto& child = jobs_.children[process];
    // KillChildLocked aims at the one pid; signalling the group takes down the processes that the
    // child started as well.
    if (child.real) host_services::KillProcessGroup(child.pid);
    KillChildLocked(child, 0);
  }
}

bool SimWindows::CreateHiddenSuspendedProcess(const std::u16string& command_line,
                                              const std::u16string& working_directory,
                                              const Environment& environment,
                                              ProcessHandle* process, ThreadHandle* thread) {
  std::lock_guard lock(mutex_);
  // Recorded before any check, so failed launches show up in ChildLaunches too, with process 0.
  jobs_.launches.push_back({command_line, working_directory, environment, 0});
  if (const auto error = TakeJobFault(SimJobFault::kCreateProcess)) {
    SetErrorLocked(*error);
    return false;
  }
  const std::vector<std::u16string> arguments = SplitWindowsCommandLine(command_line);
  const std::u16string program = FoldedName(arguments.front());
  if (!files_.Exists(arguments.front())) {
    SetErrorLocked(sim_error::kFileNotFound);
    return false;
  }
  if (!working_directory.empty() && !files_.Exists(working_directory)) {
    SetErrorLocked(267);  // ERROR_DIRECTORY
    return false;
  }
  SimJobsState::Child child;
  child.program = program;
  // Scripted programs come first, so a path installed both ways runs the script. The callback sees
  // the whole command line and runs with the mutex held.
  if (const auto scripted = jobs_.scripted.find(program); scripted != jobs_.scripted.end()) {
    child.behaviour = scripted->second(command_line);
  } else if (const auto real = jobs_.real.find(program); real != jobs_.real.end()) {
    if (jobs_.host_mirror.empty()) {
      SetErrorLocked(kBadExeFormat);
      return false;
    }
    // Calls MirrorPath directly because HostMirrorPath would take the mutex that is already held
    // here.
    const auto mirror = [&](const std::u16string& windows_path) {
      return MirrorPath(jobs_.host_mirror, windows_path);
    };
    // The real child gets its host program path as its name, not the Windows one.
    std::vector<std::string> argv{real->second};
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      // This option and the argument after it are left out of the real child's list.
      if (arguments[i] == u"--win-sys") {
        ++i;
        continue;
      }
      if (!IsAbsoluteWindowsPath(arguments[i])) {
        argv.push_back(Utf8(arguments[i]));
        continue;
      }
      const std::string host_path = mirror(arguments[i]);
      // The parent folder is made even when the simulated file does not exist, so the child can
      // create the file there. With the mirror "/m", "C:\a\b.txt" makes "/m/C/a" and is passed on
      // as "/m/C/a/b.txt".
      host_services::CreateHostFolders(host_path.substr(0, host_path.find_last_of('/')));
      if (const auto* entry = files_.Find(arguments[i]);
          entry && entry->kind == SimFileSystem::Entry::Kind::kFile) {
        // The child sees the content as it is at launch; later changes to the simulated file are
        // not copied across by this step.
        host_services::WriteHostFile(host_path, entry->content);
      }
      argv.push_back(host_path);
    }
    std::string folder;
    if (!working_directory.empty()) {
      folder = mirror(working_directory);
      host_services::CreateHostFolders(folder);
    }
    host_services::Child spawned;
    if (!host_services::SpawnSuspended(real->second, argv, folder, &spawned)) {
      SetErrorLocked(kBadExeFormat);
      return false;
    }
    child.real = true;
    child.pid = spawned.pid;
    child.resume_fd = spawned.resume_fd;
  } else {
    SetErrorLocked(kBadExeFormat);
    return false;
  }
  *process = jobs_.next_handle++;
  *thread = jobs_.next_handle++;
  jobs_.children[*process] = std::move(child);
  jobs_.threads[*thread] = *process;
  // The last record is still this launch's own, since the mutex has been held since it was added.
  jobs_.launches.back().process = *process;
  return true;
}

bool SimWindows::AssignProcessToJob(JobHandle job, ProcessHandle process) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.jobs.find(job);
  if (it == jobs_.jobs.end() || !it->second.open || !jobs_.children.count(process)) {
    SetErrorLocked(kInvalidHandle);
    return false;
  }
  it->second.processes.push_back(process);
  return true;
}

void SimWindows::ResumeThread(ThreadHandle thread) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.threads.find(thread);
  if (it == jobs_.threads.end()) return;
  auto& child = jobs_.children[it->second];
  // A second resume must not restart the run time or use the descriptor again, and a child
  // terminated while suspended must not start.
  if (child.resumed || child.exit_code) return;
  child.resumed = true;
  child.resumed_at_ms = elapsed_ms_;
  if (child.real) {
    host_services::ResumeChild(child.resume_fd);
    child.resume_fd = -1;
  }
}

void SimWindows::CloseThread(ThreadHandle thread) {
  std::lock_guard lock(mutex_);
  // Affects only the handle, not the child. ResumeThread finds the child through this entry, so a
  // suspended child has to be resumed before its thread is closed.
  jobs_.threads.erase(thread);
}

bool SimWindows::WaitForProcess(ProcessHandle process, std::uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  const auto it = jobs_.children.find(process);
  if (it == jobs_.children.end()) return false;
  auto& child = it->second;
  if (ChildEndedLocked(child)) return true;
  if (child.real) {
    // Waiting in real time for a child that has not been released would be pointless, so this
    // returns at once.
    if (!child.resumed) return false;
    const int pid = child.pid;
    // The real wait runs without the mutex, so other threads can go on, for instance to terminate
    // this very child. The pid is copied out beforehand for that reason.
    lock.unlock();
    const auto code = host_services::WaitForChild(pid, timeout_ms);
    lock.lock();
    auto& again = jobs_.children[process];
    // A code recorded by another thread during the wait stands. If that thread reaped the child,
    // this wait may bring no code, so the answer comes from the record.
    if (code && !again.exit_code) again.exit_code = again.terminated_with.value_or(*code);
    return again.exit_code.has_value();
  }
  // Virtual time passes while it waits.
  if (child.resumed && child.behaviour.runs_for_ms) {
    const std::uint64_t end = child.resumed_at_ms + *child.behaviour.runs_for_ms;
    // The subtraction cannot wrap, because ChildEndedLocked has just said that the end lies ahead.
    // With the end at 150 and the clock at 120, a timeout of 40 advances 30 and reports the end; a
    // timeout of 20 advances 20 and returns false.
    if (end - elapsed_ms_ <= timeout_ms) {
      AdvanceClockLocked(end - elapsed_ms_);
      // Asked again so that the exit code is recorded.
      return ChildEndedLocked(child);
    }
  }
  AdvanceClockLocked(timeout_ms);
  return false;
}

bool SimWindows::TerminateProcess(ProcessHandle process, std::uint32_t exit_code) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.children.find(process);
  if (it == jobs_.children.end()) {
    SetErrorLocked(kInvalidHandle);
    return false;
  }
  if (ChildEndedLocked(it->second)) {
    SetErrorLocked(sim_error::kAccessDenied);
    return false;
  }
  KillChildLocked(it->second, exit_code);
  return true;
}

// An unknown handle gives nothing, while a running or suspended child gives the still-active code.
// The lookup ignores whether the handle was closed.
std::optional<std::uint32_t> SimWindows::ProcessExitCode(ProcessHandle process) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.children.find(process);
  if (it == jobs_.children.end()) return std::nullopt;
  if (!ChildEndedLocked(it->second)) return kStillActiveExitCode;
  return it->second.exit_code;
}

void SimWindows::CloseProcess(ProcessHandle process) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.children.find(process);
  // The entry stays, since its job may still have to kill the child.
  if (it != jobs_.children.end()) it->second.handle_open = false;
}

std::optional<std::uint16_t> SimWindows::ReserveLoopbackPort() {
  {
    // The mutex covers only the fault check, so the real call below does not hold up other
    // threads. OpenTcpSocket does the same.
    std::lock_guard lock(mutex_);
    if (const auto error = TakeJobFault(SimJobFault::kReservePort)) {
      SetErrorLocked(*error);
      return std::nullopt;
    }
  }
  return host_services::ReserveLoopbackPort();
}

Platform::SocketHandle SimWindows::OpenTcpSocket() {
  {
    std::lock_guard lock(mutex_);
    if (const auto error = TakeJobFault(SimJobFault::kOpenSocket)) {
      SetErrorLocked(*error);
      return kInvalidSocket;
    }
  }
  const std::int64_t s = host_services::OpenTcpSocket();
  return s < 0 ? kInvalidSocket : static_cast<SocketHandle>(s);
}

bool SimWindows::ConnectSocketLoopback(SocketHandle socket, std::uint16_t port) {
  return host_services::ConnectTcpLoopback(static_cast<std::int64_t>(socket), port);
}

int SimWindows::SendOnSocket(SocketHandle socket, std::string_view bytes) {
  return host_services::SendOnSocket(static_cast<std::int64_t>(socket), bytes.data(),
                                     static_cast<int>(bytes.size()));
}

int SimWindows::ReceiveFromSocket(SocketHandle socket, char* buffer, int size) {
  const int received =
      host_services::ReceiveFromSocket(static_cast<std::int64_t>(socket), buffer, size);
  std::function<void(int)> hook;
  {
    std::lock_guard lock(mutex_);
    // Copied under the mutex but called outside it, so the hook may itself call methods that lock,
    // SetReceiveHook included. It runs after the bytes are in the buffer, and not when nothing was
    // received.
    hook = receive_hook_;
  }
  if (hook && received > 0) hook(received);
  return received;
}

void SimWindows::SetReceiveHook(std::function<void(int)> hook) {
  std::lock_guard lock(mutex_);
  receive_hook_ = std::move(hook);
}

void SimWindows::ShutdownSocket(SocketHandle socket) {
  host_services::ShutdownSocket(static_cast<std::int64_t>(socket));
}

void SimWindows::CloseSocket(SocketHandle socket) {
  host_services::CloseSocket(static_cast<std::int64_t>(socket));
}

// CRYPT_STRING_BASE64: white space is skipped anywhere, padding closes the text, and anything
// else (or a text that stops inside a quantum) fails.
std::string SimWindows::DecodeBase64(std::string_view text) {
  std::string bytes;
  std::uint32_t quantum = 0;
  int count = 0;
  int padding = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      // Padding needs two or three digits before it and may not go past four characters: "QQ=="
      // passes, while "Q=" and "QQ===" fail.
      if (count < 2 || ++padding + count > 4) return {};
      continue;
    }
    if (padding > 0) return {};
    const int value = Base64Value(c);
    if (value < 0) return {};
    quantum = (quantum << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      bytes += static_cast<char>((quantum >> 16) & 0xFF);
      bytes += static_cast<char>((quantum >> 8) & 0xFF);
      bytes += static_cast<char>(quantum & 0xFF);
      quantum = 0;
      count = 0;
    }
  }
  // Padding, once begun, must fill the group, so "QQ=" fails; leaving it out altogether is
  // accepted, and "QQ" decodes to "A" just as "QQ==" does.
  if (padding > 0 && count + padding != 4) return {};
  // One digit carries 6 bits, too few for a byte.
  if (count == 1) return {};
  // Two digits hold 12 bits, of which the low 4 are dropped; three hold 18, of which the low 2 are
  // dropped. "QUI=" gives "AB".
  if (count == 2) bytes += static_cast<char>((quantum >> 4) & 0xFF);
  if (count == 3) {
    bytes += static_cast<char>((quantum >> 10) & 0xFF);
    bytes += static_cast<char>((quantum >> 2) & 0xFF);
  }
  return bytes;
}

bool SimWindows::RandomBytes(void* buffer, std::size_t size) {
  std::lock_guard lock(mutex_);
  return RandomLocked(buffer, size);
}

// Queued bytes are used up first and the host supplies the rest: with 4 queued, a request for 16
// takes those 4 and then 12 from the host. An injected fault comes before both and leaves the
// queue untouched. Call with the mutex held.
bool SimWindows::RandomLocked(void* buffer, std::size_t size) {
  if (const auto error = TakeJobFault(SimJobFault::kRandom)) {
    SetErrorLocked(*error);
    return false;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  std::string& queued = jobs_.queued_random;
  const std::size_t taken = std::min(size, queued.size());
  std::copy(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(taken), out);
  queued.erase(0, taken);
  return taken == size || host_services::RandomBytes(out + taken, size - taken);
}

void SimWindows::QueueRandomBytes(std::string bytes) {
  std::lock_guard lock(mutex_);
  jobs_.queued_random += bytes;
}

}  // namespace host::platform
