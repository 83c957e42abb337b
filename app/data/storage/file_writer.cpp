#include "app/data/storage/file_writer.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include "app/core/utils/freed_memory.h"

namespace app {

namespace {

// What the allocator keeps after the writer let go of this much stored text (an account's
// dashboard, its chosen group) goes back to the system: nothing of that size may come again soon.
constexpr std::size_t kReturnAfterBytes = 4u << 20;

// Lets go of the parts, off the caller's thread; the bytes of those no one else held.
std::size_t letGo(FileWriter::Parts& parts) {
  std::size_t freed = 0;
  for (const auto& part : parts)
    if (part.use_count() == 1) freed += part->size();
  parts.clear();
  return freed;
}

}  // namespace

FileWriter::FileWriter(QString path) : path_(std::move(path)), thread_([this] { run(); }) {}

FileWriter::~FileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void FileWriter::write(Parts parts) {
  {
    std::lock_guard lock(mutex_);
    // A content replaced before it was written is freed on the writer's thread too.
    if (pending_)
      retired_.insert(retired_.end(), std::make_move_iterator(pending_->begin()),
                      std::make_move_iterator(pending_->end()));
    pending_ = std::move(parts);
  }
  changed_.notify_all();
}

void FileWriter::retire(Parts parts) {
  if (parts.empty()) return;
  {
    std::lock_guard lock(mutex_);
    retired_.insert(retired_.end(), std::make_move_iterator(parts.begin()),
                    std::make_move_iterator(parts.end()));
  }
  changed_.notify_all();
}

bool FileWriter::waitUntilWritten() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_ && !busy_; });
  return lastFailure_ == StorageFailure::kNone;
}

bool FileWriter::lastFailed() const { return lastFailure() != StorageFailure::kNone; }

StorageFailure FileWriter::lastFailure() const {
  std::lock_guard lock(mutex_);
  return lastFailure_;
}

void FileWriter::setListener(std::function<void(StorageFailure)> listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

void FileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || !retired_.empty() || stopping_; });
    if (!retired_.empty()) {
      Parts retired = std::move(retired_);
      retired_.clear();
      lock.unlock();
      if (letGo(retired) >= kReturnAfterBytes) returnFreedMemory();
      lock.lock();
      continue;
    }
    // What was handed over before the stop is still written.
    if (!pending_) return;
    Parts parts = std::move(*pending_);
    pending_.reset();
    busy_ = true;
    lock.unlock();
    const StorageFailure failure = writeFile(parts);
    // The parts no later content shares go here, off the caller's thread.
    if (letGo(parts) >= kReturnAfterBytes) returnFreedMemory();
    lock.lock();
    lastFailure_ = failure;
    lock.unlock();
    {
      // Before the write counts as ended, so that whoever waits for it finds it reported.
      std::lock_guard listening(listenerMutex_);
      if (listener_) listener_(failure);
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

namespace {

// Qt often reports a failed flush without its cause ("Unknown error"), so the disk is asked
// for its room and its mode first.
StorageFailure failureOf(const QFileDevice& file, const QString& folder, qint64 bytes) {
  const QStorageInfo disk(folder);
  if (disk.isValid() && disk.isReady()) {
    if (disk.bytesAvailable() < bytes) return StorageFailure::kDiskFull;
    if (disk.isReadOnly()) return StorageFailure::kNoAccess;
  }
  switch (file.error()) {
    case QFileDevice::ResourceError:  // no room left on the device
      return StorageFailure::kDiskFull;
    case QFileDevice::PermissionsError:
    case QFileDevice::OpenError:
      return StorageFailure::kNoAccess;
    default:
      return StorageFailure::kWriteFailed;
  }
}

}  // namespace

StorageFailure FileWriter::writeFile(const Parts& parts) const {
  const QFileInfo info(path_);
  if (!QDir().mkpath(info.absolutePath())) {
    qDebug() << "storage: cannot create" << info.absolutePath();
    return StorageFailure::kNoAccess;
  }
  // QSaveFile::commit() ignores a failed flush of its buffer and would rename a cut-short file
  // over the good one: every write and the flush are checked before the commit.
  QSaveFile file(path_);
  bool ok = file.open(QIODevice::WriteOnly);
  for (const auto& part : parts) {
    if (!ok) break;
    ok = file.write(part->data(), static_cast<qint64>(part->size())) ==
         static_cast<qint64>(part->size());
  }
  if (!ok || !file.flush() || !file.commit()) {
    qint64 bytes = 0;
    for (const auto& part : parts) bytes += static_cast<qint64>(part->size());
    const StorageFailure failure = failureOf(file, info.absolutePath(), bytes);
    // Qt's own text is often "Unknown error": the classified cause is what the log names.
    qDebug().nospace() << "storage: write of " << path_ << " (" << bytes
                       << " bytes) failed: " << storageFailureCause(failure) << " (" << file.error()
                       << ")";
    file.cancelWriting();
    return failure;
  }
  return StorageFailure::kNone;
}

}  // namespace app
