#pragma once

#include <QFile>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/data/storage/box/box_frame.h"
#include "app/data/storage/box/box_types.h"
#include "app/data/storage/box/file_lock.h"

namespace app {

// Test seam for failed writes: given the bytes a write asks for, returns how many may reach the
// file before the write fails (all of them: no failure).
using BoxWriteLimit = std::function<qint64(qint64 requested)>;

// One open box: a data file of frames, its lock file, and every live key in memory.
// Reads are memory look-ups; writes go as one buffer per call at the end of the data file and
// are undone (file truncated back, memory unchanged) when they fail. Opened through BoxStore.
// A box whose folder cannot be written (a protected Documents folder) reads what is stored and
// keeps this session's changes in memory, leaving its files as they are.
class Box {
 public:
  struct Options {
    std::optional<std::string> key;  // 32 bytes: an encrypted box
    RandomSource random;             // IVs of an encrypted box
    BoxWriteLimit writeLimit;        // test seam, may be empty
    // Test seam, may be empty: true makes that reopening of the data file fail.
    std::function<bool()> reopenFault;
  };

  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box();

  void setReopenFault(std::function<bool()> fault) { options_.reopenFault = std::move(fault); }

  const std::string& name() const { return name_; }
  QString dataPath() const;

  bool containsKey(const BoxKey& key) const;
  std::optional<BoxValue> get(const BoxKey& key) const;
  // The text under the key, or the default when the key is absent or holds another kind.
  std::string getText(const BoxKey& key, const std::string& defaultValue = "") const;
  std::vector<BoxKey> keys() const;
  std::vector<BoxValue> values() const;
  std::size_t length() const { return entries_.size(); }
  // The folder cannot be written: the box holds what its file held, and changes stay in memory.
  bool memoryOnly() const { return memoryOnly_; }
  int deletedEntries() const { return deleted_; }

  // Each call is one buffer on disk. Throws BoxError (file and keys then unchanged).
  void put(const BoxKey& key, std::string value);
  void putAll(const std::vector<std::pair<BoxKey, std::string>>& entries);
  void remove(const BoxKey& key);
  void removeAll(const std::vector<BoxKey>& keys);
  // Removes every key; returns how many there were.
  int clear();
  void flush();
  // Rewrites the data file with the live frames only.
  void compact();

 private:
  friend class BoxStore;
  struct Entry {
    BoxValue value;
    qint64 offset = 0;
    qint64 length = 0;
  };

  Box(std::string name, QString folder, Options options);
  void open();  // steps of opening after the folder exists; throws BoxError
  // Opens empty, in memory only, leaving whatever is on disk as it is.
  void openInMemory();
  void close();
  void write(const std::vector<std::pair<BoxKey, std::optional<std::string>>>& changes);
  void compactIfNeeded();
  bool reopenData();   // false when the data file could not be opened; tried again later
  void requireOpen();  // throws BoxError when the data file is not open
  QString path(const char* extension) const;
  const BoxCipher* cipher() const { return cipher_ ? &*cipher_ : nullptr; }

  std::string name_;
  QString folder_;
  Options options_;
  std::optional<BoxCipher> cipher_;
  QFile file_;
  FileLock lock_;
  qint64 end_ = 0;
  std::map<BoxKey, Entry, BoxKeyLess> entries_;
  int deleted_ = 0;
  bool reopenPending_ = false;
  bool memoryOnly_ = false;
};

}  // namespace app
