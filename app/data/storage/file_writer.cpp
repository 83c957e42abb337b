#include "app/data/storage/file_writer.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace app {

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
    pending_ = std::move(parts);
  }
  changed_.notify_all();
}

bool FileWriter::waitUntilWritten() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_ && !busy_; });
  return !lastFailed_;
}

bool FileWriter::lastFailed() const {
  std::lock_guard lock(mutex_);
  return lastFailed_;
}

void FileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stopping_; });
    // What was handed over before the stop is still written.
    if (!pending_) return;
    Parts parts = std::move(*pending_);
    pending_.reset();
    busy_ = true;
    lock.unlock();
    const bool written = writeFile(parts);
    parts.clear();  // the parts no later content shares go here, off the caller's thread
    lock.lock();
    busy_ = false;
    lastFailed_ = !written;
    changed_.notify_all();
  }
}

bool FileWriter::writeFile(const Parts& parts) const {
  const QFileInfo info(path_);
  if (!QDir().mkpath(info.absolutePath())) {
    qDebug() << "storage: cannot create" << info.absolutePath();
    return false;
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
    qDebug() << "storage: write of" << path_ << "failed:" << file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

}  // namespace app
