#include "app/data/storage/preferences_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace app {
namespace {

std::string member(std::string_view key) {
  std::string name(PreferencesStore::kPrefix);
  name.append(key);
  return name;
}

// Moves an unusable file aside so that its content is not lost and start-up can go on.
bool moveAside(const QString& path) {
  const QString bad = path + QStringLiteral(".bad");
  QFile::remove(bad);
  if (!QFile::rename(path, bad)) {
    qDebug() << "preferences: could not move aside" << path;
    return false;
  }
  qDebug() << "preferences: unreadable file moved to" << bad;
  return true;
}

}  // namespace

PreferencesStore::PreferencesStore(QString filePath) : path_(std::move(filePath)) {}

void PreferencesStore::open() {
  doc_ = nlohmann::ordered_json::object();
  if (path_.isEmpty() || !QFileInfo::exists(path_)) return;
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    keepUnusableFile_ = !moveAside(path_);
    return;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  if (bytes.trimmed().isEmpty()) return;
  auto parsed = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    keepUnusableFile_ = !moveAside(path_);
    return;
  }
  doc_ = std::move(parsed);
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
    qDebug() << "preferences: an unusable file could not be moved aside; not overwriting it";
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
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    qDebug() << "preferences: write failed:" << file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

}  // namespace app
