/*
 * Stores a text either inside the object or in a counted heap block, with length_ telling which.
 * Each holder of a block owns one count: copying adds one, moving hands it over and leaves the
 * source empty, and release gives it up. The bytes are written in the constructor and then just
 * read, so holders share them without a lock.
 */
#include "app/core/utils/compact_text.h"

#include <atomic>
#include <cstring>
#include <new>
#include <ostream>

namespace app {

// A longer text, counted by its holders: copies may live on other threads than the first.
// Its `size` bytes and a zero byte follow it in the same allocation.
struct CompactText::Block {
  std::atomic<std::size_t> holders;
  std::size_t size;

  char* text() noexcept { return reinterpret_cast<char*>(this + 1); }
};

CompactText::CompactText(std::string_view text) {
  if (text.size() <= kInline) {
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(small_, text.data(), text.size());
    small_[text.size()] = '\0';
    length_ = static_cast<std::uint8_t>(text.size());
    return;
  }
  // One allocation for header, text and zero byte; a text of 39 bytes is the shortest to come
  // here.
  void* memory = ::operator new(sizeof(Block) + text.size() + 1);
  Block* block = new (memory) Block{{1}, text.size()};
  std::memcpy(block->text(), text.data(), text.size());
  block->text()[text.size()] = '\0';
  std::memcpy(small_, &block, sizeof block);
  length_ = kShared;
}

CompactText::CompactText(const CompactText& other) noexcept : length_(other.length_) {
  std::memcpy(small_, other.small_, sizeof small_);
  // Relaxed is enough, since `other` holds a count and keeps the block alive meanwhile.
  if (isShared()) block()->holders.fetch_add(1, std::memory_order_relaxed);
}

CompactText::CompactText(CompactText&& other) noexcept : length_(other.length_) {
  std::memcpy(small_, other.small_, sizeof small_);  // the inline text or the block's pointer
  other.length_ = 0;
  other.small_[0] = '\0';
}

CompactText& CompactText::operator=(const CompactText& other) noexcept {
  if (this != &other) {
    // The new count is taken before the old one is dropped, so two objects sharing one block never
    // bring it to zero.
    CompactText copy(other);
    *this = std::move(copy);
  }
  return *this;
}

CompactText& CompactText::operator=(CompactText&& other) noexcept {
  if (this != &other) {
    release();
    std::memcpy(small_, other.small_, sizeof small_);
    length_ = other.length_;
    other.length_ = 0;
    other.small_[0] = '\0';
  }
  return *this;
}

CompactText::~CompactText() { release(); }

CompactText::Block* CompactText::block() const noexcept {
  Block* held = nullptr;
  std::memcpy(&held, small_, sizeof held);
  return held;
}

// An inline text lies in the object itself, so its pointer lasts no longer than this object keeps
// that text.
const char* CompactText::data() const noexcept { return isShared() ? block()->text() : small_; }

std::size_t CompactText::size() const noexcept { return isShared() ? block()->size : length_; }

void CompactText::release() noexcept {
  if (!isShared()) return;
  // The holder that takes the count from 1 to 0 frees the block; acquire-release ordering makes
  // the other holders' use of it finish first.
  if (Block* held = block(); held->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    held->~Block();
    ::operator delete(held);
  }
  length_ = 0;
  small_[0] = '\0';
}

std::ostream& operator<<(std::ostream& out, const CompactText& text) { return out << text.view(); }

}  // namespace app
