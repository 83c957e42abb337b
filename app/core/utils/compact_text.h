#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace app {

class CompactText;

// A text of another type than CompactText: a string, a view, a literal.
template <class T>
concept OtherText =
    std::convertible_to<const T&, std::string_view> && !std::same_as<T, CompactText>;

// A text that thousands of servers each keep: a name, an address, a picture's address. Up to
// kInline bytes are held in place, so the common short texts ask nothing of the heap when a
// large dashboard is read; a longer one lives in one block that its copies share, so a country's
// picture address handed to each of its servers is held once. It never changes once made.
class CompactText {
 public:
  static constexpr std::size_t kInline = 38;

  CompactText() noexcept { small_[0] = '\0'; }
  CompactText(std::string_view text);  // NOLINT(google-explicit-constructor): reads as a string
  CompactText(const char* text) : CompactText(std::string_view(text)) {}         // NOLINT
  CompactText(const std::string& text) : CompactText(std::string_view(text)) {}  // NOLINT
  CompactText(const CompactText& other) noexcept;
  CompactText(CompactText&& other) noexcept;
  CompactText& operator=(const CompactText& other) noexcept;
  CompactText& operator=(CompactText&& other) noexcept;
  ~CompactText();

  const char* data() const noexcept;
  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  // Always followed by a zero byte.
  const char* c_str() const noexcept { return data(); }
  std::string_view view() const noexcept { return {data(), size()}; }
  std::string str() const { return std::string(view()); }

  operator std::string_view() const noexcept { return view(); }  // NOLINT
  operator std::string() const { return str(); }                 // NOLINT

  // Compared as their texts. Another kind of text matches the template exactly, so that no
  // conversion of either side is left to choose between.
  friend bool operator==(const CompactText& a, const CompactText& b) noexcept {
    return a.view() == b.view();
  }
  friend std::strong_ordering operator<=>(const CompactText& a, const CompactText& b) noexcept {
    return a.view() <=> b.view();
  }
  template <OtherText Text>
  friend bool operator==(const CompactText& a, const Text& b) noexcept {
    return a.view() == std::string_view(b);
  }
  template <OtherText Text>
  friend std::strong_ordering operator<=>(const CompactText& a, const Text& b) noexcept {
    return a.view() <=> std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const CompactText& text);

 private:
  struct Block;
  static constexpr std::uint8_t kShared = 0xff;

  bool isShared() const noexcept { return length_ == kShared; }
  void release() noexcept;

  Block* block() const noexcept;

  // The inline text and its zero byte, or the shared block's address.
  alignas(8) char small_[kInline + 1];
  std::uint8_t length_ = 0;  // the inline text's length, or kShared
};

static_assert(sizeof(CompactText) == 40);

}  // namespace app
