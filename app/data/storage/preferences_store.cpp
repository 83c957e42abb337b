#include "app/data/storage/preferences_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <optional>
#include <thread>

#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_limits.h"
#include "app/data/storage/move_aside.h"
#include "app/data/storage/preferences_file.h"

namespace app {
namespace {

// Integers are one kind however they were read (with or without a sign); 1 and 1.0 are not.
bool sameStoredForm(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
  if (a.is_number_integer() && b.is_number_integer()) return a == b;
  return a.type() == b.type() && a == b;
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

const std::shared_ptr<const std::string>& punctuation(char c) {
  static const auto open = std::make_shared<const std::string>("{");
  static const auto comma = std::make_shared<const std::string>(",");
  static const auto close = std::make_shared<const std::string>("}");
  return c == '{' ? open : c == ',' ? comma : close;
}

}  // namespace

PreferencesStore::PreferencesStore(QString filePath) : path_(std::move(filePath)) {}

PreferencesStore::~PreferencesStore() = default;

void PreferencesStore::open() {
  // The file is read once the writes handed over are in it.
  if (writer_) writer_->waitUntilWritten();
  adopt(load(path_));
}

PreferencesStore::Loaded PreferencesStore::load(const QString& path) {
  Loaded out;
  if (path.isEmpty()) return out;
  const QFileInfo info(path);
  if (info.exists()) {
    if (static_cast<std::uint64_t>(info.size()) > kMaxFileBytes) {
      // Not a file this store wrote: keep it as it is rather than lose what it holds.
      qDebug() << "preferences:" << path << "is larger than the limit; left as it is";
      out.keepUnusableFile = true;
      return out;
    }
    const std::optional<QByteArray> bytes = readWithRetries(path);
    if (!bytes) {
      // Its content may be perfectly good: never move it aside or overwrite it.
      out.keepUnusableFile = true;
      return out;
    }
    const bool padded =
        bytes->capacity() - bytes->size() >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
    preferences_file::Content content =
        preferences_file::read(std::string_view(bytes->constData(), bytes->size()), padded);
    switch (content.kind) {
      case preferences_file::Kind::kEmpty:
        break;
      case preferences_file::Kind::kObject:
        out.document = std::move(content.document);
        // Kept as the file holds them, so that the first write does not make them again.
        out.written = std::move(content.written);
        break;
      case preferences_file::Kind::kTooLarge:
        out.keepUnusableFile = true;  // it grew past the limit while it was read
        return out;
      case preferences_file::Kind::kUnusable:
        if (!moveAside(path)) {
          out.keepUnusableFile = true;
          return out;
        }
        break;
    }
  }
  const QString folder = info.absolutePath();
  out.writable = QDir().mkpath(folder) && QFileInfo(folder).isWritable() &&
                 (!QFileInfo::exists(path) || QFileInfo(path).isWritable());
  return out;
}

void PreferencesStore::adopt(Loaded loaded) {
  if (writer_) writer_->waitUntilWritten();
  doc_ = std::move(loaded.document);
  serialised_ = std::move(loaded.written);
  refused_ = false;
  keepUnusableFile_ = loaded.keepUnusableFile;
  writable_ = loaded.writable;
}

bool PreferencesStore::contains(std::string_view key) const {
  return doc_.find(member(key)) != doc_.end();
}

const nlohmann::ordered_json* PreferencesStore::value(std::string_view key) const {
  const std::string name = member(key);
  const auto it = doc_.find(name);
  if (it == doc_.end() || textOf(name, *it)) return nullptr;
  return &*it;
}

std::optional<std::string_view> PreferencesStore::textOf(
    const std::string& name, const nlohmann::ordered_json& value) const {
  if (value.is_string()) return std::string_view(value.get_ref<const std::string&>());
  if (!value.is_null()) return std::nullopt;
  const auto written = serialised_.find(name);
  if (written == serialised_.end() || !written->second.holdsText) return std::nullopt;
  return preferences_file::textWithin(*written->second.text);
}

std::optional<std::string> PreferencesStore::getString(std::string_view key) const {
  const std::string name = member(key);
  const auto it = doc_.find(name);
  if (it == doc_.end()) return std::nullopt;
  if (const auto text = textOf(name, *it)) return std::string(*text);
  // The import of the older settings file keeps integers and booleans as they were.
  if (it->is_boolean()) return it->get<bool>() ? "true" : "false";
  if (it->is_number()) return it->dump();
  return std::nullopt;
}

std::optional<PreferencesStore::SharedText> PreferencesStore::sharedString(
    std::string_view key) const {
  const std::string name = member(key);
  const auto it = doc_.find(name);
  if (it == doc_.end()) return std::nullopt;
  // A text its written member holds is shared with it; a text with escapes is copied.
  if (const auto written = serialised_.find(name);
      it->is_null() && written != serialised_.end() && written->second.holdsText)
    return SharedText{written->second.text, preferences_file::textWithin(*written->second.text)};
  if (!it->is_string()) return std::nullopt;
  auto copy = std::make_shared<const std::string>(it->get_ref<const std::string&>());
  const std::string_view view(*copy);
  return SharedText{std::move(copy), view};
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
  if (!changed && !behind()) return true;
  return write();
}

bool PreferencesStore::setPrepared(std::string_view key, PreparedText prepared) {
  std::string name = member(key);
  // What the key held is moved aside, never copied, and goes to the writer thread to be freed:
  // it can be nearly the whole file.
  bool held = false;
  bool same = false;
  std::optional<nlohmann::ordered_json> before;
  std::optional<preferences_file::WrittenMember> writtenBefore;
  if (const auto it = doc_.find(name); it != doc_.end()) {
    held = true;
    // The same text again, with the file up to date: nothing to do (compared once, here).
    same = textOf(name, *it) == prepared.text();
    if (same && !behind()) return true;
    if (!same) before = std::move(*it);
  }
  if (const auto it = serialised_.find(name); it != serialised_.end())
    writtenBefore = std::move(it->second);
  const bool holdsText = !prepared.escaped;
  if (!same) {
    nlohmann::ordered_json value;  // null where the member holds the text
    if (prepared.escaped) value = std::move(*prepared.escaped);
    preferences_file::setMember(doc_, name, std::move(value));
    if (observer_) observer_(key);
  }
  serialised_[name] = {std::move(prepared.member), holdsText};
  if (write()) {
    FileWriter::Parts retired;
    if (before && before->is_string())
      retired.push_back(
          std::make_shared<const std::string>(std::move(before->get_ref<std::string&>())));
    if (writtenBefore) retired.push_back(std::move(writtenBefore->text));
    writer_->retire(std::move(retired));
    return true;
  }
  if (refusal_ == StorageFailure::kTooLarge) {
    // Kept out of memory too, so that the next change of any other key is written.
    if (held) {
      if (before) preferences_file::setMember(doc_, name, std::move(*before));
      if (writtenBefore)
        serialised_[name] = std::move(*writtenBefore);
      else
        serialised_.erase(name);
    } else {
      doc_.erase(name);
      serialised_.erase(name);
    }
    refused_ = false;
  }
  return false;
}

StorageFailure PreferencesStore::lastFailure() const {
  if (refused_) return refusal_;
  return writer_ ? writer_->lastFailure() : StorageFailure::kNone;
}

PreferencesStore::PreparedText PreferencesStore::prepare(std::string_view key, std::string text) {
  // The text moves into a JSON value and, where the member does not hold it, back.
  nlohmann::ordered_json value(std::move(text));
  preferences_file::WrittenMember written = preferences_file::memberText(member(key), value);
  PreparedText out;
  out.member = std::move(written.text);
  if (!written.holdsText) out.escaped = std::move(value.get_ref<std::string&>());
  return out;
}

std::string_view PreferencesStore::PreparedText::text() const {
  return escaped ? std::string_view(*escaped) : preferences_file::textWithin(*member);
}

bool PreferencesStore::remove(std::string_view key) {
  const std::string name = member(key);
  const auto it = doc_.find(name);
  if (it == doc_.end() && !behind()) return true;
  // What the key held goes to the writer thread to be freed, as a replaced value does: the
  // dashboard is nearly the whole file, and a sign-out removes it.
  FileWriter::Parts retired;
  if (it != doc_.end()) {
    if (it->is_string())
      retired.push_back(
          std::make_shared<const std::string>(std::move(it->get_ref<std::string&>())));
    doc_.erase(it);
  }
  if (const auto written = serialised_.find(name); written != serialised_.end()) {
    retired.push_back(std::move(written->second.text));
    serialised_.erase(written);
  }
  if (observer_) observer_(key);
  const bool written = write();
  if (writer_) writer_->retire(std::move(retired));
  return written;
}

bool PreferencesStore::change(std::string_view key, nlohmann::ordered_json value) {
  std::string name = member(key);
  if (const auto it = doc_.find(name); it != doc_.end()) {
    const std::optional<std::string_view> text = textOf(name, *it);
    if (text ? value.is_string() && *text == value.get_ref<const std::string&>()
             : sameStoredForm(*it, value))
      return false;
  }
  serialised_.erase(name);
  preferences_file::setMember(doc_, std::move(name), std::move(value));
  if (observer_) observer_(key);
  return true;
}

bool PreferencesStore::put(std::string_view key, nlohmann::ordered_json value) {
  if (!change(key, std::move(value)) && !behind()) return true;
  return write();
}

bool PreferencesStore::behind() const { return refused_ || (writer_ && writer_->lastFailed()); }

bool PreferencesStore::flush() {
  if (writer_) writer_->waitUntilWritten();
  return !behind();
}

bool PreferencesStore::write() {
  if (keepUnusableFile_) {
    // Replacing it would lose the only copy of the earlier settings: this session's changes
    // stay in memory.
    qDebug()
        << "preferences: the file on disk could not be read or moved aside; not overwriting it";
    return refuse(StorageFailure::kNoAccess);
  }
  if (path_.isEmpty()) {
    qDebug() << "preferences: no folder for the preferences file";
    return refuse(StorageFailure::kNoAccess);
  }
  auto& members = doc_.get_ref<nlohmann::ordered_json::object_t&>();
  FileWriter::Parts parts;
  parts.reserve(2 * members.size() + 1);
  parts.push_back(punctuation('{'));
  std::size_t size = 2;
  // Texts that their new written members hold from now on: freed on the writer's thread.
  FileWriter::Parts taken;
  for (auto& [name, value] : members) {
    auto it = serialised_.find(name);
    if (it == serialised_.end()) {
      it = serialised_.emplace(name, preferences_file::memberText(name, value)).first;
      if (it->second.holdsText) {
        taken.push_back(
            std::make_shared<const std::string>(std::move(value.get_ref<std::string&>())));
        value = nullptr;
      }
    }
    if (parts.size() > 1) parts.push_back(punctuation(','));
    parts.push_back(it->second.text);
    size += it->second.text->size() + 1;
  }
  parts.push_back(punctuation('}'));
  // What would not be read back is not written.
  if (size > kMaxFileBytes || members.size() > json_limits::kMaxObjectMembers) {
    qDebug() << "preferences: the file would exceed its limits; not written";
    return refuse(StorageFailure::kTooLarge);
  }
  refused_ = false;
  refusal_ = StorageFailure::kNone;
  if (!writer_) {
    writer_ = std::make_unique<FileWriter>(path_);
    writer_->setListener(failureListener_);
  }
  writer_->write(std::move(parts));
  writer_->retire(std::move(taken));
  return true;
}

bool PreferencesStore::refuse(StorageFailure failure) {
  refused_ = true;
  refusal_ = failure;
  if (failureListener_) failureListener_(failure);
  return false;
}

void PreferencesStore::setFailureListener(std::function<void(StorageFailure)> listener) {
  failureListener_ = std::move(listener);
  if (writer_) writer_->setListener(failureListener_);
}

}  // namespace app
