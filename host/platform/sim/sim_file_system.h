#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::platform {

// An in-memory Windows file system: folders, files with their content, owner and security
// descriptor (as SDDL text), files with several names (hard links) and reparse points. Names
// compare case-insensitively, "/" and "\" are the same separator, and drive roots ("C:")
// always exist. Not thread-safe: the owner serialises access.
class SimFileSystem {
 public:
  struct Entry {
    enum class Kind { kFolder, kFile, kReparsePoint };
    Kind kind = Kind::kFile;
    std::u16string path;            // as first spelt
    std::string content;            // files only
    std::string security;           // SDDL text; empty means the default descriptor
    std::u16string reparse_target;  // reparse points only
    std::string owner = "BA";       // the owner's SID: "SY", "BA" or "S-1-..."
    int link_group = 0;             // names of one file share a group (0: one name only)
  };

  // Each returns 0 or the Win32 error the real call would report.
  std::uint32_t CreateFolder(const std::u16string& path, std::string owner = "BA");
  // With every missing parent.
  std::uint32_t CreateFolders(const std::u16string& path, std::string owner = "BA");
  std::uint32_t CreateNewFile(const std::u16string& path, std::string security,
                              std::string owner = "BA");
  // Another name for the file at `existing` (CreateHardLinkW).
  std::uint32_t AddHardLink(const std::u16string& path, const std::u16string& existing);
  // The number of names of the file at `path` (0 when there is none).
  int LinkCount(const std::u16string& path) const;
  // Renames a folder with everything in it.
  std::uint32_t MoveFolder(const std::u16string& from, const std::u16string& to);
  std::uint32_t RemoveFile(const std::u16string& path);
  std::uint32_t AddReparsePoint(const std::u16string& path, std::u16string target);
  // Removes an entry of any kind (a folder's entries stay, unreachable); false when none.
  bool RemoveEntry(const std::u16string& path) { return entries_.erase(Key(path)) != 0; }
  // Replaces the security descriptor of an entry that exists.
  std::uint32_t SetSecurity(const std::u16string& path, std::string security);
  std::uint32_t SetOwner(const std::u16string& path, std::string owner);
  // Appends to, or replaces the content of, a file that exists (seen through all its names).
  std::uint32_t Append(const std::u16string& path, std::string_view bytes);
  std::uint32_t SetContent(const std::u16string& path, std::string content);

  const Entry* Find(const std::u16string& path) const;
  bool Exists(const std::u16string& path) const { return Find(path) != nullptr; }
  // The paths of the entries whose path begins with `prefix` (letter case aside), sorted.
  std::vector<std::u16string> PathsStartingWith(const std::u16string& prefix) const;

  static std::u16string Parent(const std::u16string& path);

 private:
  static std::u16string Key(const std::u16string& path);
  static bool IsDriveRoot(const std::u16string& key);
  bool FolderExists(const std::u16string& key) const;
  Entry* FindMutable(const std::u16string& path);
  // Runs `change` on every name of the file at `key`.
  template <class Change>
  void ForEachName(const std::u16string& key, Change change);

  int next_link_group_ = 1;

  std::map<std::u16string, Entry> entries_;
};

}  // namespace host::platform
