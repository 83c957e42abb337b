/*
 * Replays a file of frames into a sorted map, answers reads from that map, and adds each change as
 * new frames at the end of the file. Replay runs from the start, so the last frame for a key wins.
 * Changes go through requireOpen, then to disk, then to the map, so a failed write leaves both as
 * they were. The offsets in the map must keep matching the file, because compaction copies frames
 * by them. In memory-only mode changes reach the map alone.
 */
#include "app/data/storage/box/box.h"

#include <QDebug>
#include <algorithm>
#include <filesystem>

#include "app/core/utils/crypto.h"
#include "app/data/storage/box/file_sync.h"

namespace app {
namespace {

// Upper bound for one read while compacting: a frame of 150000 bytes is copied as 64000, 64000 and
// 22000.
constexpr qint64 kCopyBufferSize = 64000;

// Goes through UTF-16 so that names outside ASCII survive on every platform.
std::filesystem::path fsPath(const QString& p) { return std::filesystem::path(p.toStdU16String()); }

}  // namespace

Box::Box(std::string name, QString folder, Options options)
    : name_(std::move(name)), folder_(std::move(folder)), options_(std::move(options)) {
  // Throws BoxError when the key is not 32 bytes, so a box with a bad key is never constructed.
  if (options_.key) cipher_.emplace(*options_.key);
  if (!options_.random) options_.random = [](std::size_t n) { return crypto::randomBytes(n); };
}

Box::~Box() { close(); }

QString Box::path(const char* extension) const {
  return folder_ + QLatin1Char('/') + QString::fromStdString(name_) + QLatin1String(extension);
}

QString Box::dataPath() const { return path(".box"); }

// Can run again on the same object after a failure: the map, the counters and the mode are all set
// afresh here.
void Box::open() {
  const QString data = path(".box");
  const QString compacting = path(".boxc");
  QString source = data;
  if (QFile::exists(data)) {
    // The rename is the last step of a compaction, so while the data file exists a .boxc beside it
    // is a leftover that may be incomplete.
    QFile::remove(compacting);
  } else if (QFile::exists(compacting)) {
    qDebug() << "box" << name_.c_str() << ": restoring from the compaction file";
    std::error_code ec;
    std::filesystem::rename(fsPath(compacting), fsPath(data), ec);
    if (ec) source = compacting;  // the folder cannot be written: read it where it is
  }
  memoryOnly_ = false;
  file_.setFileName(source);
  // Read-write, never append: writes go at explicit offsets so that a failed one can be undone.
  if (source == data && file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
    // Taken before the first read, so that no other holder of the lock changes the file between
    // reading and writing. Memory-only boxes take no lock.
    if (!lock_.acquire(fsPath(path(".lock")))) {
      file_.close();
      throw BoxLockedError("box " + name_ + " is locked by another process");
    }
  } else {
    qDebug() << "box" << name_.c_str() << ": the folder cannot be written; changes stay in memory";
    memoryOnly_ = true;
    if (QFile::exists(source) && !file_.open(QIODevice::ReadOnly))
      qDebug() << "box" << name_.c_str() << ": cannot read" << source;
  }

  const QByteArray bytes = file_.isOpen() ? file_.readAll() : QByteArray();
  // The map holds full copies of the values, so the file is not needed again in this mode.
  if (memoryOnly_) file_.close();
  entries_.clear();
  deleted_ = 0;
  qsizetype offset = 0;
  while (offset < bytes.size()) {
    std::optional<box_frame::Frame> frame;
    try {
      frame = box_frame::decode(bytes, offset, cipher());
    } catch (...) {
      // Frees the file and the lock before the error leaves, so that BoxStore can move the data
      // file aside and call open again.
      close();
      throw;
    }
    if (!frame) break;
    const auto it = entries_.find(frame->key);
    // A second frame for a key makes the earlier one dead weight, whether it replaces or deletes.
    // This count drives compactIfNeeded.
    if (it != entries_.end()) ++deleted_;
    // A stored null is still a value here and keeps its key; only a frame with no value at all
    // deletes.
    if (frame->value) {
      entries_[frame->key] = Entry{std::move(*frame->value), offset, frame->length};
    } else if (it != entries_.end()) {
      entries_.erase(it);
    }
    offset += frame->length;
  }
  // Frames after a bad one cannot be located, since each start depends on the length before it.
  // With good frames of 40 and 30 bytes and 12 stray bytes, the offset stops at 70 and the file is
  // cut to 70.
  if (offset < bytes.size() && !memoryOnly_) {
    qDebug() << "box" << name_.c_str() << ": recovering, file cut at" << offset;
    if (!file_.resize(offset)) qDebug() << "box" << name_.c_str() << ": cut failed";
  }
  end_ = offset;
}

void Box::openInMemory() {
  close();
  entries_.clear();
  deleted_ = 0;
  end_ = 0;
  memoryOnly_ = true;
}

// The map is kept, so reads still answer after closing. Clearing reopenPending_ matters: otherwise
// requireOpen would reopen the data file without the lock. The lock goes last, once the file is
// closed.
void Box::close() {
  if (file_.isOpen()) file_.close();
  reopenPending_ = false;
  lock_.release();
}

bool Box::containsKey(const BoxKey& key) const { return entries_.count(key) != 0; }

std::optional<BoxValue> Box::get(const BoxKey& key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second.value;
}

std::string Box::getText(const BoxKey& key, const std::string& defaultValue) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return defaultValue;
  if (const auto* s = std::get_if<std::string>(&it->second.value)) return *s;
  return defaultValue;
}

std::vector<BoxKey> Box::keys() const {
  std::vector<BoxKey> out;
  out.reserve(entries_.size());
  for (const auto& [k, e] : entries_) out.push_back(k);
  return out;
}

std::vector<BoxValue> Box::values() const {
  std::vector<BoxValue> out;
  out.reserve(entries_.size());
  for (const auto& [k, e] : entries_) out.push_back(e.value);
  return out;
}

void Box::put(const BoxKey& key, std::string value) { putAll({{key, std::move(value)}}); }

void Box::putAll(const std::vector<std::pair<BoxKey, std::string>>& entries) {
  std::vector<std::pair<BoxKey, std::optional<std::string>>> changes;
  changes.reserve(entries.size());
  // An engaged optional means store and an empty one means delete, so putting an empty text stores
  // that text and does not remove the key.
  for (const auto& [k, v] : entries) changes.emplace_back(k, v);
  write(changes);
}

void Box::remove(const BoxKey& key) { removeAll({key}); }

void Box::removeAll(const std::vector<BoxKey>& keys) {
  std::vector<std::pair<BoxKey, std::optional<std::string>>> changes;
  changes.reserve(keys.size());
  for (const auto& k : keys) changes.emplace_back(k, std::nullopt);
  write(changes);
}

// Shared path of all puts and removes. One call becomes one buffer, and the map changes only after
// the whole buffer has been written and flushed.
void Box::write(const std::vector<std::pair<BoxKey, std::optional<std::string>>>& changes) {
  requireOpen();
  if (changes.empty()) return;
  // Encode everything first: a key that cannot be written stops the call before any change.
  QByteArray buffer;
  std::vector<qint64> lengths;
  for (const auto& [key, value] : changes) {
    const QByteArray frame = box_frame::encode(key, value, cipher(), options_.random);
    lengths.push_back(frame.size());
    buffer += frame;
  }

  if (memoryOnly_) {
    for (const auto& [key, value] : changes) {
      if (value) {
        // No frame exists for this entry, so its offset and length stay 0; compact returns early
        // in this mode and never uses them.
        entries_[key] = Entry{*value, 0, 0};
      } else {
        entries_.erase(key);
      }
    }
    return;
  }

  const qint64 oldEnd = end_;
  qint64 allowed = buffer.size();
  // A limit below the buffer size leaves a real partial write in the file and then counts as a
  // failure, which exercises the undo below.
  if (options_.writeLimit) allowed = std::clamp<qint64>(options_.writeLimit(allowed), 0, allowed);
  bool ok = file_.seek(oldEnd);
  if (ok) ok = file_.write(buffer.constData(), allowed) == allowed && allowed == buffer.size();
  if (ok) ok = file_.flush();
  if (!ok) {
    // Read before the undo, because the next file operations can replace the error text.
    const QString reason = file_.errorString();
    if (!file_.resize(oldEnd)) qDebug() << "box" << name_.c_str() << ": undo failed";
    file_.seek(oldEnd);
    throw BoxError("box " + name_ + ": write failed: " + reason.toStdString());
  }

  // Works through the changes in file order, so a key given twice ends at its last frame. From end
  // 100, two 30-byte frames for one key leave the entry at offset 130, end_ at 160 and deleted_
  // one higher.
  qint64 offset = oldEnd;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto& [key, value] = changes[i];
    const auto it = entries_.find(key);
    if (it != entries_.end()) ++deleted_;
    if (value) {
      entries_[key] = Entry{*value, offset, lengths[i]};
    } else if (it != entries_.end()) {
      entries_.erase(it);
    }
    offset += lengths[i];
  }
  end_ = offset;
  compactIfNeeded();
}

void Box::compactIfNeeded() {
  // Both limits must be passed. With 100 live keys the 61st dead entry is enough, as 15% is only
  // 15; with 1000 live keys it takes 151.
  if (deleted_ <= 60 || deleted_ <= 0.15 * static_cast<double>(entries_.size())) return;
  // The write itself has succeeded; a failed compaction leaves the data file as it was and is
  // tried again after the next write.
  try {
    compact();
  } catch (const BoxError& e) {
    qDebug() << "box" << name_.c_str() << ": compaction failed:" << e.what();
  }
}

void Box::compact() {
  requireOpen();
  if (memoryOnly_) return;
  std::vector<Entry*> live;
  for (auto& [k, e] : entries_) live.push_back(&e);
  // The map is in key order; sorting by offset keeps the frames in file order and the reads moving
  // forward. Live frames at 0 (40 bytes) and 70 (20 bytes) move to 0 and 40, and the new end is
  // 60.
  std::sort(live.begin(), live.end(), [](Entry* a, Entry* b) { return a->offset < b->offset; });

  const QString compactPath = path(".boxc");
  QFile out(compactPath);
  // Until the rename, a failure leaves the data file and the offsets as they were.
  auto fail = [&](const char* what) {
    out.close();
    QFile::remove(compactPath);
    throw BoxError("box " + name_ + ": " + what);
  };
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    fail("cannot create the compaction file");
  std::vector<qint64> newOffsets;
  newOffsets.reserve(live.size());
  qint64 written = 0;
  for (Entry* e : live) {
    if (!file_.seek(e->offset)) fail("a frame could not be read completely");
    // Copies the raw frame without decoding it. That works because neither its checksum nor its
    // encryption depends on its position. A read may return less than asked, hence the loop.
    for (qint64 left = e->length; left > 0;) {
      const QByteArray chunk = file_.read(std::min(left, kCopyBufferSize));
      if (chunk.isEmpty()) fail("a frame could not be read completely");
      if (out.write(chunk) != chunk.size()) fail("compaction write failed");
      left -= chunk.size();
    }
    newOffsets.push_back(written);
    written += e->length;
  }
  if (!out.flush()) fail("compaction write failed");
  out.close();
  // On disk before it replaces the data file, so that a crash cannot leave a short file.
  if (!syncFileToDisk(fsPath(compactPath))) fail("compaction file could not be synced");
  // Closed before the rename, since an open handle would stay on the replaced file on POSIX
  // systems and can block the rename on Windows.
  file_.close();
  std::error_code ec;
  std::filesystem::rename(fsPath(compactPath), fsPath(path(".box")), ec);
  if (ec) {
    QFile::remove(compactPath);
  } else {
    // Offsets change only once the rename has succeeded; after a failed one the old offsets still
    // describe the old file.
    for (std::size_t i = 0; i < live.size(); ++i) live[i]->offset = newOffsets[i];
    end_ = written;
    deleted_ = 0;
  }
  // The data file is the old one or the new one, and the offsets match it: a failed reopen is
  // tried again by the next operation rather than leaving the box closed for good.
  if (!reopenData()) throw BoxError("box " + name_ + ": cannot reopen after compaction");
  if (ec) throw BoxError("box " + name_ + ": compaction rename failed");
}

bool Box::reopenData() {
  const bool fault = options_.reopenFault && options_.reopenFault();
  reopenPending_ = fault || !file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
  return !reopenPending_;
}

// Lets a write, clear or compact through in memory-only mode, with the file open, or after a
// pending reopen succeeds now; otherwise it throws.
void Box::requireOpen() {
  if (memoryOnly_) return;
  if (reopenPending_ && reopenData()) return;
  if (!file_.isOpen()) throw BoxError("box " + name_ + " is closed");
}

int Box::clear() {
  requireOpen();
  // The file is emptied first, so a failure here leaves the keys and counters untouched.
  if (!memoryOnly_ && !file_.resize(0)) throw BoxError("box " + name_ + ": cannot clear");
  const int removed = static_cast<int>(entries_.size());
  entries_.clear();
  end_ = 0;
  deleted_ = 0;
  return removed;
}

void Box::flush() {
  if (file_.isOpen()) file_.flush();
}

}  // namespace app
