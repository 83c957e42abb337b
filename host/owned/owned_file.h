#pragma once

#include <string>
#include <utility>

#include "host/platform/platform.h"

namespace host {

// A file this program wrote into the protected folder: deleted when the owner goes, unless
// handed over. The delete goes through a handle opened within the folder judged at that moment
// (Platform::RemoveProtectedFile), never by a bare path. Movable, not copyable; empty when no
// file was written.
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

  // Gives the file up (another program deletes it) and returns its path.
  std::u16string Release() { return std::exchange(path_, {}); }
  void Remove() {
    if (!path_.empty()) platform_->RemoveProtectedFile(std::exchange(path_, {}));
  }

 private:
  platform::Platform* platform_ = nullptr;
  std::u16string path_;
};

}  // namespace host
