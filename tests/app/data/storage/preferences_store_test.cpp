#include "app/data/storage/preferences_store.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <iostream>
#include <optional>
#include <random>

#include "app/data/storage/move_aside.h"

namespace app {
namespace {

class PreferencesStoreTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.path() + "/Baltrove/Orvanta/preferences.json"; }
  void writeFile(const QByteArray& text) {
    QDir().mkpath(dir_.path() + "/Baltrove/Orvanta");
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  QByteArray readFile(const QString& p) const {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  PreferencesStore opened() {
    PreferencesStore s(path());
    s.open();
    return s;
  }
  QTemporaryDir dir_;
};

TEST_F(PreferencesStoreTest, KeepsForeignMembersAndWritesCompactly) {
  writeFile(R"({"other.x": 1, "prefs.currentLanguage": "en", "plain": [true]})");
  auto s = opened();
  EXPECT_EQ(s.keys(), std::vector<std::string>{"currentLanguage"});
  EXPECT_FALSE(s.contains("other.x"));
  ASSERT_TRUE(s.setString("currentLanguage", "fa"));
  ASSERT_TRUE(s.setString("tokenKey", "ab"));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(readFile(path()),
            R"({"other.x":1,"prefs.currentLanguage":"fa","plain":[true],"prefs.tokenKey":"ab"})");
  ASSERT_TRUE(s.remove("currentLanguage"));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(readFile(path()), R"({"other.x":1,"plain":[true],"prefs.tokenKey":"ab"})");
  // Only the file itself is left in the folder: the temporary file was renamed over it.
  EXPECT_EQ(QDir(dir_.path() + "/Baltrove/Orvanta").entryList(QDir::Files),
            QStringList{"preferences.json"});
}

TEST_F(PreferencesStoreTest, AnUnchangedValueOrAnAbsentKeyWritesNothing) {
  // Spaced out, so that any rewrite (always compact) would show.
  const QByteArray before = R"({ "prefs.a": "1", "prefs.n": 1, "prefs.b": true })";
  writeFile(before);
  auto s = opened();
  int observed = 0;
  s.setChangeObserver([&observed](std::string_view) { ++observed; });
  EXPECT_TRUE(s.setString("a", "1"));
  EXPECT_TRUE(s.setInt("n", 1));
  EXPECT_TRUE(s.setBool("b", true));
  EXPECT_TRUE(s.remove("absent"));
  EXPECT_EQ(observed, 0);
  EXPECT_TRUE(s.flush());
  EXPECT_EQ(readFile(path()), before);

  // Same value but another kind: the stored form changes, so it is written.
  EXPECT_TRUE(s.setString("n", "1"));
  EXPECT_EQ(observed, 1);
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(readFile(path()), R"({"prefs.a":"1","prefs.n":"1","prefs.b":true})");
  writeFile(R"({"prefs.r":1.0})");
  auto real = opened();
  EXPECT_TRUE(real.setInt("r", 1));  // 1 and 1.0 compare equal but are written differently
  ASSERT_TRUE(real.flush());
  EXPECT_EQ(readFile(path()), R"({"prefs.r":1})");
}

TEST_F(PreferencesStoreTest, AnUnchangedValueIsWrittenWhileTheFileIsBehind) {
  const QString folder = dir_.path() + "/later";
  QFile blocker(folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  PreferencesStore s(folder + "/preferences.json");
  s.open();
  EXPECT_TRUE(s.setString("k", "v"));
  EXPECT_FALSE(s.flush());
  EXPECT_TRUE(s.setString("k", "v"));
  EXPECT_FALSE(s.flush()) << "the value is not on disk yet";
  ASSERT_TRUE(QFile::remove(folder));
  EXPECT_TRUE(s.setString("k", "v"));
  EXPECT_TRUE(s.flush());
  EXPECT_EQ(readFile(folder + "/preferences.json"), R"({"prefs.k":"v"})");
  EXPECT_TRUE(s.setString("gone", "x"));
  ASSERT_TRUE(s.flush());
  ASSERT_TRUE(QFile::remove(folder + "/preferences.json"));
  ASSERT_TRUE(QDir().rmdir(folder));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_TRUE(s.remove("gone"));
  EXPECT_FALSE(s.flush());
  ASSERT_TRUE(QFile::remove(folder));
  EXPECT_TRUE(s.remove("gone"));
  EXPECT_TRUE(s.flush()) << "a removal not yet on disk is written again";
  EXPECT_EQ(readFile(folder + "/preferences.json"), R"({"prefs.k":"v"})");
}

TEST_F(PreferencesStoreTest, ARewriteIsTheSameAsAWholeDump) {
  // Keys and values that need escaping, a replaced invalid byte, numbers in their own forms.
  writeFile("{\"x\\u00e9\":1.0,\"prefs.q\":\"a\\\"b\",\"big\":18446744073709551615,\"r\":1e300}");
  auto s = opened();
  ASSERT_TRUE(s.setString("t\n", std::string("bad\xff\x01")));
  ASSERT_TRUE(s.setString("q", "changed"));
  ASSERT_TRUE(s.setInt("i", -5));
  ASSERT_TRUE(s.remove("t\n"));
  ASSERT_TRUE(s.setString("t\n", std::string("bad\xff\x01")));
  ASSERT_TRUE(s.flush());
  const auto whole = nlohmann::ordered_json::parse(
      R"({"x\u00e9":1.0,"prefs.q":"changed","big":18446744073709551615,"r":1e300,"prefs.i":-5})");
  nlohmann::ordered_json expected = whole;
  expected["prefs.t\n"] = std::string("bad\xff\x01");
  EXPECT_EQ(readFile(path()).toStdString(),
            expected.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

TEST_F(PreferencesStoreTest, AWriteAfterARestartKeepsEveryMemberAsWritten) {
  // Texts long enough to be checked in blocks, with the byte to escape at a block's edges and in
  // the tail after the last whole block; invalid UTF-8 (replaced); other kinds.
  const std::string plain(300'000, 'a');
  const auto with = [&plain](std::size_t at, char c) {
    std::string text = plain.substr(0, 200);
    text[at] = c;
    return text;
  };
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"dashboard", plain},
      {"quoteFirst", with(0, '"')},
      {"quoteAt63", with(63, '"')},
      {"backslashAt64", with(64, '\\')},
      {"newline", with(130, '\n')},
      {"tailQuote", with(199, '"')},
      {"badUtf8", with(70, '\xff')},
      {"utf8", "s\xc3\xa9rie \xe2\x82\xac"},
      {"empty", ""},
  };
  writeFile(R"({"foreign":{"a":[1,2.5,null]},"prefs.old":"kept"})");
  {
    auto s = opened();
    for (const auto& [key, text] : texts) ASSERT_TRUE(s.setString(key, text)) << key;
    ASSERT_TRUE(s.setInt("count", -7));
    ASSERT_TRUE(s.setBool("flag", true));
    ASSERT_TRUE(s.flush());
  }
  const std::string first = readFile(path()).toStdString();
  constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
  nlohmann::ordered_json expected = nlohmann::ordered_json::parse(first);
  ASSERT_EQ(first, expected.dump(-1, ' ', false, kReplace));

  // After a restart: one setting changes, then enough new keys to grow the document many times.
  {
    auto s = opened();
    ASSERT_TRUE(s.setString("old", "changed"));
    expected["prefs.old"] = "changed";
    for (int i = 0; i < 70; ++i) {
      const std::string key = "new" + std::to_string(i);
      ASSERT_TRUE(s.setString(key, std::to_string(i)));
      expected["prefs." + key] = std::to_string(i);
    }
    ASSERT_TRUE(s.flush());
  }
  const std::string second = readFile(path()).toStdString();
  EXPECT_EQ(second, expected.dump(-1, ' ', false, kReplace));
  // Every member written before is in the new file as it was, byte for byte.
  const auto written = nlohmann::ordered_json::parse(first);
  for (const auto& [name, value] : written.items()) {
    if (name == "prefs.old") continue;
    const std::string member =
        nlohmann::ordered_json(name).dump() + ":" + value.dump(-1, ' ', false, kReplace);
    EXPECT_NE(second.find(member), std::string::npos) << name;
  }
  auto s = opened();
  EXPECT_EQ(s.getString("dashboard"), plain);
  EXPECT_EQ(s.getString("quoteAt63"), with(63, '"'));
  EXPECT_EQ(s.getString("new69"), "69");
  EXPECT_EQ(s.value("count")->get<std::int64_t>(), -7);
}

TEST_F(PreferencesStoreTest, ASharedTextIsTheWrittenOneWhereItHoldsTheTextAsItIs) {
  const std::string large(100'000, 'f');
  const std::string escaped = "a \"quoted\" text";
  {
    auto s = opened();
    ASSERT_TRUE(s.setString("large", large));
    ASSERT_TRUE(s.setString("escaped", escaped));
    ASSERT_TRUE(s.setInt("number", 3));
    ASSERT_TRUE(s.flush());
  }
  auto s = opened();  // after a restart too
  const auto first = s.sharedString("large");
  const auto second = s.sharedString("large");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->text, large);
  EXPECT_EQ(first->holder, second->holder) << "the written member is shared, not copied";
  const auto quoted = s.sharedString("escaped");
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->text, escaped);
  EXPECT_FALSE(s.sharedString("number"));
  EXPECT_FALSE(s.sharedString("absent"));
  // A change gives the new text; the one shared before stays as it was for its reader.
  ASSERT_TRUE(s.setString("large", "small"));
  EXPECT_EQ(s.sharedString("large")->text, "small");
  EXPECT_EQ(first->text, large);
}

// A text held by its written member alone reads and writes as the value it is. Any run of sets
// (as they are made here and as prepared off the thread), removals and restarts leaves the store
// reading as a plain document of the same changes does, and the file holding its dump.
TEST_F(PreferencesStoreTest, AnyRunOfChangesReadsAsThePlainDocument) {
  const std::vector<std::string> texts = {
      "",           "0a", std::string(100, 'f'), std::string(40, 'b') + "\"quoted\"", "line\nbreak",
      "caf\xc3\xa9"};
  const std::vector<std::string> keys = {"dashboard", "token", "flag"};
  constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;
  std::mt19937 random(20261218);
  for (int run = 0; run < 40; ++run) {
    ASSERT_TRUE(!QFile::exists(path()) || QFile::remove(path()));
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    std::optional<PreferencesStore> s;
    s.emplace(path());
    s->open();
    for (int step = 0; step < 30; ++step) {
      const std::string& key = keys[random() % keys.size()];
      const std::string& text = texts[random() % texts.size()];
      const std::string name = "prefs." + key;
      switch (random() % 6) {
        case 0:
          ASSERT_TRUE(s->setString(key, text));
          expected[name] = text;
          break;
        case 1:
          ASSERT_TRUE(s->setPrepared(key, PreferencesStore::prepare(key, text)));
          expected[name] = text;
          break;
        case 2: {
          const std::int64_t number = random() % 3;
          ASSERT_TRUE(s->setInt(key, number));
          expected[name] = number;
          break;
        }
        case 3:
          ASSERT_TRUE(s->setBool(key, true));
          expected[name] = true;
          break;
        case 4:
          ASSERT_TRUE(s->remove(key));
          expected.erase(name);
          break;
        case 5:
          ASSERT_TRUE(s->flush());
          s.reset();
          s.emplace(path());
          s->open();
          break;
      }
      const std::string trace = "run " + std::to_string(run) + " step " + std::to_string(step);
      for (const std::string& k : keys) {
        const auto it = expected.find("prefs." + k);
        const bool held = it != expected.end();
        ASSERT_EQ(s->contains(k), held) << trace << " " << k;
        if (!held) {
          EXPECT_FALSE(s->getString(k)) << trace;
          EXPECT_FALSE(s->sharedString(k)) << trace;
        } else if (it->is_string()) {
          EXPECT_EQ(s->getString(k), it->get<std::string>()) << trace << " " << k;
          const auto shared = s->sharedString(k);
          ASSERT_TRUE(shared) << trace << " " << k;
          EXPECT_EQ(shared->text, it->get<std::string>()) << trace << " " << k;
          EXPECT_EQ(s->value(k), nullptr) << trace << " " << k;
        } else {
          EXPECT_FALSE(s->sharedString(k)) << trace << " " << k;
          ASSERT_NE(s->value(k), nullptr) << trace << " " << k;
          EXPECT_EQ(*s->value(k), *it) << trace << " " << k;
        }
      }
      std::vector<std::string> order;
      for (const auto& [name, value] : expected.items()) order.push_back(name.substr(6));
      EXPECT_EQ(s->keys(), order) << trace;
      ASSERT_TRUE(s->flush());
      // Nothing is written before the first change.
      const std::string file = readFile(path()).toStdString();
      EXPECT_EQ(file,
                file.empty() && expected.empty() ? "" : expected.dump(-1, ' ', false, kReplace))
          << trace;
    }
  }
}

// A prepared text that would take the file past its bound is refused; the key keeps the text it
// held, in memory and in the next file written.
TEST_F(PreferencesStoreTest, APreparedTextPastTheFileBoundLeavesTheOneHeldBefore) {
  auto s = opened();
  ASSERT_TRUE(s.setString("dashboard", "old"));
  const std::size_t half = PreferencesStore::kMaxFileBytes / 2 + 1;
  ASSERT_TRUE(s.setPrepared("other", PreferencesStore::prepare("other", std::string(half, 'a'))));
  EXPECT_FALSE(
      s.setPrepared("dashboard", PreferencesStore::prepare("dashboard", std::string(half, 'b'))));
  EXPECT_EQ(s.getString("dashboard"), "old");
  const auto shared = s.sharedString("dashboard");
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->text, "old");
  ASSERT_TRUE(s.remove("other"));
  ASSERT_TRUE(s.flush());
  EXPECT_EQ(readFile(path()), R"({"prefs.dashboard":"old"})");
}

TEST_F(PreferencesStoreTest, CreatesFoldersOnFirstWrite) {
  auto s = opened();
  EXPECT_TRUE(s.keys().empty());
  ASSERT_TRUE(s.setString("a", "1"));
  ASSERT_TRUE(s.flush());
  PreferencesStore again(path());
  again.open();
  EXPECT_EQ(again.getString("a"), "1");
}

TEST_F(PreferencesStoreTest, TextReadOfOtherKindsGivesTheirText) {
  auto s = opened();
  s.setInt("n", 3);
  s.setBool("t", true);
  s.setBool("f", false);
  s.setString("s", "x");
  EXPECT_EQ(s.getString("n"), "3");
  EXPECT_EQ(s.getString("t"), "true");
  EXPECT_EQ(s.getString("f"), "false");
  EXPECT_EQ(s.getString("s"), "x");
  EXPECT_EQ(s.getString("missing"), std::nullopt);
  EXPECT_TRUE(s.value("n")->is_number_integer());
}

TEST_F(PreferencesStoreTest, UnusableFileIsMovedAsideAndTheStoreStartsEmpty) {
  const QByteArray cases[] = {"{not json", "[1, 2]", "\"text\""};
  for (const auto& content : cases) {
    SCOPED_TRACE(content.toStdString());
    QFile::remove(path() + ".bad");
    writeFile(content);
    auto s = opened();
    EXPECT_TRUE(s.keys().empty());
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(readFile(path() + ".bad"), content);
    ASSERT_TRUE(s.setString("k", "v"));
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(readFile(path()), R"({"prefs.k":"v"})");
  }
}

TEST_F(PreferencesStoreTest, UnusableFileThatCannotBeMovedAsideIsNeverOverwritten) {
  // Folders in the way of every backup name make the move fail.
  ASSERT_TRUE(QDir().mkpath(path() + ".bad/held"));
  for (int n = 2; n <= kMostBackups; ++n)
    ASSERT_TRUE(QDir().mkpath(path() + ".bad-" + QString::number(n)));
  writeFile("{not json");
  auto s = opened();
  EXPECT_TRUE(s.keys().empty());
  EXPECT_FALSE(s.setString("k", "v"));
  EXPECT_EQ(s.getString("k"), "v") << "the change is kept in memory";
  EXPECT_EQ(readFile(path()), "{not json");
}

TEST_F(PreferencesStoreTest, EmptyFileIsAnEmptyStore) {
  writeFile("");
  auto s = opened();
  EXPECT_TRUE(s.keys().empty());
  EXPECT_FALSE(QFile::exists(path() + ".bad"));
}

TEST_F(PreferencesStoreTest, FailedWriteKeepsTheMemoryCopy) {
  // The file's folder is a regular file: the write cannot succeed.
  QFile blocker(dir_.path() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  PreferencesStore s(dir_.path() + "/blocked/preferences.json");
  s.open();
  EXPECT_FALSE(s.writable());
  s.setString("k", "v");
  EXPECT_FALSE(s.flush());
  EXPECT_EQ(s.getString("k"), "v");

  PreferencesStore nowhere{QString()};
  nowhere.open();
  EXPECT_FALSE(nowhere.setString("k", "v"));
  EXPECT_EQ(nowhere.getString("k"), "v");
}

TEST_F(PreferencesStoreTest, AWriteThatRunsOutOfSpaceLeavesTheFileAsItWas) {
  // A child process whose files may not grow past 512 bytes stands in for a full disk.
  const QByteArray before = R"({"prefs.a":")" + QByteArray(1000, 'x') + R"("})";
  writeFile(before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    PreferencesStore s(path());
    s.open();
    _exit(s.setString("b", std::string(2000, 'y')) && s.flush() ? 10 : 20);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 20) << "the failed write must be reported";
  EXPECT_EQ(readFile(path()), before);
}

// Each failed write names its cause, so that the user can be told what went wrong. Each case
// runs in a child process: the full disk is a real 64 KiB file system mounted in a mount
// namespace of the child's own, which needs root.
TEST_F(PreferencesStoreTest, EachFailedWriteNamesItsCause) {
  constexpr int kCannotSetUp = 99;
  struct Case {
    const char* name;
    StorageFailure cause;
    std::function<QString(const QString& dir)> setUp;  // the file's path; empty: cannot
    bool needsRoot;
  };
  const Case cases[] = {
      {"a full disk", StorageFailure::kDiskFull,
       [](const QString& dir) {
         const QString mountPoint = dir + "/small";
         if (!QDir().mkpath(mountPoint) || unshare(CLONE_NEWNS) != 0 ||
             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
           return QString();
         return mountPoint + "/preferences.json";
       },
       true},
      {"a folder that cannot be made", StorageFailure::kNoAccess,
       [](const QString& dir) {
         QFile blocker(dir + "/blocked");
         blocker.open(QIODevice::WriteOnly);
         return dir + "/blocked/preferences.json";
       },
       false},
      {"a file size limit", StorageFailure::kWriteFailed,
       [](const QString& dir) {
         std::signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{512, 512};
         setrlimit(RLIMIT_FSIZE, &limit);
         return dir + "/limited/preferences.json";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const QString file = c.setUp(dir_.path());
      if (file.isEmpty()) _exit(kCannotSetUp);
      PreferencesStore s(file);
      s.open();
      s.setString("b", std::string(100 * 1024, 'y'));
      s.flush();
      _exit(static_cast<int>(s.lastFailure()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotSetUp) {
      ASSERT_TRUE(c.needsRoot);
      std::cout << "[  SKIPPED ] " << c.name << ": no mount namespace (needs root)\n";
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.cause));
    EXPECT_STRNE(storageFailureKey(c.cause), "");
  }
}

TEST_F(PreferencesStoreTest, EveryUnusableFileKeepsItsOwnBackup) {
  writeFile("{first");
  opened();
  writeFile("{second");
  opened();
  EXPECT_EQ(readFile(path() + ".bad"), "{first");
  EXPECT_EQ(readFile(path() + ".bad-2"), "{second");
}

TEST_F(PreferencesStoreTest, AFileThatCannotBeReadIsNeitherMovedNorOverwritten) {
  // A folder in the file's place cannot be opened for reading, as a file held by another
  // program cannot: its content is unknown, not unusable.
  ASSERT_TRUE(QDir().mkpath(path() + "/held"));
  auto s = opened();
  EXPECT_FALSE(s.setString("k", "v"));
  EXPECT_TRUE(QFileInfo::exists(path() + "/held"));
  EXPECT_FALSE(QFileInfo::exists(path() + ".bad"));
}

TEST_F(PreferencesStoreTest, AFileLargerThanTheLimitIsNeitherMovedNorOverwritten) {
  writeFile("");
  {
    // Sparse: no disk space is used.
    QFile f(path());
    ASSERT_TRUE(f.resize(static_cast<qint64>(PreferencesStore::kMaxFileBytes) + 1));
  }
  auto s = opened();
  EXPECT_TRUE(s.keys().empty());
  EXPECT_FALSE(s.writable());
  EXPECT_FALSE(s.setString("k", "v"));
  EXPECT_FALSE(s.flush());
  EXPECT_EQ(QFileInfo(path()).size(), static_cast<qint64>(PreferencesStore::kMaxFileBytes) + 1);
  EXPECT_FALSE(QFileInfo::exists(path() + ".bad"));
}

TEST_F(PreferencesStoreTest, WritesLandInOrderAndTheLastCompletesWhenTheStoreGoes) {
  {
    auto s = opened();
    // A large member makes each write take a while, so that writes queue up behind it.
    ASSERT_TRUE(s.setString("large", std::string(4 << 20, 'x')));
    for (int i = 0; i <= 50; ++i) {
      ASSERT_TRUE(s.setInt("n", i));
    }
  }
  auto again = opened();
  EXPECT_EQ(again.getString("n"), "50");
  EXPECT_EQ(again.getString("large")->size(), 4u << 20);
}

TEST_F(PreferencesStoreTest, TellsWhetherTheFileCanBeWritten) {
  auto writable = opened();
  EXPECT_TRUE(writable.writable());

  // A folder that cannot be created: its parent is a regular file.
  QFile blocker(dir_.path() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  PreferencesStore underFile(dir_.path() + "/blocked/Orvanta/preferences.json");
  underFile.open();
  EXPECT_FALSE(underFile.writable());

  PreferencesStore nowhere{QString()};
  nowhere.open();
  EXPECT_FALSE(nowhere.writable());

  if (geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder is writable anyway";
  const QString folder = dir_.path() + "/readonly";
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  PreferencesStore readOnly(folder + "/preferences.json");
  readOnly.open();
  EXPECT_FALSE(readOnly.writable());
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace app
