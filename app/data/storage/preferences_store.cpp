#include "app/data/storage/preferences_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <chrono>
#include <optional>
#include <thread>

#include "app/core/utils/json_limits.h"
#include "app/data/storage/move_aside.h"

namespace app {
namespace {

std::string member(std::string_view key) {
  std::string name(PreferencesStore::kPrefix);
  name.append(key);
  return name;
}

// Reads the whole file; a file that cannot be opened for the moment (another program holds it)
// is tried again a few times.
std::optional<QByteArray> readWithRetries(const QString& path) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      QByteArray bytes = file.readAll();
      if (file.error() == QFileDevice::NoError) return bytes;
    }
    if (attempt == kAttempts) {
      qDebug() << "preferences: cannot read" << path << ":" << file.errorString();
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

PreferencesStore::PreferencesStore(QString filePath) : path_(std::move(filePath)) {}

void PreferencesStore::open() {
  doc_ = nlohmann::ordered_json::object();
  keepUnusableFile_ = false;
  if (path_.isEmpty() || !QFileInfo::exists(path_)) return;
  const std::optional<QByteArray> bytes = readWithRetries(path_);
  if (!bytes) {
    // Its content may be perfectly good: never move it aside or overwrite it.
    keepUnusableFile_ = true;
    return;
  }
  if (bytes->trimmed().isEmpty()) return;
  auto parsed = json::parseBounded(std::string_view(bytes->constData(), bytes->size()));
  if (!parsed || !parsed->is_object()) {
    keepUnusableFile_ = !moveAside(path_);
    return;
  }
  doc_ = std::move(*parsed);
}

bool PreferencesStore::contains(std::string_view key) const { return value(key) != nullptr; }

const nlohmann::ordered_json* PreferencesStore::value(std::string_view key) const {
  const auto it = doc_.find(member(key));
  return it == doc_.end() ? nullptr : &*it;
}

std::optional<std::string> PreferencesStore::getString(std::string_view key) const {
  const auto* v = value(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  // The import of the older settings file keeps integers and booleans as they were.
  if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
  if (v->is_number()) return v->dump();
  return std::nullopt;
}

std::vector<std::string> PreferencesStore::keys() const {
  std::vector<std::string> out;
  for (const auto& [name, v] : doc_.items()) {
    if (std::string_view(name).substr(0, kPrefix.size()) == kPrefix)
      out.push_back(name.substr(kPrefix.size()));
  }
  return out;
}

bool PreferencesStore::setString(std::string_view key, std::string value) {
  return put(key, std::move(value));
}

bool PreferencesStore::setInt(std::string_view key, std::int64_t value) { return put(key, value); }

bool PreferencesStore::setBool(std::string_view key, bool value) { return put(key, value); }

bool PreferencesStore::setStrings(
    const std::vector<std::pair<std::string_view, std::string>>& entries) {
  for (const auto& [key, value] : entries) {
    doc_[member(key)] = value;
    if (observer_) observer_(key);
  }
  return write();
}

bool PreferencesStore::remove(std::string_view key) {
  doc_.erase(member(key));
  if (observer_) observer_(key);
  return write();
}

bool PreferencesStore::put(std::string_view key, nlohmann::ordered_json value) {
  doc_[member(key)] = std::move(value);
  if (observer_) observer_(key);
  return write();
}

bool PreferencesStore::write() {
  if (keepUnusableFile_) {
    // Replacing it would lose the only copy of the earlier settings: this session's changes
    // stay in memory.
    qDebug() << "preferences: the file on disk could not be read or moved aside; not overwriting it";
    return false;
  }
  if (path_.isEmpty()) {
    qDebug() << "preferences: no folder for the preferences file";
    return false;
  }
  const QFileInfo info(path_);
  if (!QDir().mkpath(info.absolutePath())) {
    qDebug() << "preferences: cannot create" << info.absolutePath();
    return false;
  }
  const std::string text =
      doc_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // QSaveFile::commit() ignores a failed flush of its buffer and would rename a cut-short file
  // over the good one: every write and the flush are checked before the commit.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.flush() || !file.commit()) {
    qDebug() << "preferences: write failed:" << file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

}  // namespace app
