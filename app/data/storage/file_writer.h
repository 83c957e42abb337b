#pragma once

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/data/storage/storage_failure.h"

namespace app {

// Writes the whole content of one file on a thread of its own, so that the thread that hands it
// over never waits for the disk. Contents are written in the order they were handed over; one
// handed over while an earlier one still waits replaces it, since only the newest matters.
// What it drops is freed on its own thread. Each
// write is atomic (temporary file, flush, rename): the file holds one whole content or another.
class FileWriter {
 public:
  // The parts of a content, written one after another. Shared, so that the parts that did not
  // change since the last content are handed over without copying them.
  using Parts = std::vector<std::shared_ptr<const std::string>>;

  explicit FileWriter(QString path);
  // Writes what was handed over before it returns: nothing handed over is lost at exit.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Hands over the whole new content of the file (its folders are created when it is written).
  void write(Parts parts);
  // Hands over texts no longer used, to be freed on the writer's thread, never the caller's.
  void retire(Parts parts);
  // Waits until everything handed over is written; true when the last write succeeded.
  bool waitUntilWritten();
  // Whether the last write that ended failed (false while none has ended).
  bool lastFailed() const;
  // Why it failed (kNone while none failed).
  StorageFailure lastFailure() const;
  // Called on the writer's thread with the outcome of each write as it ends (kNone: written).
  // Once this returns with none, no call is under way and none comes.
  void setListener(std::function<void(StorageFailure)> listener);

 private:
  void run();
  StorageFailure writeFile(const Parts& parts) const;

  const QString path_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Parts> pending_;
  Parts retired_;  // freed on the writer's thread
  bool busy_ = false;
  bool stopping_ = false;
  StorageFailure lastFailure_ = StorageFailure::kNone;
  std::mutex listenerMutex_;  // held while the listener runs, so that removing it waits
  std::function<void(StorageFailure)> listener_;
  std::thread thread_;
};

}  // namespace app
