/*
 * Keeps folders, files and links in one map sorted by folded path; an entry belongs to a folder
 * only because its key extends the folder's key. Calls take a path as spelt, turn it into a key
 * with Key and look that up. Those that add an entry need a free key and an existing parent, so a
 * tree grows from the top down, which CreateFolders does in one call. The names of a hard-linked
 * file are separate entries, each with its own copy of the content, tied by a group number;
 * content changes are therefore repeated over the group.
 */
#include "host/platform/sim/sim_file_system.h"

#include "host/platform/sim/folded_name.h"
#include "host/platform/sim/sim_errors.h"

namespace host::platform {
namespace {

// Simulated files may hold configuration text: clear the bytes before they are freed.
void Wipe(std::string& bytes) {
  // Writes through a volatile pointer count as visible effects, so the compiler may not drop them
  // as stores to memory nobody reads again. They must come before clear(), which sets the size to
  // 0.
  volatile char* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
  bytes.clear();
}

}  // namespace

std::u16string SimFileSystem::Key(const std::u16string& path) {
  // Trailing backslashes go, so "C:\a\" and "C:\a" share an entry and "C:\" becomes the drive
  // root's two-character key. A lone backslash stays.
  std::u16string key = FoldedName(path);
  while (key.size() > 1 && key.back() == u'\\') key.pop_back();
  return key;
}

bool SimFileSystem::IsDriveRoot(const std::u16string& key) {
  return key.size() == 2 && key[1] == u':';
}

std::u16string SimFileSystem::Parent(const std::u16string& path) {
  // The cut is found in the key but applied to the path, which keeps the caller's spelling; this
  // relies on folding leaving every character at its index. "C:\Dir\f\" has its last separator in
  // the key at 6 and gives "C:\Dir". A name without a separator gives an empty parent, which
  // FolderExists refuses.
  const std::u16string key = Key(path);
  const auto cut = key.find_last_of(u'\\');
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

bool SimFileSystem::FolderExists(const std::u16string& key) const {
  if (IsDriveRoot(key)) return true;
  const auto it = entries_.find(key);
  // A reparse point standing for a folder (a junction) leads somewhere: treat it as one.
  return it != entries_.end() && it->second.kind != Entry::Kind::kFile;
}

const SimFileSystem::Entry* SimFileSystem::Find(const std::u16string& path) const {
  const auto it = entries_.find(Key(path));
  return it == entries_.end() ? nullptr : &it->second;
}

SimFileSystem::Entry* SimFileSystem::FindMutable(const std::u16string& path) {
  const auto it = entries_.find(Key(path));
  return it == entries_.end() ? nullptr : &it->second;
}

std::uint32_t SimFileSystem::CreateFolder(const std::u16string& path, std::string owner) {
  const std::u16string key = Key(path);
  if (key.empty()) return sim_error::kPathNotFound;
  if (IsDriveRoot(key) || entries_.count(key)) return sim_error::kAlreadyExists;
  if (!FolderExists(Key(Parent(path)))) return sim_error::kPathNotFound;
  entries_[key] = Entry{Entry::Kind::kFolder, path, {}, {}, {}, std::move(owner)};
  return 0;
}

std::uint32_t SimFileSystem::SetOwner(const std::u16string& path, std::string owner) {
  Entry* entry = FindMutable(path);
  if (!entry) return sim_error::kFileNotFound;
  entry->owner = std::move(owner);
  return 0;
}

// Group 0 means a single name, so the scan of the whole map is needed only for linked files.
// `change` must not add or remove entries, as it runs inside the loop over them.
template <class Change>
void SimFileSystem::ForEachName(const std::u16string& key, Change change) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  const int group = it->second.link_group;
  if (group == 0) {
    change(it->second);
    return;
  }
  for (auto& [name, entry] : entries_)
    if (entry.link_group == group) change(entry);
}

std::uint32_t SimFileSystem::AddHardLink(const std::u16string& path,
                                         const std::u16string& existing) {
  Entry* target = FindMutable(existing);
  if (!target) return sim_error::kFileNotFound;
  if (target->kind != Entry::Kind::kFile) return sim_error::kAccessDenied;
  const std::u16string key = Key(path);
  if (key.empty() || IsDriveRoot(key) || entries_.count(key)) return sim_error::kAlreadyExists;
  if (!FolderExists(Key(Parent(path)))) return sim_error::kPathNotFound;
  // The group number has to be set before the copy below, so that both names carry it. Numbers
  // start at 1 because 0 stands for an unlinked file.
  if (target->link_group == 0) target->link_group = next_link_group_++;
  Entry link = *target;
  link.path = path;
  entries_[key] = std::move(link);
  return 0;
}

int SimFileSystem::LinkCount(const std::u16string& path) const {
  const Entry* entry = Find(path);
  if (!entry) return 0;
  if (entry->link_group == 0) return 1;
  int count = 0;
  for (const auto& [name, other] : entries_) count += other.link_group == entry->link_group;
  return count;
}

std::vector<std::u16string> SimFileSystem::PathsStartingWith(const std::u16string& prefix) const {
  const std::u16string key = Key(prefix);
  std::vector<std::u16string> paths;
  // Keys sharing a prefix lie next to each other in the sorted map, so the walk starts at the
  // first and stops at the first mismatch. The match is on text, not on whole names: "C:\a" also
  // finds "C:\ab".
  for (auto it = entries_.lower_bound(key);
       it != entries_.end() && it->first.compare(0, key.size(), key) == 0; ++it) {
    paths.push_back(it->second.path);
  }
  return paths;
}

std::uint32_t SimFileSystem::MoveFolder(const std::u16string& from, const std::u16string& to) {
  const std::u16string source = Key(from);
  const auto it = entries_.find(source);
  if (it == entries_.end()) return sim_error::kFileNotFound;
  const std::u16string target = Key(to);
  if (target.empty() || IsDriveRoot(target) || entries_.count(target))
    return sim_error::kAlreadyExists;
  if (!FolderExists(Key(Parent(to)))) return sim_error::kPathNotFound;
  std::map<std::u16string, Entry> moved;
  for (auto e = entries_.begin(); e != entries_.end();) {
    const std::u16string& key = e->first;
    // The backslash test keeps siblings out: moving "C:\a" takes "C:\a\b" along but leaves "C:\ab"
    // where it is.
    if (key == source ||
        (key.size() > source.size() && key.compare(0, source.size(), source) == 0 &&
         key[source.size()] == u'\\')) {
      Entry entry = std::move(e->second);
      entry.path = to + entry.path.substr(from.size());
      // `key` refers into the map node, so it is used here before the erase below destroys it.
      // Moving "C:\a" to "D:\x" turns the key "c:\a\b" into "d:\x\b".
      moved[target + key.substr(source.size())] = std::move(entry);
      e = entries_.erase(e);
    } else {
      ++e;
    }
  }
  entries_.merge(moved);
  return 0;
}

std::uint32_t SimFileSystem::SetSecurity(const std::u16string& path, std::string security) {
  Entry* entry = FindMutable(path);
  if (!entry) return sim_error::kFileNotFound;
  entry->security = std::move(security);
  return 0;
}

std::uint32_t SimFileSystem::CreateFolders(const std::u16string& path, std::string owner) {
  const std::u16string parent = Parent(path);
  // Recursion climbs to the nearest existing folder, then creates downwards with the same owner at
  // each level.
  if (!parent.empty() && !FolderExists(Key(parent))) {
    if (const auto error = CreateFolders(parent, owner); error != 0) return error;
  }
  const auto error = CreateFolder(path, owner);
  // A folder or junction already in place counts as success; a file there still reports the error.
  return error == sim_error::kAlreadyExists && FolderExists(Key(path)) ? 0 : error;
}

std::uint32_t SimFileSystem::CreateNewFile(const std::u16string& path, std::string security,
                                           std::string owner) {
  const std::u16string key = Key(path);
  if (key.empty() || IsDriveRoot(key)) return sim_error::kAccessDenied;
  if (entries_.count(key)) return sim_error::kFileExists;
  if (!FolderExists(Key(Parent(path)))) return sim_error::kPathNotFound;
  entries_[key] = Entry{Entry::Kind::kFile, path, {}, std::move(security), {}, std::move(owner)};
  return 0;
}

std::uint32_t SimFileSystem::RemoveFile(const std::u16string& path) {
  const auto it = entries_.find(Key(path));
  if (it == entries_.end()) {
    return FolderExists(Key(Parent(path))) ? sim_error::kFileNotFound : sim_error::kPathNotFound;
  }
  if (it->second.kind == Entry::Kind::kFolder) return sim_error::kAccessDenied;
  // The content goes with the file's last name.
  if (LinkCount(path) <= 1) Wipe(it->second.content);
  entries_.erase(it);
  return 0;
}

std::uint32_t SimFileSystem::AddReparsePoint(const std::u16string& path, std::u16string target) {
  const std::u16string key = Key(path);
  if (key.empty() || IsDriveRoot(key) || entries_.count(key)) return sim_error::kAlreadyExists;
  if (!FolderExists(Key(Parent(path)))) return sim_error::kPathNotFound;
  entries_[key] = Entry{Entry::Kind::kReparsePoint, path, {}, {}, std::move(target), "BA"};
  return 0;
}

std::uint32_t SimFileSystem::Append(const std::u16string& path, std::string_view bytes) {
  Entry* entry = FindMutable(path);
  if (entry == nullptr) return sim_error::kFileNotFound;
  if (entry->kind != Entry::Kind::kFile) return sim_error::kAccessDenied;
  ForEachName(Key(path), [&](Entry& name) { name.content.append(bytes); });
  return 0;
}

std::uint32_t SimFileSystem::SetContent(const std::u16string& path, std::string content) {
  Entry* entry = FindMutable(path);
  if (entry == nullptr) return sim_error::kFileNotFound;
  if (entry->kind != Entry::Kind::kFile) return sim_error::kAccessDenied;
  // Each name needs its own copy, so the text is assigned rather than moved, and the parameter is
  // wiped after the last one.
  ForEachName(Key(path), [&](Entry& name) { name.content = content; });
  Wipe(content);
  return 0;
}

}  // namespace host::platform
