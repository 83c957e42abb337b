#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace app {

// An optional value that copies share until one of them is changed: a copy of a model that
// holds one copies a pointer, not the value. Reads are always const, so no reader copies the
// value by mistake; a change goes through mutate(), which copies it first when it is shared.
template <class T>
class SharedOptional {
 public:
  SharedOptional() = default;
  SharedOptional(std::nullopt_t) {}  // NOLINT: as std::optional
  SharedOptional(T value)            // NOLINT: as std::optional
      : held_(std::make_shared<T>(std::move(value))) {}
  SharedOptional(std::optional<T> value) {  // NOLINT: as std::optional
    if (value) held_ = std::make_shared<T>(std::move(*value));
  }

  bool has_value() const { return held_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  void reset() { held_.reset(); }

  const T& operator*() const { return *held_; }
  const T* operator->() const { return held_.get(); }
  const T& value() const {
    if (!held_) throw std::bad_optional_access();
    return *held_;
  }

  // The value to change, copied first when another copy shares it.
  T& mutate() {
    if (!held_) throw std::bad_optional_access();
    return *own();
  }

  // The value for a reader on another thread; it never changes under that reader.
  std::shared_ptr<const T> share() const { return held_; }

  friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
    if (a.held_ == b.held_) return true;
    if (!a.held_ || !b.held_) return false;
    return *a.held_ == *b.held_;
  }

 protected:
  // The value, copied first when shared; null when there is none.
  T* own() {
    if (held_ && held_.use_count() > 1) held_ = std::make_shared<T>(*held_);
    return held_.get();
  }

 private:
  std::shared_ptr<T> held_;
};

}  // namespace app
