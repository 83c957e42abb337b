#include "app/data/storage/box/box_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <cctype>

#include "app/data/storage/move_aside.h"

namespace app {

std::string boxFileName(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

BoxStore::BoxStore(QString folder, RandomSource random, BoxWriteLimit writeLimit)
    : folder_(std::move(folder)), random_(std::move(random)), writeLimit_(std::move(writeLimit)) {}

Box& BoxStore::open(const std::string& name, std::optional<std::string> key) {
  const std::string lower = boxFileName(name);
  if (auto* box = find(lower)) return *box;
  // A folder that cannot be created gives boxes in memory only (see Box).
  if (!QDir().mkpath(folder_)) qDebug() << "boxes: cannot create the folder" << folder_;
  std::unique_ptr<Box> box(new Box(lower, folder_, Box::Options{key, random_, writeLimit_}));
  try {
    box->open();
  } catch (const BoxFormatError& e) {
    // Keep the damaged file for inspection, and let start-up go on with an empty box.
    qDebug() << "box" << lower.c_str() << ":" << e.what() << "- moved aside, opening empty";
    if (!box->memoryOnly() && moveAside(box->dataPath())) {
      box->open();
    } else {
      // It cannot be moved aside: it stays as it is, and this session's changes stay in memory.
      box->openInMemory();
    }
  }
  Box& ref = *box;
  open_.emplace(lower, std::move(box));
  return ref;
}

bool BoxStore::writable() const {
  for (const auto& [name, box] : open_) {
    if (box->memoryOnly()) return false;
  }
  return true;
}

Box* BoxStore::find(const std::string& name) const {
  const auto it = open_.find(boxFileName(name));
  return it == open_.end() ? nullptr : it->second.get();
}

bool BoxStore::boxExists(const std::string& name) const {
  return QFile::exists(folder_ + QLatin1Char('/') + QString::fromStdString(boxFileName(name)) +
                       QStringLiteral(".box"));
}

bool BoxStore::hasFiles(const std::string& name) const {
  const QString base = folder_ + QLatin1Char('/') + QString::fromStdString(boxFileName(name));
  return QFile::exists(base + QStringLiteral(".box")) ||
         QFile::exists(base + QStringLiteral(".boxc"));
}

void BoxStore::deleteFromDisk(const std::string& name) {
  const std::string lower = boxFileName(name);
  const QString base = folder_ + QLatin1Char('/') + QString::fromStdString(lower);
  open_.erase(lower);  // closes the files and releases the lock
  QFile::remove(base + QStringLiteral(".lock"));
  QFile::remove(base + QStringLiteral(".box"));
}

}  // namespace app
