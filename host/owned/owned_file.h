#pragma once

#include <string>
#include <utility>

#include "host/platform/platform.h"

namespace host {

// A file this program wrote: deleted when the owner goes, unless handed over. Movable, not
// copyable; empty when no file was written.
class OwnedFile {
 public:
  OwnedFile() = default;
  OwnedFile(platform::Platform& platform, std::u16string path)
      : platform_(&platform), path_(std::move(path)) {}
  OwnedFile(OwnedFile&& other) noexcept
      : platform_(other.platform_), path_(std::exchange(other.path_, {})) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
      Remove();
      platform_ = other.platform_;
      path_ = std::exchange(other.path_, {});
    }
    return *this;
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile() { Remove(); }

  const std::u16string& path() const { return path_; }
  explicit operator bool() const { return !path_.empty(); }

  // Moves the file to `to`, replacing a file there. When the move fails the file stays, and
  // stays owned, under its old name.
  bool MoveTo(const std::u16string& to) {
    if (!platform_->MoveFileReplacing(path_, to)) return false;
    path_ = to;
    return true;
  }
  // Gives the file up (another program deletes it) and returns its path.
  std::u16string Release() { return std::exchange(path_, {}); }
  void Remove() {
    if (!path_.empty()) platform_->RemoveFile(std::exchange(path_, {}));
  }

 private:
  platform::Platform* platform_ = nullptr;
  std::u16string path_;
};

}  // namespace host
