#include "app/data/storage/preferences_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <chrono>
#include <optional>
#include <thread>

#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_limits.h"
#include "app/data/storage/move_aside.h"

namespace app {
namespace {

// Integers are one kind however they were read (with or without a sign); 1 and 1.0 are not.
bool sameStoredForm(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
  if (a.is_number_integer() && b.is_number_integer()) return a == b;
  return a.type() == b.type() && a == b;
}

// Whether the text is written as it stands between the quotes (nothing to escape or replace).
bool writtenAsIs(const std::string& text) {
  for (const char c : text) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return simdjson::validate_utf8(text.data(), text.size());
}

// Whether `serialised` (`"name":"text"`, made from a text written as it stands, so the only
// quotes after the colon are its own) is the written form of the value: the value is a text and
// the same text. Other kinds of value are cheap to write and are always written afresh.
bool holdsText(const std::string& serialised, const nlohmann::ordered_json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  if (serialised.size() < text.size() + 2 || serialised.back() != '"') return false;
  const std::size_t start = serialised.size() - text.size() - 2;
  return serialised[start] == '"' && start > 0 && serialised[start - 1] == ':' &&
         serialised.compare(start + 1, text.size(), text) == 0;
}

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
      // Room for the parser's padding after the text, so that it reads the bytes in place.
      const qint64 size = file.size();
      QByteArray bytes;
      bytes.reserve(size + static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
      bytes.resize(size);
      const qint64 read = file.read(bytes.data(), size);
      if (read >= 0) {
        bytes.resize(read);
        bytes.append(file.readAll());  // a file that grew meanwhile
        if (file.error() == QFileDevice::NoError) return bytes;
      }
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
  serialised_.clear();
  fileBehind_ = false;
  keepUnusableFile_ = false;
  if (path_.isEmpty() || !QFileInfo::exists(path_)) return;
  const std::optional<QByteArray> bytes = readWithRetries(path_);
  if (!bytes) {
    // Its content may be perfectly good: never move it aside or overwrite it.
    keepUnusableFile_ = true;
    return;
  }
  if (bytes->trimmed().isEmpty()) return;
  const bool padded = bytes->capacity() - bytes->size() >=
                      static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
  auto parsed = json::parseFast(std::string_view(bytes->constData(), bytes->size()), padded);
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
  bool changed = false;
  for (const auto& [key, value] : entries) changed |= change(key, value);
  if (!changed && !fileBehind_) return true;
  return write();
}

bool PreferencesStore::remove(std::string_view key) {
  const std::string name = member(key);
  if (doc_.find(name) == doc_.end() && !fileBehind_) return true;
  doc_.erase(name);
  serialised_.erase(name);
  if (observer_) observer_(key);
  return write();
}

bool PreferencesStore::change(std::string_view key, nlohmann::ordered_json value) {
  std::string name = member(key);
  const auto it = doc_.find(name);
  if (it != doc_.end() && sameStoredForm(*it, value)) return false;
  serialised_.erase(name);
  doc_[std::move(name)] = std::move(value);
  if (observer_) observer_(key);
  return true;
}

bool PreferencesStore::put(std::string_view key, nlohmann::ordered_json value) {
  if (!change(key, std::move(value)) && !fileBehind_) return true;
  return write();
}

std::string PreferencesStore::serialise() {
  // The same bytes as dumping the whole object compactly, member by member.
  constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
  const auto& members = doc_.get_ref<const nlohmann::ordered_json::object_t&>();
  std::size_t size = 2;
  // Written afresh at each rewrite: what is not a text written as it stands.
  std::unordered_map<std::string, std::string> fresh;
  for (const auto& [name, value] : members) {
    auto it = serialised_.find(name);
    // The kept text is checked against the value itself, so that it can never be stale
    // whichever way the member was changed.
    if (it != serialised_.end() && !holdsText(it->second, value)) {
      serialised_.erase(it);
      it = serialised_.end();
    }
    if (it == serialised_.end()) {
      std::string text = nlohmann::ordered_json(name).dump(-1, ' ', false, kReplace);
      text += ':';
      text += value.dump(-1, ' ', false, kReplace);
      if (!value.is_string() || !writtenAsIs(value.get_ref<const std::string&>())) {
        size += text.size() + 1;
        fresh.emplace(name, std::move(text));
        continue;
      }
      it = serialised_.emplace(name, std::move(text)).first;
    }
    size += it->second.size() + 1;
  }
  std::string text;
  text.reserve(size);
  text += '{';
  bool first = true;
  for (const auto& [name, value] : members) {
    if (!first) text += ',';
    first = false;
    const auto kept = serialised_.find(name);
    text += kept != serialised_.end() ? kept->second : fresh.find(name)->second;
  }
  text += '}';
  return text;
}

bool PreferencesStore::write() {
  fileBehind_ = true;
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
  const std::string text = serialise();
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
  fileBehind_ = false;
  return true;
}

}  // namespace app
