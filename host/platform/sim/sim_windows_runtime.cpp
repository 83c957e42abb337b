// The simulated Windows side's file removal, temporary folder, clock, dynamic libraries and
// loopback probe.
#include <algorithm>

#include "host/platform/sim/folded_name.h"
#include "host/platform/sim/host_services.h"
#include "host/platform/sim/sim_errors.h"
#include "host/platform/sim/sim_windows.h"

namespace host::platform {

// The checks form one chain in which the first match decides the error, so their order sets which
// error a caller sees when several apply. The folder is judged before the file, and the file is
// removed only when nothing objected.
bool SimWindows::RemoveProtectedFile(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  RecordFileOpLocked("RemoveProtectedFile", path);
  std::uint32_t error = 0;
  const std::u16string folder = SimFileSystem::Parent(path);
  const auto* file = files_.Find(path);
  // An injected fault comes before everything else, so the file stays in place.
  if (auto fault = TakeFault(SimFault::kDeleteFile)) {
    error = fault->error;
  } else if (RemoveHostFileLocked(path, &error)) {
    // A file of the host system: judged there.
  } else if (const auto* entry = files_.Find(folder);
             entry && entry->kind == SimFileSystem::Entry::Kind::kReparsePoint) {
    error = kReparsePointRefusedError;
  } else if (!entry || entry->kind != SimFileSystem::Entry::Kind::kFolder) {
    error = sim_error::kPathNotFound;
  } else if (!IsTrustedFolderLocked(folder)) {
    error = kUntrustedOwnerError;
  } else if (file && file->kind == SimFileSystem::Entry::Kind::kReparsePoint) {
    error = kReparsePointRefusedError;
  } else {
    // A missing file also gets here, because the check above needs an entry to look at; RemoveFile
    // then supplies the error, with 0 meaning removed.
    error = files_.RemoveFile(path);
  }
  if (error != 0) SetErrorLocked(error);
  return error == 0;
}

std::uint32_t SimWindows::ProcessId() { return kProcessId; }

// In real-time mode this counts from real_start_ on the steady clock. Otherwise it gives the
// simulated time, which stands still until something such as RunHiddenProcess moves it.
std::uint64_t SimWindows::TickCount() {
  std::lock_guard lock(mutex_);
  if (real_time_) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - real_start_)
                                          .count());
  }
  return elapsed_ms_;
}

void SimWindows::SetRealTime(bool real) {
  std::lock_guard lock(mutex_);
  real_time_ = real;
}

// Maps the simulated path to a real file and loads that one. Both the registration and the
// simulated file must exist, so deleting the file makes the load fail.
Platform::LibraryHandle SimWindows::LoadDynamicLibrary(const std::u16string& path) {
  std::string host_path;
  {
    std::lock_guard lock(mutex_);
    RecordFileOpLocked("LoadDynamicLibrary", path);
    // InstallLibrary stores its entries under the same folded form, so both sides must keep using
    // FoldedName.
    const auto it = libraries_.find(FoldedName(path));
    if (it == libraries_.end() || !files_.Find(path)) {
      SetErrorLocked(126);  // ERROR_MOD_NOT_FOUND
      return nullptr;
    }
    host_path = it->second;
  }
  // The lock is released by now, so the library's own start-up code does not run with mutex_ held.
  // The path was copied out for that reason.
  void* library = host_services::LoadLibraryFile(host_path);
  if (!library) {
    SetLastError(193);  // ERROR_BAD_EXE_FORMAT
  } else {
    std::lock_guard lock(mutex_);
    // Successful loads only; FreeDynamicLibrary does not lower the count.
    ++library_loads_;
  }
  return library;
}

int SimWindows::LibraryLoads() const {
  std::lock_guard lock(mutex_);
  return library_loads_;
}

void* SimWindows::DynamicLibraryExport(LibraryHandle library, const char* name) {
  return library ? host_services::LibrarySymbol(library, name) : nullptr;
}

void SimWindows::FreeDynamicLibrary(LibraryHandle library) {
  if (library) host_services::FreeLibraryFile(library);
}

bool SimWindows::ConnectLoopback(std::uint16_t port) {
  return host_services::ConnectLoopback(port);
}

// The caller holds mutex_. Due interfaces are added first and erased after with the same
// comparison, and since elapsed_ms_ cannot change in between, each is added once. One scheduled at
// 3000 waits while the count is 2999 and is added at 3000.
void SimWindows::AdvanceNetworkLocked() {
  auto due = [&](const auto& item) { return item.second <= elapsed_ms_; };
  for (const auto& [interface, at] : scheduled_interfaces_)
    if (at <= elapsed_ms_) network_.AddInterface(interface);
  std::erase_if(scheduled_interfaces_, due);
}

void SimWindows::ScheduleInterface(SimNetwork::Interface interface, std::uint64_t at_elapsed_ms) {
  std::lock_guard lock(mutex_);
  scheduled_interfaces_.emplace_back(std::move(interface), at_elapsed_ms);
  // A time already reached takes effect at once instead of at the next network call.
  AdvanceNetworkLocked();
}

// The simulated file is created empty, as only its presence counts for loading; the code comes
// from host_path.
void SimWindows::InstallLibrary(const std::u16string& path, std::string host_path) {
  std::lock_guard lock(mutex_);
  files_.CreateFolders(SimFileSystem::Parent(path));
  if (!files_.Find(path)) files_.CreateNewFile(path, {});
  libraries_[FoldedName(path)] = std::move(host_path);
}

}  // namespace host::platform
