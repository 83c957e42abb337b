#pragma once

#include <QObject>

#include "app/data/storage/storage_failure.h"

namespace app {

class Context;

// Tells the user, once and in their language, that a save failed, and logs its cause. The store
// reports each write's outcome from its writer thread; writers that are refused at once (a
// dashboard too large to keep) report here too. A failure is told once until a write succeeds
// again or the cause changes, so a full disk under a stream of small writes shows one toast.
// Lives in the Context; created once the storage is open.
class StorageNotice : public QObject {
  Q_OBJECT

 public:
  explicit StorageNotice(Context& ctx);
  ~StorageNotice() override;
  StorageNotice(const StorageNotice&) = delete;
  StorageNotice& operator=(const StorageNotice&) = delete;

  // The outcome of a save, on the UI thread (kNone: it succeeded).
  void report(StorageFailure failure);

 private:
  Context& ctx_;
  StorageFailure told_ = StorageFailure::kNone;
};

}  // namespace app
