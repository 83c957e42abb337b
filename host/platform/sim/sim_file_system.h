#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace host::platform {

// An in-memory Windows file system: folders, files with their content and security
// descriptor (as SDDL text) and reparse points. Names compare case-insensitively, "/" and
// "\" are the same separator, and drive roots ("C:") always exist. Not thread-safe: the
// owner serialises access.
class SimFileSystem {
 public:
  struct Entry {
    enum class Kind { kFolder, kFile, kReparsePoint };
    Kind kind = Kind::kFile;
    std::u16string path;            // as first spelt
    std::string content;            // files only
    std::string security;           // SDDL text; empty means the default descriptor
    std::u16string reparse_target;  // reparse points only
  };

  // Each returns 0 or the Win32 error the real call would report.
  std::uint32_t CreateFolder(const std::u16string& path);
  std::uint32_t CreateFolders(const std::u16string& path);  // with every missing parent
  std::uint32_t CreateNewFile(const std::u16string& path, std::string security);
  std::uint32_t RemoveFile(const std::u16string& path);
  std::uint32_t AddReparsePoint(const std::u16string& path, std::u16string target);
  // Moves a file (MoveFileExW); `replace` lets it take the place of a file of that name.
  std::uint32_t MoveFile(const std::u16string& from, const std::u16string& to, bool replace);
  // Removes an entry of any kind (a folder's entries stay, unreachable); false when none.
  bool RemoveEntry(const std::u16string& path) { return entries_.erase(Key(path)) != 0; }
  // Replaces the security descriptor of an entry that exists.
  std::uint32_t SetSecurity(const std::u16string& path, std::string security);
  // Appends to a file that exists.
  std::uint32_t Append(const std::u16string& path, std::string_view bytes);

  const Entry* Find(const std::u16string& path) const;
  bool Exists(const std::u16string& path) const { return Find(path) != nullptr; }

  static std::u16string Parent(const std::u16string& path);

 private:
  static std::u16string Key(const std::u16string& path);
  static bool IsDriveRoot(const std::u16string& key);
  bool FolderExists(const std::u16string& key) const;
  Entry* FindMutable(const std::u16string& path);

  std::map<std::u16string, Entry> entries_;
};

}  // namespace host::platform
