// The simulated Windows side's service manager, pipes, consumed files and appended log files.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/platform/sim/folded_name.h"
#include "host/platform/sim/sim_errors.h"
#include "host/platform/sim/sim_security.h"
#include "host/platform/sim/sim_windows.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace host::platform {
namespace {

using namespace sim_service;
using Handle = SimServicesState::Handle;

// How long a sleeping thread waits, in real time, for a busy service program before it gives up
// on it (a program that never returns to the manager would otherwise hang the test).
constexpr auto kProgramQuietWait = std::chrono::seconds(20);

// Handles are counter values dressed as pointers and are never dereferenced. Services, pipes and
// held files draw from one counter, so an id of one kind is not found in the map of another.
std::uintptr_t Id(void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }
void* AsHandle(std::uintptr_t id) { return reinterpret_cast<void*>(id); }

// The program path of a command line: the quoted text at its start, or its first word.
std::u16string ProgramOf(const std::u16string& command_line) {
  // For "C:\a b\x.exe" in quotes followed by -s this gives C:\a b\x.exe. The length is close - 1
  // because the text starts after the opening quotation mark; without a closing one, the rest of
  // the line is taken.
  if (!command_line.empty() && command_line[0] == u'"') {
    const auto close = command_line.find(u'"', 1);
    return command_line.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1);
  }
  return command_line.substr(0, command_line.find(u' '));
}

// Each UTF-16 unit outside ASCII becomes one '?', so the text keeps its length.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

void SimWindows::ReleaseServices() {
  // The programs must have ended before the descriptors are closed, since their threads can still
  // use the held files.
  StopServicePrograms();
#ifndef _WIN32
  for (auto& [id, file] : services_.held_files)
    if (file.host_descriptor >= 0) close(file.host_descriptor);
#endif
}

// Asks every program to stop and returns once all their threads have ended. A program that never
// returns therefore blocks this call; no time limit applies here.
void SimWindows::StopServicePrograms() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    for (auto& [name, service] : services_.services) {
      service.stop_requested = true;
      // A running program has work to do from now on, so it counts as busy until it returns.
      service.program_busy = service.program_running;
    }
    services_.changed.notify_all();
    // The threads are taken out under the lock but joined without it: each one needs the mutex to
    // record its exit, so joining while holding it would deadlock.
    threads.swap(service_threads_);
  }
  for (auto& thread : threads) thread.join();
}

// Lets real threads catch up before virtual time or state is looked at. The wait releases the
// lock, so callers must look up handles and services after it, not before. When the quiet wait
// runs out the caller simply goes on.
void SimWindows::WaitForServiceProgramsLocked(std::unique_lock<std::mutex>& lock) {
  // A service program that sleeps or queries is itself marked busy and would otherwise wait for
  // itself.
  if (services_.service_threads.count(std::this_thread::get_id())) return;
  services_.changed.wait_for(lock, kProgramQuietWait, [&] {
    return std::none_of(services_.services.begin(), services_.services.end(),
                        [](const auto& entry) { return entry.second.program_busy; });
  });
}

// Start-up completes in virtual time and is applied lazily, when someone asks. A program that
// reports running after 300 ms at time 5000 gets a due time of 5300, and its service turns running
// at the first call from then on.
void SimWindows::AdvanceServicesLocked() {
  for (auto& [name, service] : services_.services) {
    if (service.state == kStartPending && service.running_at_ms &&
        *service.running_at_ms <= elapsed_ms_) {
      service.state = kRunning;
      service.wait_hint_ms = 0;
    }
  }
}

// A deleted service lingers until its last handle is closed, its state is stopped and its program
// has returned. Call this after each change to one of these conditions; when it erases, references
// to the service become invalid.
void SimWindows::EraseServiceIfGoneLocked(const std::u16string& name) {
  const auto it = services_.services.find(name);
  if (it == services_.services.end()) return;
  const auto& service = it->second;
  if (service.marked_for_delete && service.open_handles == 0 && service.state == kStopped &&
      !service.program_running) {
    services_.services.erase(it);
  }
}

Platform::ServiceHandle SimWindows::ServiceManagerOpen(std::uint32_t access) {
  std::lock_guard lock(mutex_);
  // Injected errors are used up one per call, in the order they were added; with none queued the
  // call goes on normally.
  if (auto& faults = service_faults_[ServiceFault::kOpenManager]; !faults.empty()) {
    SetErrorLocked(faults.front());
    faults.pop_front();
    return nullptr;
  }
  const auto id = services_.next_handle++;
  // The requested rights are stored with the handle and checked later, by the calls that need
  // them.
  services_.handles[id] = Handle{true, {}, access};
  return AsHandle(id);
}

Platform::ServiceHandle SimWindows::ServiceOpen(ServiceHandle manager, const std::u16string& name,
                                                std::uint32_t access) {
  std::lock_guard lock(mutex_);
  const auto m = services_.handles.find(Id(manager));
  // Only a manager handle can open services; a service handle is refused as invalid.
  if (m == services_.handles.end() || !m->second.manager) {
    SetErrorLocked(kErrorInvalidHandle);
    return nullptr;
  }
  const std::u16string key = FoldedName(name);
  const auto it = services_.services.find(key);
  if (it == services_.services.end()) {
    SetErrorLocked(kErrorServiceDoesNotExist);
    return nullptr;
  }
  // Every service handle is counted on its service, which keeps the entry alive until ServiceClose
  // takes the count back.
  ++it->second.open_handles;
  const auto id = services_.next_handle++;
  // The handle keeps the folded name and not a pointer, so names that differ only in folding lead
  // to the same service.
  services_.handles[id] = Handle{false, key, access};
  return AsHandle(id);
}

Platform::ServiceHandle SimWindows::ServiceCreate(ServiceHandle manager,
                                                  const ServiceDefinition& definition) {
  std::lock_guard lock(mutex_);
  const auto m = services_.handles.find(Id(manager));
  if (m == services_.handles.end() || !m->second.manager) {
    SetErrorLocked(kErrorInvalidHandle);
    return nullptr;
  }
  // The right to create must have been asked for in ServiceManagerOpen. It is checked before an
  // injected fault is used up, so a call refused here leaves the fault queued.
  if (!(m->second.access & kManagerCreateService)) {
    SetErrorLocked(kErrorAccessDenied);
    return nullptr;
  }
  if (auto& faults = service_faults_[ServiceFault::kCreate]; !faults.empty()) {
    SetErrorLocked(faults.front());
    faults.pop_front();
    return nullptr;
  }
  const std::u16string key = FoldedName(definition.name);
  // A name stays taken while its deleted service lingers, and the error tells that case from a
  // live service.
  if (const auto it = services_.services.find(key); it != services_.services.end()) {
    SetErrorLocked(it->second.marked_for_delete ? kErrorServiceMarkedForDelete
                                                : kErrorServiceExists);
    return nullptr;
  }
  SimServicesState::Service service;
  service.definition = definition;
  // The handle returned below is the first one open on the service.
  service.open_handles = 1;
  services_.services[key] = std::move(service);
  const auto id = services_.next_handle++;
  services_.handles[id] = Handle{false, key, definition.desired_access};
  return AsHandle(id);
}

// The common check of the calls that act on a service: the handle must be a known service handle
// and carry the given right, otherwise the error is set and null returned. An open handle keeps
// its service from being erased, so callers can index the service map with its name without
// creating an empty entry.
SimServicesState::Handle* SimWindows::ServiceHandleLocked(ServiceHandle handle,
                                                          std::uint32_t access) {
  const auto h = services_.handles.find(Id(handle));
  if (h == services_.handles.end() || h->second.manager) {
    SetErrorLocked(kErrorInvalidHandle);
    return nullptr;
  }
  if (!(h->second.access & access)) {
    SetErrorLocked(kErrorAccessDenied);
    return nullptr;
  }
  return &h->second;
}

bool SimWindows::ServiceSetDescription(ServiceHandle handle, const std::u16string& text) {
  std::lock_guard lock(mutex_);
  auto* h = ServiceHandleLocked(handle, kChangeConfig);
  if (!h) return false;
  services_.services[h->service].description = text;
  return true;
}

bool SimWindows::ServiceSetSidType(ServiceHandle handle, std::uint32_t sid_type) {
  std::lock_guard lock(mutex_);
  auto* h = ServiceHandleLocked(handle, kChangeConfig);
  if (!h) return false;
  services_.services[h->service].sid_type = sid_type;
  return true;
}

// Starts the program on a thread of its own and waits in real time until it has reported to the
// manager. Success means that it connected, not that the service is running: it may still be
// start-pending, or may even have ended again.
bool SimWindows::ServiceStart(ServiceHandle handle) {
  std::unique_lock lock(mutex_);
  auto* h = ServiceHandleLocked(handle, kStart);
  if (!h) return false;
  if (auto& faults = service_faults_[ServiceFault::kStart]; !faults.empty()) {
    SetErrorLocked(faults.front());
    faults.pop_front();
    return false;
  }
  // Copied because the wait below releases the lock, and the handle may be closed meanwhile.
  const std::u16string name = h->service;
  auto& service = services_.services[name];
  if (service.marked_for_delete) {
    SetErrorLocked(kErrorServiceMarkedForDelete);
    return false;
  }
  // Both are tested because a stop request changes the state at once while the program is still
  // finishing; a second thread must not start beside it.
  if (service.state != kStopped || service.program_running) {
    SetErrorLocked(kErrorServiceAlreadyRunning);
    return false;
  }
  // The program is found by the path in the command line alone; its arguments play no part in the
  // lookup.
  const auto program =
      services_.programs.find(FoldedName(ProgramOf(service.definition.command_line)));
  if (program == services_.programs.end()) {
    SetErrorLocked(sim_error::kFileNotFound);
    return false;
  }
  // All of this is set before the thread exists. In particular the busy mark must already stand,
  // so that a status query made right after the start waits for the program's first report.
  service.state = kStartPending;
  service.wait_hint_ms = 2000;
  service.running_at_ms.reset();
  service.stop_requested = false;
  service.program_running = true;
  service.program_busy = true;
  service.connected = false;
  ++service.starts;
  // The number identifies this start, so the wait below also ends if the service has been started
  // again in the meantime.
  const int start = service.starts;
  // The thread receives copies of the name, program and command line, so it depends on no field of
  // the service entry. It stays in the list until StopServicePrograms joins it.
  service_threads_.emplace_back(&SimWindows::RunServiceProgram, this, name, program->second,
                                service.definition.command_line);
  // As StartServiceW: back once the program has reached the manager, or has ended without.
  services_.changed.wait_for(lock, kProgramQuietWait, [&] {
    const auto it = services_.services.find(name);
    return it == services_.services.end() || it->second.starts != start || it->second.connected ||
           !it->second.program_running;
  });
  // Looked up again because the entry may have gone while the lock was released. The connected
  // mark outlives the program, so one that reported and ended quickly still counts as started.
  const auto it = services_.services.find(name);
  if (it == services_.services.end() || !it->second.connected) {
    SetErrorLocked(kErrorServiceRequestTimeout);
    return false;
  }
  return true;
}

void SimWindows::RunServiceProgram(std::u16string name, SimServiceProgram program,
                                   std::u16string command) {
  {
    std::lock_guard lock(mutex_);
    // The reporting calls take no service argument and find their service by the calling thread,
    // so this entry must exist before the program runs.
    services_.service_threads[std::this_thread::get_id()] = name;
  }
  // The program runs without the lock because it calls back into methods that take it.
  const std::uint32_t exit_code = program(command);
  std::lock_guard lock(mutex_);
  services_.service_threads.erase(std::this_thread::get_id());
  // The program's return is what makes a service stopped, whether or not a stop was requested; its
  // return value becomes the exit code.
  if (const auto it = services_.services.find(name); it != services_.services.end()) {
    auto& service = it->second;
    service.state = kStopped;
    service.exit_code = exit_code;
    service.program_running = false;
    service.program_busy = false;
    service.running_at_ms.reset();
    service.wait_hint_ms = 0;
    // This comes after the state and the running flag are set, since either one would keep a
    // deleted service in the map.
    EraseServiceIfGoneLocked(name);
  }
  // Wakes a ServiceStart whose program ended without reporting, as well as those waiting for
  // programs to finish.
  services_.changed.notify_all();
}

std::optional<Platform::ServiceStatus> SimWindows::ServiceQueryStatus(ServiceHandle handle) {
  std::unique_lock lock(mutex_);
  // What a program does at once (report, create its adapter) is done before anyone looks.
  WaitForServiceProgramsLocked(lock);
  // Checked after the wait, because the handle may have been closed while the lock was released.
  auto* h = ServiceHandleLocked(handle, kQueryStatus);
  if (!h) return std::nullopt;
  // Without this a start whose due time has passed would still be reported as pending.
  AdvanceServicesLocked();
  const auto& service = services_.services[h->service];
  return ServiceStatus{service.state, service.wait_hint_ms, service.exit_code};
}

// Only requests the stop and returns at once. The state stays stop-pending until the program
// returns, so callers poll ServiceQueryStatus for the end.
bool SimWindows::ServiceControlStop(ServiceHandle handle) {
  std::lock_guard lock(mutex_);
  auto* h = ServiceHandleLocked(handle, kStop);
  if (!h) return false;
  auto& service = services_.services[h->service];
  if (service.state == kStopped) {
    SetErrorLocked(kErrorServiceNotActive);
    return false;
  }
  service.stop_requested = true;
  service.state = kStopPending;
  // A start still due is called off.
  service.running_at_ms.reset();
  // The program has work to do now: sleeps wait for it from this moment, not from its waking.
  service.program_busy = service.program_running;
  services_.changed.notify_all();
  return true;
}

// Only marks the service. The handle used here is itself still open, so the entry can go at the
// earliest when it is closed.
bool SimWindows::ServiceDelete(ServiceHandle handle) {
  std::lock_guard lock(mutex_);
  auto* h = ServiceHandleLocked(handle, kDelete);
  if (!h) return false;
  auto& service = services_.services[h->service];
  if (service.marked_for_delete) {
    SetErrorLocked(kErrorServiceMarkedForDelete);
    return false;
  }
  service.marked_for_delete = true;
  return true;
}

void SimWindows::ServiceClose(ServiceHandle handle) {
  std::lock_guard lock(mutex_);
  const auto h = services_.handles.find(Id(handle));
  if (h == services_.handles.end()) return;
  // Copied because erasing the entry destroys it, while the service name is still needed below.
  const Handle closed = h->second;
  services_.handles.erase(h);
  if (closed.manager) return;
  if (const auto it = services_.services.find(closed.service); it != services_.services.end()) {
    --it->second.open_handles;
    EraseServiceIfGoneLocked(closed.service);
  }
}

// Makes a program available to ServiceStart under its folded path. A file is created there as
// well, so the path exists in the simulated file system; one already present keeps its content.
void SimWindows::InstallServiceProgram(const std::u16string& path, SimServiceProgram program) {
  std::lock_guard lock(mutex_);
  files_.CreateFolders(SimFileSystem::Parent(path));
  if (!files_.Find(path)) files_.CreateNewFile(path, {});
  services_.programs[FoldedName(path)] = std::move(program);
}

void SimWindows::InjectServiceFault(ServiceFault fault, std::uint32_t error) {
  std::lock_guard lock(mutex_);
  service_faults_[fault].push_back(error);
}

// Called by a service program from its own thread; on any other thread it does nothing. With 0 the
// service turns running within this call, otherwise once virtual time has moved on by that much.
void SimWindows::ServiceReportRunning(std::uint32_t after_ms) {
  std::lock_guard lock(mutex_);
  const auto t = services_.service_threads.find(std::this_thread::get_id());
  if (t == services_.service_threads.end()) return;
  auto& service = services_.services[t->second];
  // Any report counts as reaching the manager and lets ServiceStart return.
  service.connected = true;
  // Once a stop is requested, a late report must not schedule a start any more.
  if (!service.stop_requested) service.running_at_ms = elapsed_ms_ + after_ms;
  AdvanceServicesLocked();
  services_.changed.notify_all();
}

void SimWindows::ServiceReportPending(std::uint32_t wait_hint_ms) {
  std::lock_guard lock(mutex_);
  const auto t = services_.service_threads.find(std::this_thread::get_id());
  if (t == services_.service_threads.end()) return;
  auto& service = services_.services[t->second];
  service.connected = true;
  // The hint matters only during start-up; in other states the report merely marks the program as
  // connected.
  if (service.state == kStartPending) service.wait_hint_ms = wait_hint_ms;
  services_.changed.notify_all();
}

// Parks the calling service program until a stop is requested. While parked it does not count as
// busy, so sleeps and status queries need not wait for it.
void SimWindows::ServiceWaitForStopRequest() {
  std::unique_lock lock(mutex_);
  const auto t = services_.service_threads.find(std::this_thread::get_id());
  if (t == services_.service_threads.end()) return;
  const std::u16string name = t->second;
  // Looks the service up on each use, because the lock is released between the two calls.
  auto busy = [&](bool value) {
    if (auto it = services_.services.find(name); it != services_.services.end())
      it->second.program_busy = value;
    services_.changed.notify_all();
  };
  busy(false);
  // The condition is tested before waiting, so a stop requested earlier returns at once.
  services_.changed.wait(lock, [&] {
    const auto it = services_.services.find(name);
    return it == services_.services.end() || it->second.stop_requested;
  });
  // From here the program does its shutdown work, and others wait for it again.
  busy(true);
}

// Returns a snapshot. It does not apply virtual time, so a start that is already due may still
// read as pending.
std::optional<SimServicesState::Service> SimWindows::FindService(const std::u16string& name) const {
  std::lock_guard lock(mutex_);
  const auto it = services_.services.find(FoldedName(name));
  if (it == services_.services.end()) return std::nullopt;
  return it->second;
}

// Counts manager and service handles together; pipes and held files are kept elsewhere.
int SimWindows::OpenServiceHandles() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(services_.handles.size());
}

// Waits in real time until every program has returned, a parked one included, and gives false on
// timeout. It asks nothing to stop, so the stop must have been requested before.
bool SimWindows::WaitForServicePrograms(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return services_.changed.wait_for(lock, timeout, [&] {
    return std::none_of(services_.services.begin(), services_.services.end(),
                        [](const auto& entry) { return entry.second.program_running; });
  });
}

// --- Pipes

void SimWindows::ServePipe(const std::u16string& path, SimPipeAnswer answer) {
  std::lock_guard lock(mutex_);
  // Pipes find their answer by path at each write, so a replaced answer also applies to handles
  // that are already open.
  services_.served_pipes[FoldedName(path)] = std::move(answer);
}

void SimWindows::StopServingPipe(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  // Open handles stay valid: a write then fails as broken, and a read hands out what is still
  // pending before it reports the end.
  services_.served_pipes.erase(FoldedName(path));
}

// Affects only pipes answered inside the simulation; one mapped to a host socket really waits on
// its socket.
void SimWindows::StallPipeWrites(const std::u16string& path, bool stalled) {
  std::lock_guard lock(mutex_);
  if (stalled) {
    services_.stalled_writes.insert(FoldedName(path));
  } else {
    services_.stalled_writes.erase(FoldedName(path));
  }
}

void SimWindows::MapPipeToHostSocket(const std::u16string& path, std::string socket_path) {
  std::lock_guard lock(mutex_);
  // A mapping takes precedence over an answer served under the same path, as PipeOpen looks here
  // first.
  services_.host_sockets[FoldedName(path)] = std::move(socket_path);
}

#ifndef _WIN32
namespace {

// Waits for the socket in real time, as the pipe's deadline does.
bool WaitSocket(int socket, short events, std::uint32_t timeout_ms) {
  pollfd entry{socket, events, 0};
  // Also true when the peer has hung up or the socket has failed; the send or recv that follows
  // then reports it.
  return poll(&entry, 1, static_cast<int>(timeout_ms)) == 1;
}

}  // namespace
#endif

Platform::PipeHandle SimWindows::PipeOpen(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  const std::u16string key = FoldedName(path);
#ifndef _WIN32
  if (const auto mapped = services_.host_sockets.find(key);
      mapped != services_.host_sockets.end()) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", mapped->second.c_str());
    // Whatever goes wrong here looks to the caller like a pipe that nobody serves.
    if (s < 0 || connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      if (s >= 0) close(s);
      SetErrorLocked(sim_error::kFileNotFound);
      return nullptr;
    }
    const auto id = services_.next_handle++;
    SimServicesState::Pipe pipe;
    pipe.path = key;
    pipe.host_socket = s;
    services_.pipes[id] = pipe;
    return AsHandle(id);
  }
#endif
  if (!services_.served_pipes.count(key)) {
    SetErrorLocked(sim_error::kFileNotFound);
    return nullptr;
  }
  const auto id = services_.next_handle++;
  services_.pipes[id] = SimServicesState::Pipe{key, std::nullopt, false};
  return AsHandle(id);
}

// Sends to the mapped host socket, or hands the bytes to the served answer and keeps its reply for
// PipeRead. One write is one whole request to the answer, which runs before this call returns.
bool SimWindows::PipeWrite(PipeHandle pipe, std::string_view bytes, std::uint32_t timeout_ms) {
  SimPipeAnswer answer;
  {
    std::lock_guard lock(mutex_);
    const auto p = services_.pipes.find(Id(pipe));
    if (p == services_.pipes.end()) {
      SetErrorLocked(kErrorInvalidHandle);
      return false;
    }
#ifndef _WIN32
    if (const int s = p->second.host_socket; s >= 0) {
      std::size_t sent = 0;
      // A send may take only part of the bytes, so the loop carries on from there; the timeout
      // applies to each wait, not to the sum.
      while (sent < bytes.size()) {
        if (!WaitSocket(s, POLLOUT, timeout_ms)) {
          SetErrorLocked(kErrorWaitTimeout);
          return false;
        }
        // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE could end the
        // whole process.
        const ssize_t n = send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
          SetErrorLocked(kErrorBrokenPipe);
          return false;
        }
        sent += static_cast<std::size_t>(n);
      }
      return true;
    }
#endif
    const auto served = services_.served_pipes.find(p->second.path);
    if (served == services_.served_pipes.end()) {
      SetErrorLocked(kErrorBrokenPipe);
      return false;
    }
    if (services_.stalled_writes.count(p->second.path)) {
      // A stalled write costs its full timeout in virtual time only. Both clocks must move
      // together.
      clock_ += std::chrono::milliseconds(timeout_ms);
      elapsed_ms_ += timeout_ms;
      SetErrorLocked(kErrorWaitTimeout);
      return false;
    }
    // Copied so that it can run after the lock is released, even if the pipe stops being served.
    answer = served->second;
  }
  // Runs without the lock, because the answer may call back into the simulation.
  std::optional<std::string> reply = answer(std::string(bytes));
  std::lock_guard lock(mutex_);
  // The pipe may have been closed while the answer ran, so it is looked up again.
  const auto p = services_.pipes.find(Id(pipe));
  if (p == services_.pipes.end()) return false;
  // The new reply replaces anything of an earlier one that was not yet read.
  p->second.pending = std::move(reply);
  p->second.answered = true;
  return true;
}

// A reply longer than the buffer is handed out over several reads: 10 bytes with a size of 4 come
// as 4, 4 and 2. Zero bytes means that the other end is gone, nothing at all means an error or a
// timeout.
std::optional<std::size_t> SimWindows::PipeRead(PipeHandle pipe, char* buffer, std::size_t size,
                                                std::uint32_t timeout_ms) {
  std::lock_guard lock(mutex_);
  const auto p = services_.pipes.find(Id(pipe));
  if (p == services_.pipes.end()) {
    SetErrorLocked(kErrorInvalidHandle);
    return std::nullopt;
  }
  auto& state = p->second;
#ifndef _WIN32
  if (state.host_socket >= 0) {
    if (!WaitSocket(state.host_socket, POLLIN, timeout_ms)) {
      SetErrorLocked(kErrorWaitTimeout);
      return std::nullopt;
    }
    const ssize_t n = recv(state.host_socket, buffer, size, 0);
    if (n < 0) {
      SetErrorLocked(kErrorBrokenPipe);
      return std::nullopt;
    }
    // A recv of 0 bytes is the peer's orderly close and is passed on as such.
    return static_cast<std::size_t>(n);
  }
#endif
  if (state.pending && !state.pending->empty()) {
    const std::size_t n = std::min(size, state.pending->size());
    std::memcpy(buffer, state.pending->data(), n);
    // The served text is wiped as it is handed over.
    std::fill(state.pending->begin(), state.pending->begin() + static_cast<std::ptrdiff_t>(n),
              '\0');
    state.pending->erase(0, n);
    return n;
  }
  // Tested only after the pending bytes, so a reply written before the serving ended is still
  // delivered.
  if (!services_.served_pipes.count(state.path)) return std::size_t{0};
  // Nothing more comes: the read waits out its deadline.
  clock_ += std::chrono::milliseconds(timeout_ms);
  elapsed_ms_ += timeout_ms;
  SetErrorLocked(kErrorWaitTimeout);
  return std::nullopt;
}

void SimWindows::PipeClose(PipeHandle pipe) {
  std::lock_guard lock(mutex_);
  const auto p = services_.pipes.find(Id(pipe));
  if (p == services_.pipes.end()) return;
#ifndef _WIN32
  // The pipe entry owns its socket, and once the entry is erased nothing else knows the
  // descriptor.
  if (p->second.host_socket >= 0) close(p->second.host_socket);
#endif
  services_.pipes.erase(p);
}

// --- Consumed files and appended files

void SimWindows::MapHostFolder(const std::u16string& windows_folder, std::string host_folder) {
  std::lock_guard lock(mutex_);
  // The folder is made in the simulated file system too, so lookups there find it.
  files_.CreateFolders(windows_folder);
  services_.host_folders[FoldedName(windows_folder)] = std::move(host_folder);
}

// With C:\data mapped to /tmp/d, C:\Data\logs\A.txt becomes /tmp/d/logs/A.txt: the match uses the
// folded name, the rest keeps the caller's spelling. This relies on folding leaving the length
// unchanged. Where mapped folders are nested, the outer one wins, since a prefix sorts first in
// the map.
std::optional<std::string> SimWindows::HostPathLocked(const std::u16string& path) const {
  const std::u16string key = FoldedName(path);
  for (const auto& [prefix, host] : services_.host_folders) {
    // The backslash test keeps C:\database from matching C:\data, and the size test leaves out the
    // mapped folder itself.
    if (key.size() > prefix.size() + 1 && key.compare(0, prefix.size(), prefix) == 0 &&
        key[prefix.size()] == u'\\') {
      std::string rest = Narrow(path.substr(prefix.size() + 1));
      std::replace(rest.begin(), rest.end(), '\\', '/');
      return host + "/" + rest;
    }
  }
  return std::nullopt;
}

// The return value says whether the matter is settled here, not whether the file was removed; that
// is in *error, with 0 for success. On false, *error is untouched and the caller has to deal with
// the path itself.
bool SimWindows::RemoveHostFileLocked(const std::u16string& path, std::uint32_t* error) {
  const std::u16string key = FoldedName(path);
  // This comes first and covers simulated files as well: a file held open exclusively cannot be
  // removed by its path.
  for (const auto& [id, held] : services_.held_files) {
    if (FoldedName(held.path) == key) {
      *error = kErrorSharingViolation;
      return true;
    }
  }
#ifndef _WIN32
  if (const auto host = HostPathLocked(path)) {
    // The folder must be a folder of this program's own (the host's stand-in for the
    // Administrators), never a link; the file no link either.
    const auto cut = host->rfind('/');
    struct stat folder {
    }, file{};
    // When lstat fails, the zeroed mode is not a link, so a missing folder gives the path error
    // and a linked one the reparse error.
    if (cut == std::string::npos || lstat(host->substr(0, cut).c_str(), &folder) != 0 ||
        !S_ISDIR(folder.st_mode)) {
      *error = S_ISLNK(folder.st_mode) ? kReparsePointRefusedError : sim_error::kPathNotFound;
    } else if (folder.st_uid != geteuid()) {
      *error = kUntrustedOwnerError;
    } else if (lstat(host->c_str(), &file) != 0) {
      *error = sim_error::kFileNotFound;
    } else if (S_ISLNK(file.st_mode)) {
      *error = kReparsePointRefusedError;
    } else {
      *error = unlink(host->c_str()) == 0 ? 0 : sim_error::kAccessDenied;
    }
    return true;
  }
#endif
  return false;
}

// Opens a file for a single holder and refuses links, both at the file and at its folder. Host
// files are held by descriptor, simulated ones by path, and every later ExclusiveFile call splits
// on that.
Platform::FileHandle SimWindows::ExclusiveFileOpen(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  RecordFileOpLocked("ExclusiveFileOpen", path);
  const std::u16string key = FoldedName(path);
  // Paths are compared folded, so another spelling of a held path is refused too.
  for (const auto& [id, held] : services_.held_files) {
    if (FoldedName(held.path) == key) {
      SetErrorLocked(kErrorSharingViolation);
      return nullptr;
    }
  }
  SimServicesState::HeldFile held;
  held.path = path;
#ifndef _WIN32
  if (const auto host = HostPathLocked(path)) {
    const auto cut = host->rfind('/');
    struct stat folder {};
    if (cut != std::string::npos && lstat(host->substr(0, cut).c_str(), &folder) == 0 &&
        S_ISLNK(folder.st_mode)) {
      SetErrorLocked(kReparsePointRefusedError);
      return nullptr;
    }
    // O_NOFOLLOW makes the open fail with ELOOP if the last part of the path is a link, which
    // becomes the reparse error below.
    const int fd = open(host->c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      SetErrorLocked(errno == ELOOP ? kReparsePointRefusedError : sim_error::kFileNotFound);
      return nullptr;
    }
    held.host_descriptor = fd;
    const auto id = services_.next_handle++;
    services_.held_files[id] = held;
    return AsHandle(id);
  }
#endif
  const auto* entry = files_.Find(path);
  const auto* folder = files_.Find(SimFileSystem::Parent(path));
  using Kind = SimFileSystem::Entry::Kind;
  // Tested before existence, so a missing file under a reparse folder is reported as refused and
  // not as missing.
  if ((entry && entry->kind == Kind::kReparsePoint) ||
      (folder && folder->kind == Kind::kReparsePoint)) {
    SetErrorLocked(kReparsePointRefusedError);
    return nullptr;
  }
  if (!entry) {
    SetErrorLocked(folder ? sim_error::kFileNotFound : sim_error::kPathNotFound);
    return nullptr;
  }
  if (entry->kind != Kind::kFile) {
    SetErrorLocked(sim_error::kAccessDenied);
    return nullptr;
  }
  const auto id = services_.next_handle++;
  // Only the path is held; content, owner and size are looked up again at each call.
  services_.held_files[id] = held;
  return AsHandle(id);
}

bool SimWindows::ExclusiveFileIsAdminOnly(FileHandle file) {
  std::lock_guard lock(mutex_);
  const auto f = services_.held_files.find(Id(file));
  if (f == services_.held_files.end()) return false;
#ifndef _WIN32
  if (f->second.host_descriptor >= 0) {
    // A host file stands for the Administrators' when this program owns it, nobody else may
    // touch it, and it has one name.
    struct stat info {};
    // Asks the open descriptor and not the path, so the answer is about the held file even if its
    // name now leads elsewhere.
    return fstat(f->second.host_descriptor, &info) == 0 && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0 && info.st_nlink == 1;
  }
#endif
  const auto* entry = files_.Find(f->second.path);
  // The simulated counterpart: an administrative owner, an access list that allows no one else,
  // and no second name.
  return entry && sim_security::IsAdminSid(entry->owner) &&
         sim_security::GrantsOnlyAdmins(entry->security) && files_.LinkCount(f->second.path) == 1;
}

std::optional<std::uint64_t> SimWindows::ExclusiveFileSize(FileHandle file) {
  std::lock_guard lock(mutex_);
  const auto f = services_.held_files.find(Id(file));
  if (f == services_.held_files.end()) return std::nullopt;
#ifndef _WIN32
  if (f->second.host_descriptor >= 0) {
    struct stat info {};
    // Asked of the descriptor, so it is the size of the held file at this moment.
    if (fstat(f->second.host_descriptor, &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
  }
#endif
  const auto* entry = files_.Find(f->second.path);
  if (!entry) return std::nullopt;
  return entry->content.size();
}

// Reads go on where the last one ended, by the descriptor's own offset for a host file and by the
// held position for a simulated one. Zero bytes means the end; an unknown handle or a failed read
// gives nothing.
std::optional<std::size_t> SimWindows::ExclusiveFileRead(FileHandle file, char* buffer,
                                                         std::size_t size) {
  std::lock_guard lock(mutex_);
  const auto f = services_.held_files.find(Id(file));
  if (f == services_.held_files.end()) return std::nullopt;
  auto& held = f->second;
#ifndef _WIN32
  if (held.host_descriptor >= 0) {
    const ssize_t n = read(held.host_descriptor, buffer, size);
    if (n < 0) return std::nullopt;
    return static_cast<std::size_t>(n);
  }
#endif
  const auto* entry = files_.Find(held.path);
  if (!entry) return std::nullopt;
  // Content can be shorter than the position; without this test the subtraction below would wrap
  // to a huge length.
  if (held.position >= entry->content.size()) return std::size_t{0};
  const std::size_t n =
      std::min<std::size_t>(size, entry->content.size() - static_cast<std::size_t>(held.position));
  std::memcpy(buffer, entry->content.data() + held.position, n);
  held.position += n;
  return n;
}

// Overwrites the first `size` bytes with zeros and leaves the rest: with 4, a file of 10 bytes
// keeps its last 6. Call it before ExclusiveFileDelete and ExclusiveFileClose, while the handle
// still leads to the file.
void SimWindows::ExclusiveFileZero(FileHandle file, std::uint64_t size) {
  std::lock_guard lock(mutex_);
  const auto f = services_.held_files.find(Id(file));
  if (f == services_.held_files.end()) return;
  auto& held = f->second;
  held.position = 0;
#ifndef _WIN32
  if (held.host_descriptor >= 0) {
    const std::string zeros(static_cast<std::size_t>(size), '\0');
    // Written at offset 0 whatever has been read before; pwrite does not move the descriptor's
    // offset.
    if (pwrite(held.host_descriptor, zeros.data(), zeros.size(), 0) < 0) return;
    // Asks the system to write the zeros out now, not at some time after the file has been
    // deleted.
    fsync(held.host_descriptor);
    return;
  }
#endif
  const auto* entry = files_.Find(held.path);
  if (!entry) return;
  std::string content = entry->content;
  // Shorter content is grown first, because the fill below must not run past its end.
  if (content.size() < size) content.resize(static_cast<std::size_t>(size));
  std::fill(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(size), '\0');
  // Written into the file itself: every other name of it sees the zeros too.
  files_.SetContent(held.path, std::move(content));
  held.position = size;
}

// A host file loses its name at once while its descriptor stays open; a simulated file is only
// marked and goes when the handle is closed. The handle must be closed in both cases.
bool SimWindows::ExclusiveFileDelete(FileHandle file) {
  std::lock_guard lock(mutex_);
  const auto f = services_.held_files.find(Id(file));
  if (f == services_.held_files.end()) {
    SetErrorLocked(sim_error::kInvalidParameter);
    return false;
  }
  auto& held = f->second;
#ifndef _WIN32
  if (held.host_descriptor >= 0) {
    // The opened file goes, not whatever its path leads to now: the name is removed only while
    // it still names the held file.
    const auto host = HostPathLocked(held.path);
    struct stat opened {
    }, named{};
    // Device and inode together identify a file. lstat does not follow a link, so a link put in
    // place of the file does not compare equal to it.
    if (!host || fstat(held.host_descriptor, &opened) != 0 || lstat(host->c_str(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino ||
        unlink(host->c_str()) != 0) {
      SetErrorLocked(sim_error::kAccessDenied);
      return false;
    }
    return true;
  }
#endif
  held.delete_on_close = true;
  return true;
}

void SimWindows::ExclusiveFileClose(FileHandle file) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    const auto f = services_.held_files.find(Id(file));
    if (f == services_.held_files.end()) return;
#ifndef _WIN32
    if (f->second.host_descriptor >= 0) close(f->second.host_descriptor);
#endif
    // Removed before the entry is erased, since the entry holds the path.
    if (f->second.delete_on_close) files_.RemoveFile(f->second.path);
    services_.held_files.erase(f);
    // Copied under the lock and called after its release, so the hook may use the simulation
    // itself. It runs for every handle that was really open, not for unknown ones.
    hook = exclusive_file_closed_hook_;
  }
  if (hook) hook();
}

void SimWindows::SetExclusiveFileClosedHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  // An empty function switches the hook off.
  exclusive_file_closed_hook_ = std::move(hook);
}

// Adds text at the end of a file, creating it if needed, but never through a link or into a file
// with a second name. The folder must already exist.
bool SimWindows::AppendTextToFile(const std::u16string& path, std::string_view text) {
  std::string converted;
  for (char c : text) {
    // "a\nb" is written as "a\r\nb". Text should come with bare line feeds, as one that already
    // follows a carriage return gets another.
    if (c == '\n') converted.push_back('\r');
    converted.push_back(c);
  }
  std::lock_guard lock(mutex_);
  RecordFileOpLocked("AppendTextToFile", path);
#ifndef _WIN32
  if (const auto host = HostPathLocked(path)) {
    const auto cut = host->rfind('/');
    struct stat folder {};
    // The folder must be a real one; a link is refused with an error of its own, anything else
    // reads as a missing path.
    if (cut != std::string::npos &&
        (lstat(host->substr(0, cut).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
      SetErrorLocked(S_ISLNK(folder.st_mode) ? kReparsePointRefusedError
                                             : sim_error::kPathNotFound);
      return false;
    }
    const int fd =
        open(host->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      SetErrorLocked(errno == ELOOP ? kReparsePointRefusedError : sim_error::kAccessDenied);
      return false;
    }
    struct stat file {};
    // Checked on the opened descriptor, so the result holds for the very file written to. A file
    // with a second name is refused, because the text would show up under that name too.
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_nlink != 1) {
      close(fd);
      SetErrorLocked(kReparsePointRefusedError);
      return false;
    }
    const ssize_t ignored = write(fd, converted.data(), converted.size());
    (void)ignored;
    close(fd);
    return true;
  }
#endif
  // The simulated files follow the same rules in the same order: linked folder, missing folder,
  // then the file itself.
  const auto* folder = files_.Find(SimFileSystem::Parent(path));
  if (folder && folder->kind == SimFileSystem::Entry::Kind::kReparsePoint) {
    SetErrorLocked(kReparsePointRefusedError);
    return false;
  }
  if (!folder || folder->kind != SimFileSystem::Entry::Kind::kFolder) {
    SetErrorLocked(sim_error::kPathNotFound);
    return false;
  }
  const auto* existing = files_.Find(path);
  if (existing &&
      (existing->kind != SimFileSystem::Entry::Kind::kFile || files_.LinkCount(path) != 1)) {
    SetErrorLocked(kReparsePointRefusedError);
    return false;
  }
  // Append needs an existing file, so a missing one is created empty first.
  if (!existing && files_.CreateNewFile(path, {}) != 0) return false;
  return files_.Append(path, converted) == 0;
}

}  // namespace host::platform
