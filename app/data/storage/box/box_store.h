#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/data/storage/box/box.h"

namespace app {

// The named boxes of one folder. Names are lower-cased to form the file names
// (<name>.box, <name>.boxc during compaction, <name>.lock while open).
class BoxStore {
 public:
  explicit BoxStore(QString folder, RandomSource random = {}, BoxWriteLimit writeLimit = {});

  const QString& folder() const { return folder_; }

  // Opens the box (or returns it when already open). A data file whose frames cannot be
  // understood is moved aside to "<name>.box.bad" and the box opens empty (in memory only, when
  // the file cannot be moved). A folder that cannot be written gives a box in memory only (see
  // Box). Throws BoxLockedError when another process holds the box.
  Box& open(const std::string& name, std::optional<std::string> key = std::nullopt);
  Box* find(const std::string& name) const;
  // Whether every open box writes its changes to disk (none keeps them in memory only).
  bool writable() const;
  bool boxExists(const std::string& name) const;
  // Whether the box has anything on disk: its data file, or a compaction file that opening
  // would restore.
  bool hasFiles(const std::string& name) const;
  // Closes the box and deletes its lock file and data file.
  void deleteFromDisk(const std::string& name);

 private:
  QString folder_;
  RandomSource random_;
  BoxWriteLimit writeLimit_;
  std::map<std::string, std::unique_ptr<Box>> open_;
};

// The lower-cased form of a box name (ASCII letters only; other bytes are kept).
std::string boxFileName(const std::string& name);

}  // namespace app
