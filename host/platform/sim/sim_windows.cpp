/*
 * Keeps a pretend Windows in memory, so that code written against Platform can run and be
 * inspected without the real system. Scripting calls change the file tree, the clock and the
 * queues of faults; Platform calls read that state, take a queued fault at the point where the
 * real call would fail, and leave their error in the calling thread's slot. All of it shares one
 * non-recursive mutex: public methods lock it themselves, while TakeFault and the helpers ending
 * in Locked expect it held, so code under the lock must not call a public method.
 */
#include "host/platform/sim/sim_windows.h"

#include <algorithm>

#include "host/platform/aside_name.h"
#include "host/platform/module_path.h"
#include "host/platform/sim/folded_name.h"
#include "host/platform/sim/sim_errors.h"
#include "host/platform/sim/sim_security.h"

namespace host::platform {
namespace {

using std::chrono::days;
using std::chrono::milliseconds;

// The shape ConvertStringSecurityDescriptorToSecurityDescriptorW accepts: components "O:" and
// "G:" with a SID (an alias of two capitals or "S-1-..."), "D:" and "S:" with flags followed
// by ACEs of six fields each.
bool IsWellFormedSddl(std::string_view sddl) {
  if (sddl.empty()) return false;
  const auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  std::size_t i = 0;
  while (i < sddl.size()) {
    // Each round starts at a component letter, which must have its colon right after it; a lone
    // last letter is refused here, before anything reads past the end.
    if (i + 1 >= sddl.size() || sddl[i + 1] != ':') return false;
    const char component = sddl[i];
    i += 2;
    if (component == 'O' || component == 'G') {
      if (sddl.substr(i, 2) == "S-") {
        const std::size_t start = i;
        while (i < sddl.size() &&
               (sddl[i] == 'S' || sddl[i] == '-' || (sddl[i] >= '0' && sddl[i] <= '9'))) {
          ++i;
        }
        // "S-" with nothing behind it has length 2 and is no SID.
        if (i - start < 3) return false;
      } else if (i + 1 < sddl.size() && is_upper(sddl[i]) && is_upper(sddl[i + 1]) &&
                 (i + 2 >= sddl.size() || sddl[i + 2] != ':')) {
        // Two capitals followed by a colon don't get here: in "O:BD:" the D already opens the next
        // component, which leaves the alias one letter short. "O:BAG:SY" passes, with BA and then
        // SY taken as aliases.
        i += 2;
      } else {
        return false;
      }
    } else if (component == 'D' || component == 'S') {
      // Flags end at the first ACE or at a letter that has a colon behind it. In "D:PAIS:" the
      // loop takes P, A and I, then stops at S, which opens the next component.
      while (i < sddl.size() && sddl[i] != '(' && !(i + 1 < sddl.size() && sddl[i + 1] == ':')) {
        // The underscore lets the flag word NO_ACCESS_CONTROL through.
        if (!is_upper(sddl[i]) && sddl[i] != '_') return false;
        ++i;
      }
      while (i < sddl.size() && sddl[i] == '(') {
        const auto close = sddl.find(')', i);
        if (close == std::string_view::npos) return false;
        const std::string_view ace = sddl.substr(i + 1, close - i - 1);
        // Six fields have five separators, as in "A;;FA;;;SY". An empty ACE fails the count first,
        // so front() is only reached when there is a character to read. The first field, the ACE
        // type, may not be empty.
        if (std::count(ace.begin(), ace.end(), ';') != 5 || ace.front() == ';') return false;
        i = close + 1;
      }
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// Folders are laid down from the outside in: C:\Users exists as SYSTEM's before the user's profile
// path is created below it. SetLocalTime locks the mutex itself, so it must be called here without
// the lock.
SimWindows::SimWindows() : local_app_data_(kDefaultLocalAppData), module_path_(kDefaultModulePath) {
  files_.CreateFolders(u"C:\\Users", "SY");
  files_.CreateFolders(kDefaultLocalAppData, kUserSid);
  files_.CreateFolders(kProgramDataFolder, "SY");
  files_.CreateFolders(SimFileSystem::Parent(kDefaultModulePath));
  SetLocalTime({2024, 3, 5, 9, 7, 2, 45});
}

// Only the front fault of a kind is looked at, and each call of that kind either counts it down or
// uses it up. With calls_that_succeed at 2, two calls pass (2 to 1, 1 to 0) and the third gets the
// fault. Faults queued behind it don't start counting until it is gone.
std::optional<SimWindows::Fault> SimWindows::TakeFault(SimFault fault) {
  auto it = faults_.find(fault);
  if (it == faults_.end() || it->second.empty()) return std::nullopt;
  if (it->second.front().calls_that_succeed > 0) {
    --it->second.front().calls_that_succeed;
    return std::nullopt;
  }
  Fault taken = it->second.front();
  it->second.pop_front();
  return taken;
}

// Calls that succeed don't come here, so a thread's earlier error stays readable until its next
// failure, as with GetLastError.
void SimWindows::SetErrorLocked(std::uint32_t error) {
  last_errors_[std::this_thread::get_id()] = error;
}

std::optional<std::u16string> SimWindows::LocalAppDataFolder() {
  std::lock_guard lock(mutex_);
  // The fault is asked for first, so it is used up even when no folder is set. Its error number is
  // not recorded; the caller only sees that there is no folder.
  if (TakeFault(SimFault::kResolveLocalAppData) || !local_app_data_) return std::nullopt;
  return local_app_data_;
}

std::optional<std::u16string> SimWindows::ProgramDataFolder() {
  std::lock_guard lock(mutex_);
  if (TakeFault(SimFault::kResolveProgramData)) return std::nullopt;
  return kProgramDataFolder;
}

bool SimWindows::IsTrustedFolderLocked(const std::u16string& path) const {
  if (path.size() == 2 && path[1] == u':') return true;
  const auto* entry = files_.Find(path);
  return entry && entry->kind == SimFileSystem::Entry::Kind::kFolder &&
         sim_security::IsAdminSid(entry->owner);
}

// Works in up to three steps: move a foreign entry aside, create the folder if the path is now
// free, then set the descriptor. The error variable carries the first failure past the later
// steps, so a failed move neither creates a folder nor changes security on the old one.
bool SimWindows::ProtectedFolder(const std::u16string& path, std::string_view sddl) {
  std::lock_guard lock(mutex_);
  RecordFileOpLocked("ProtectedFolder", path);
  std::uint32_t error = 0;
  // The Administrators' folder is kept through an open that asks for no delete access, which no
  // held handle denies.
  if (files_.Find(path) && !IsTrustedFolderLocked(path)) {
    // Not the Administrators' (a user's folder, a link, a file): renamed aside, whatever it
    // holds, to a name nobody could have taken beforehand, and made anew below. The rename's
    // open asks for delete access.
    if (held_without_delete_sharing_.count(FoldedName(path))) {
      // Refused before any rename is tried, so the entry stays where it was.
      SetErrorLocked(sim_error::kSharingViolation);
      return false;
    }
    // Only a taken name is worth another try with fresh random bytes; success or a different error
    // ends the loop. When the tries run out, kAlreadyExists remains in error and the call fails
    // with it.
    for (int attempt = 0; attempt < kAsideTries; ++attempt) {
      unsigned char random[kAsideRandomBytes] = {};
      if (!RandomLocked(random, sizeof(random))) return false;
      error = files_.MoveFolder(path, AsideName(path, random));
      if (error != sim_error::kAlreadyExists) break;
    }
  }
  // True when nothing was there or the move freed the path. A folder the Administrators already
  // own skips this, and a queued kCreateFolder fault then stays queued.
  if (error == 0 && !files_.Find(path)) {
    if (auto fault = TakeFault(SimFault::kCreateFolder)) {
      error = fault->error;
    } else {
      error = files_.CreateFolder(path, sim_security::OwnerOf(sddl, "BA"));
    }
  }
  // Runs for a kept folder too, so its descriptor is brought to the wanted one while its contents
  // stay.
  if (error == 0) error = files_.SetSecurity(path, std::string(sddl));
  if (error != 0) SetErrorLocked(error);
  return error == 0;
}

bool SimWindows::CreateFolder(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  RecordFileOpLocked("CreateFolder", path);
  std::uint32_t error = 0;
  if (auto fault = TakeFault(SimFault::kCreateFolder)) {
    error = fault->error;
  } else {
    error = files_.CreateFolder(path);
  }
  if (error != 0) SetErrorLocked(error);
  return error == 0;
}

ProtectedFileResult SimWindows::WriteProtectedFile(const std::u16string& path,
                                                   std::string_view sddl,
                                                   std::string_view content) {
  std::lock_guard lock(mutex_);
  RecordFileOpLocked("WriteProtectedFile", path);
  return WriteProtectedLocked(path, sddl, content, true);
}

// Unlike WriteProtectedFile, it removes nothing first, so a file already at the path is left for
// CreateNewFile to judge.
ProtectedFileResult SimWindows::CreateProtectedFile(const std::u16string& path,
                                                    std::string_view sddl,
                                                    std::string_view content) {
  std::lock_guard lock(mutex_);
  RecordFileOpLocked("CreateProtectedFile", path);
  return WriteProtectedLocked(path, sddl, content, false);
}

// The checks come before the first change: a refused descriptor, link or owner leaves the old file
// untouched. Every failure goes through fail, which keeps the returned error and the thread's last
// error the same.
ProtectedFileResult SimWindows::WriteProtectedLocked(const std::u16string& path,
                                                     std::string_view sddl,
                                                     std::string_view content, bool replace) {
  auto fail = [&](ProtectedFileStep step, std::uint32_t error) {
    SetErrorLocked(error);
    return ProtectedFileResult{step, error};
  };

  if (auto fault = TakeFault(SimFault::kSecurityDescriptor)) {
    return fail(ProtectedFileStep::kSecurityDescriptor, fault->error);
  }
  if (!IsWellFormedSddl(sddl)) {
    return fail(ProtectedFileStep::kSecurityDescriptor, sim_error::kInvalidParameter);
  }

  const auto is_reparse = [&](const std::u16string& p) {
    const auto* entry = files_.Find(p);
    return entry && entry->kind == SimFileSystem::Entry::Kind::kReparsePoint;
  };
  const std::u16string folder = SimFileSystem::Parent(path);
  if (is_reparse(path) || is_reparse(folder)) {
    return fail(ProtectedFileStep::kCreate, kReparsePointRefusedError);
  }
  // A folder that doesn't exist passes this test; creating the file then has to report it.
  if (const auto* entry = files_.Find(folder); entry && !sim_security::IsAdminSid(entry->owner)) {
    return fail(ProtectedFileStep::kCreate, kUntrustedOwnerError);
  }

  // The old file is deleted rather than overwritten, so the new one starts with the given
  // descriptor and owner. A missing file is no error here. If creation fails afterwards, the old
  // file is already gone.
  if (replace) {
    if (auto fault = TakeFault(SimFault::kDeleteFile)) {
      return fail(ProtectedFileStep::kCreate, fault->error);
    }
    if (const auto error = files_.RemoveFile(path);
        error != 0 && error != sim_error::kFileNotFound && error != sim_error::kPathNotFound) {
      return fail(ProtectedFileStep::kCreate, error);
    }
  }

  if (auto fault = TakeFault(SimFault::kCreateFile)) {
    return fail(ProtectedFileStep::kCreate, fault->error);
  }
  if (const auto error =
          files_.CreateNewFile(path, std::string(sddl), sim_security::OwnerOf(sddl, "BA"));
      error != 0) {
    return fail(ProtectedFileStep::kCreate, error);
  }

  // A failed write leaves no half-written file: with "hello" and bytes_written 3, "hel" is
  // appended and then the whole file is removed.
  if (auto fault = TakeFault(SimFault::kWriteFile)) {
    files_.Append(path, content.substr(0, std::min(fault->bytes_written, content.size())));
    files_.RemoveFile(path);
    return fail(ProtectedFileStep::kWrite, fault->error);
  }
  files_.Append(path, content);
  return {};
}

std::u16string SimWindows::ModulePath() {
  std::lock_guard lock(mutex_);
  // Answers the way GetModuleFileNameW does: a path that does not fit is cut to the buffer
  // and the buffer size comes back.
  return ReadModulePath([this](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    // Noted before the fault is taken, so ModulePathQueries also lists the calls that fail.
    module_path_queries_.push_back(size);
    if (auto fault = TakeFault(SimFault::kModulePath)) {
      SetErrorLocked(fault->error);
      return 0;
    }
    // Strictly smaller, because the terminator needs a place. A path of 10 characters fits a
    // buffer of 11 and returns 10; with a buffer of 10, 9 characters and the terminator are
    // written and 10 comes back, which tells the caller it was cut.
    if (module_path_.size() < size) {
      module_path_.copy(buffer, module_path_.size());
      buffer[module_path_.size()] = u'\0';
      return static_cast<std::uint32_t>(module_path_.size());
    }
    module_path_.copy(buffer, size - 1);
    buffer[size - 1] = u'\0';
    SetErrorLocked(122);  // ERROR_INSUFFICIENT_BUFFER
    return size;
  });
}

std::uint32_t SimWindows::LastError() {
  std::lock_guard lock(mutex_);
  const auto it = last_errors_.find(std::this_thread::get_id());
  // A thread that has had no error recorded reads 0.
  return it == last_errors_.end() ? 0 : it->second;
}

void SimWindows::SetSleepHook(std::function<void(std::uint32_t)> hook) {
  std::lock_guard lock(mutex_);
  sleep_hook_ = std::move(hook);
}

// Time moves only at the end, after the hook and any real sleep, so other threads don't see the
// new time while this one is still held. The virtual clock advances in real-time mode as well.
void SimWindows::Sleep(std::uint32_t milliseconds_to_sleep) {
  std::unique_lock lock(mutex_);
  WaitForServiceProgramsLocked(lock);
  if (sleep_hook_) {
    // The hook runs from a copy and without the lock, so it may call back into this object or be
    // replaced meanwhile without deadlock.
    const auto hook = sleep_hook_;
    lock.unlock();
    hook(milliseconds_to_sleep);
    lock.lock();
  }
  if (real_time_) {
    lock.unlock();
    std::this_thread::sleep_for(milliseconds(milliseconds_to_sleep));
    lock.lock();
  }
  sleeps_.push_back(milliseconds_to_sleep);
  clock_ += milliseconds(milliseconds_to_sleep);
  elapsed_ms_ += milliseconds_to_sleep;
}

// Both counters move together here, whereas SetLocalTime changes only the clock; elapsed time
// therefore never jumps when a test sets a new date.
void SimWindows::AdvanceClockLocked(std::uint64_t ms) {
  clock_ += milliseconds(ms);
  elapsed_ms_ += ms;
}

void SimWindows::DebugOutput(std::string_view text) {
  std::lock_guard lock(mutex_);
  debug_outputs_.emplace_back(text);
}

LocalTime SimWindows::Now() {
  std::lock_guard lock(mutex_);
  // Flooring gives local midnight, also for times before the epoch, so the remainder is never
  // negative. A remainder of 32,822,045 ms comes out as 9 h, 7 min, 2 s and 45 ms.
  const auto day = std::chrono::floor<days>(clock_);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{clock_ - day};
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()),
          static_cast<int>(time.seconds().count()),
          static_cast<int>(time.subseconds().count())};
}

void SimWindows::WriteStdErr(std::string_view text) {
  std::lock_guard lock(mutex_);
  stderr_pending_.append(text);
}

void SimWindows::FlushStdErr() {
  std::lock_guard lock(mutex_);
  stderr_flushed_.append(stderr_pending_);
  stderr_pending_.clear();
  // Counts the calls, including those that found nothing pending.
  ++stderr_flushes_;
}

void SimWindows::InjectFault(SimFault fault, std::uint32_t error, std::size_t bytes_written) {
  std::lock_guard lock(mutex_);
  faults_[fault].push_back({error, bytes_written});
}

void SimWindows::InjectFaultAfter(SimFault fault, std::uint32_t error,
                                  std::size_t calls_that_succeed) {
  std::lock_guard lock(mutex_);
  faults_[fault].push_back({error, 0, calls_that_succeed});
}

void SimWindows::SetLocalAppData(std::optional<std::u16string> folder) {
  std::lock_guard lock(mutex_);
  // Must come before the move below, which empties the string.
  if (folder) files_.CreateFolders(*folder);
  local_app_data_ = std::move(folder);
}

void SimWindows::SetModulePath(std::u16string path) {
  std::lock_guard lock(mutex_);
  module_path_ = std::move(path);
}

void SimWindows::SetLocalTime(const LocalTime& time) {
  const std::chrono::year_month_day date{std::chrono::year{time.year},
                                         std::chrono::month{static_cast<unsigned>(time.month)},
                                         std::chrono::day{static_cast<unsigned>(time.day)}};
  // Plain addition to midnight, so an hour of 24 carries over and Now reports hour 0 of the next
  // day.
  const LocalClock value = std::chrono::local_days{date} + std::chrono::hours{time.hour} +
                           std::chrono::minutes{time.minute} + std::chrono::seconds{time.second} +
                           milliseconds{time.millisecond};
  std::lock_guard lock(mutex_);
  clock_ = value;
}

void SimWindows::SetLastError(std::uint32_t error) {
  std::lock_guard lock(mutex_);
  SetErrorLocked(error);
}

void SimWindows::AddFolders(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  files_.CreateFolders(path);
}

void SimWindows::AddFolders(const std::u16string& path, std::string security) {
  std::lock_guard lock(mutex_);
  files_.CreateFolders(path);
  // The owner is read while the text is still intact; the next line moves it away.
  files_.SetOwner(path, sim_security::OwnerOf(security, "BA"));
  files_.SetSecurity(path, std::move(security));
}

void SimWindows::SetOwner(const std::u16string& path, std::string owner_sid) {
  std::lock_guard lock(mutex_);
  files_.SetOwner(path, std::move(owner_sid));
}

void SimWindows::HoldWithoutDeleteSharing(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  held_without_delete_sharing_.insert(FoldedName(path));
}

void SimWindows::ReleaseHold(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  const auto it = held_without_delete_sharing_.find(FoldedName(path));
  // Erasing by iterator drops one hold; erasing by key would drop them all. After two holds and
  // one release, ProtectedFolder still gets its sharing violation. A release without a hold does
  // nothing.
  if (it != held_without_delete_sharing_.end()) held_without_delete_sharing_.erase(it);
}

void SimWindows::AddHardLink(const std::u16string& path, const std::u16string& existing) {
  std::lock_guard lock(mutex_);
  files_.AddHardLink(path, existing);
}

std::vector<SimFileOp> SimWindows::FileOps() const {
  std::lock_guard lock(mutex_);
  return file_ops_;
}

void SimWindows::RemoveEntry(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  files_.RemoveEntry(path);
}

// Scripting goes straight to the file tree: it uses up no faults and adds nothing to FileOps. A
// file already at the path is removed first, so its content and security don't carry over.
void SimWindows::AddFile(const std::u16string& path, std::string content, std::string security) {
  std::lock_guard lock(mutex_);
  files_.CreateFolders(SimFileSystem::Parent(path));
  files_.RemoveFile(path);
  // Worked out in its own statement, since within one call the move of the text could happen
  // before it is read.
  std::string owner = sim_security::OwnerOf(security, "BA");
  files_.CreateNewFile(path, std::move(security), std::move(owner));
  files_.Append(path, content);
}

void SimWindows::AddReparsePoint(const std::u16string& path, std::u16string target) {
  std::lock_guard lock(mutex_);
  files_.CreateFolders(SimFileSystem::Parent(path));
  files_.AddReparsePoint(path, std::move(target));
}

std::optional<SimFileSystem::Entry> SimWindows::Entry(const std::u16string& path) const {
  std::lock_guard lock(mutex_);
  const auto* entry = files_.Find(path);
  // Hands out a copy, because the pointer is only good while the lock keeps the tree from
  // changing.
  return entry ? std::optional(*entry) : std::nullopt;
}

bool SimWindows::Exists(const std::u16string& path) const {
  std::lock_guard lock(mutex_);
  return files_.Exists(path);
}

std::vector<std::u16string> SimWindows::PathsStartingWith(const std::u16string& prefix) const {
  std::lock_guard lock(mutex_);
  return files_.PathsStartingWith(prefix);
}

std::string SimWindows::StdErrFlushed() const {
  std::lock_guard lock(mutex_);
  return stderr_flushed_;
}

std::string SimWindows::StdErrPending() const {
  std::lock_guard lock(mutex_);
  return stderr_pending_;
}

int SimWindows::StdErrFlushCount() const {
  std::lock_guard lock(mutex_);
  return stderr_flushes_;
}

std::vector<std::string> SimWindows::DebugOutputs() const {
  std::lock_guard lock(mutex_);
  return debug_outputs_;
}

std::vector<std::uint32_t> SimWindows::Sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

// A Platform call, so it is recorded, and it is true for plain files only; Exists is the
// unrecorded look for tests. A folder or reparse point gives false here.
bool SimWindows::FileExists(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  RecordFileOpLocked("FileExists", path);
  const SimFileSystem::Entry* entry = files_.Find(path);
  return entry && entry->kind == SimFileSystem::Entry::Kind::kFile;
}

std::vector<std::uint32_t> SimWindows::ModulePathQueries() const {
  std::lock_guard lock(mutex_);
  return module_path_queries_;
}

}  // namespace host::platform
