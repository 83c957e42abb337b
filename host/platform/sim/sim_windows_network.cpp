// The simulated Windows side's routes, interfaces, name lookup and processes.
#include <chrono>

#include "host/platform/sim/sim_errors.h"
#include "host/platform/sim/sim_windows.h"

namespace host::platform {

// Interfaces whose time has come are added before the search, so a route can depend on one that
// appeared since the last call. No match gives nothing and leaves kNotFound as the last error.
std::optional<BestRoute> SimWindows::FindBestRoute(Ipv4Address destination) {
  std::lock_guard lock(mutex_);
  AdvanceNetworkLocked();
  auto best = network_.FindBestRoute(destination);
  if (!best) SetErrorLocked(sim_error::kNotFound);
  return best;
}

std::uint32_t SimWindows::CreateRoute(const ForwardRow& row) {
  std::lock_guard lock(mutex_);
  AdvanceNetworkLocked();
  return network_.CreateRoute(row);
}

std::uint32_t SimWindows::DeleteRoute(const ForwardRow& row) {
  std::lock_guard lock(mutex_);
  return network_.DeleteRoute(row);
}

std::optional<std::vector<ForwardRow>> SimWindows::ForwardTable(AddressFamily family) {
  std::lock_guard lock(mutex_);
  AdvanceNetworkLocked();
  // The switch is read on each call, so a test can make the table fail and recover again. No last
  // error is recorded here.
  if (forward_table_fails_) return std::nullopt;
  return network_.Table(family);
}

std::optional<std::uint64_t> SimWindows::InterfaceLuidFromAlias(const std::u16string& alias) {
  std::lock_guard lock(mutex_);
  AdvanceNetworkLocked();
  const auto* interface = network_.FindInterfaceByAlias(alias);
  if (!interface) return std::nullopt;
  return interface->luid;
}

std::optional<std::u16string> SimWindows::InterfaceAliasFromLuid(std::uint64_t luid) {
  std::lock_guard lock(mutex_);
  AdvanceNetworkLocked();
  const auto* interface = network_.FindInterface(luid);
  // 256 characters is the longest alias given back, matching the real side's buffer of 257 with
  // its closing NUL. An alias of 257 characters counts as unreadable.
  if (!interface || interface->alias.size() > 256) return std::nullopt;
  return interface->alias;
}

std::optional<IpInterfaceEntry> SimWindows::Ipv4InterfaceEntry(std::uint64_t luid) {
  std::lock_guard lock(mutex_);
  AdvanceNetworkLocked();
  const auto* interface = network_.FindInterface(luid);
  if (!interface) return std::nullopt;
  return IpInterfaceEntry{interface->connected, interface->metric};
}

std::optional<InterfaceOctets> SimWindows::InterfaceCounters(std::uint64_t luid) {
  std::lock_guard lock(mutex_);
  AdvanceNetworkLocked();
  const auto* interface = network_.FindInterface(luid);
  if (!interface) return std::nullopt;
  return interface->octets;
}

bool SimWindows::StartWinsock() {
  std::lock_guard lock(mutex_);
  winsock_started_ = true;
  return true;
}

std::optional<std::vector<Ipv4Address>> SimWindows::ResolveIpv4(const std::string& host) {
  std::lock_guard lock(mutex_);
  // Lookup depends on an earlier StartWinsock, as on Windows. The flag is checked before the
  // simulated network is asked.
  if (!winsock_started_) {
    SetErrorLocked(10093);  // WSANOTINITIALISED
    return std::nullopt;
  }
  return network_.Resolve(host);
}

std::u16string SimWindows::SystemFolder() { return kSystemFolder; }

std::u16string SimWindows::WindowsFolder() {
  std::lock_guard lock(mutex_);
  return windows_folder_;
}

void SimWindows::SetWindowsFolder(std::u16string folder) {
  std::lock_guard lock(mutex_);
  windows_folder_ = std::move(folder);
}

// Runs a registered behaviour in place of a process and moves simulated time forward by the wait,
// so no real waiting takes place for the timeout. The attempt is recorded first, so ProcessRuns
// also shows the ones that could not start.
std::optional<std::uint32_t> SimWindows::RunHiddenProcess(const std::u16string& application,
                                                          const std::u16string& command_line,
                                                          std::uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  process_runs_.push_back({application, command_line, timeout_ms});
  auto program = programs_.find(application);
  // A registered behaviour alone is not enough: the file must still exist, so a program whose file
  // was removed fails as not found.
  if (program == programs_.end() || !files_.Find(application)) {
    SetErrorLocked(sim_error::kFileNotFound);
    return std::nullopt;
  }
  // Copied out because programs_ may change once the lock is released.
  auto behaviour = program->second;
  // The behaviour runs unlocked so that it can call methods of this object that take mutex_
  // themselves.
  lock.unlock();
  const SimProcessOutcome outcome = behaviour(command_line);
  lock.lock();
  // An empty runs_for_ms means the process does not end by itself. With a timeout of 5000, a run
  // of 1200 waits 1200 and gives its exit code; a run of 8000 waits 5000 and gives
  // kStillActiveExitCode. A run of exactly 5000 still ends in time.
  const bool ends_in_time = outcome.runs_for_ms && *outcome.runs_for_ms <= timeout_ms;
  const std::uint32_t waited = ends_in_time ? *outcome.runs_for_ms : timeout_ms;
  // The wall clock and the elapsed count move together. Interfaces that fall due in this span are
  // added by the next call that runs AdvanceNetworkLocked.
  clock_ += std::chrono::milliseconds(waited);
  elapsed_ms_ += waited;
  return ends_in_time ? outcome.exit_code : kStillActiveExitCode;
}

void SimWindows::SetForwardTableFails(bool fails) {
  std::lock_guard lock(mutex_);
  forward_table_fails_ = fails;
}

// Creates the file as well as the behaviour, since RunHiddenProcess needs both. A file already at
// the path keeps its content, while an earlier behaviour is replaced.
void SimWindows::InstallProgram(const std::u16string& path,
                                std::function<SimProcessOutcome(const std::u16string&)> behaviour) {
  std::lock_guard lock(mutex_);
  files_.CreateFolders(SimFileSystem::Parent(path));
  if (!files_.Find(path)) files_.CreateNewFile(path, {});
  programs_[path] = std::move(behaviour);
}

std::vector<SimProcessRun> SimWindows::ProcessRuns() const {
  std::lock_guard lock(mutex_);
  return process_runs_;
}

std::uint64_t SimWindows::ElapsedMs() const {
  std::lock_guard lock(mutex_);
  return elapsed_ms_;
}

}  // namespace host::platform
