// Which thread frees a large stored value. This program replaces the sized operator delete (the
// one std::string's storage is returned through) to note the thread of each large block freed,
// and operator new beside it, so that every block it frees came from the same allocator (under
// AddressSanitizer a runtime's new freed by our delete is a mismatch).
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "app/data/storage/preferences_store.h"
#include "app/data/storage/storage_keys.h"
#include "tests/app/data/storage/storage_fixture.h"

namespace {

constexpr std::size_t kLarge = 1 << 20;
std::atomic<bool> watching{false};
std::thread::id watchedThread;
std::atomic<int> largeFreedOnWatchedThread{0};
std::atomic<int> largeFreedElsewhere{0};

// Notes the thread that frees a large block.
void noteFreed(std::size_t size) {
  if (size < kLarge || !watching.load()) return;
  if (std::this_thread::get_id() == watchedThread) {
    ++largeFreedOnWatchedThread;
  } else {
    ++largeFreedElsewhere;
  }
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block, std::size_t size) noexcept {
  noteFreed(size);
  std::free(block);
}

// Without sized deallocation (clang's default) strings come back through this one: the block's
// size is the allocator's.
void operator delete(void* block) noexcept {
  if (block) noteFreed(malloc_usable_size(block));
  std::free(block);
}

namespace app {
namespace {

// A sign-out clears the cache on the UI thread; the stored dashboard, nearly the whole file, is
// freed on the store's writer thread instead.
TEST(StoreReleaseThread, AClearedDashboardIsFreedOffTheClearingThread) {
  test::StorageFixture storage;
  storage.start();
  SharedStore& store = storage.store();
  ASSERT_TRUE(store.setPrepared(
      storage_keys::kLoginRp,
      PreferencesStore::prepare(storage_keys::kLoginRp, std::string(4 * kLarge, 'a'))));
  ASSERT_TRUE(storage.storage().prefs().flush());

  watchedThread = std::this_thread::get_id();
  watching = true;
  store.clearCache();
  const int freedHere = largeFreedOnWatchedThread.load();
  // The writer frees what it was handed before its thread ends.
  storage.ctx.reset();
  watching = false;
  EXPECT_EQ(freedHere, 0) << "a large value was freed on the thread that cleared the cache";
  EXPECT_GE(largeFreedElsewhere.load(), 1) << "the stored dashboard was never freed";
}

}  // namespace
}  // namespace app
