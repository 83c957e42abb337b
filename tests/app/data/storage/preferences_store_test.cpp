#include "app/data/storage/preferences_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
  EXPECT_EQ(readFile(path()),
            R"({"other.x":1,"prefs.currentLanguage":"fa","plain":[true],"prefs.tokenKey":"ab"})");
  ASSERT_TRUE(s.remove("currentLanguage"));
  EXPECT_EQ(readFile(path()), R"({"other.x":1,"plain":[true],"prefs.tokenKey":"ab"})");
  // Only the file itself is left in the folder: the temporary file was renamed over it.
  EXPECT_EQ(QDir(dir_.path() + "/Baltrove/Orvanta").entryList(QDir::Files),
            QStringList{"preferences.json"});
}

TEST_F(PreferencesStoreTest, CreatesFoldersOnFirstWrite) {
  auto s = opened();
  EXPECT_TRUE(s.keys().empty());
  ASSERT_TRUE(s.setString("a", "1"));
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
    EXPECT_EQ(readFile(path()), R"({"prefs.k":"v"})");
  }
}

TEST_F(PreferencesStoreTest, UnusableFileThatCannotBeMovedAsideIsNeverOverwritten) {
  // A folder in the way of the ".bad" name makes the move fail.
  ASSERT_TRUE(QDir().mkpath(path() + ".bad/held"));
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
  EXPECT_FALSE(s.setString("k", "v"));
  EXPECT_EQ(s.getString("k"), "v");

  PreferencesStore nowhere{QString()};
  nowhere.open();
  EXPECT_FALSE(nowhere.setString("k", "v"));
  EXPECT_EQ(nowhere.getString("k"), "v");
}

}  // namespace
}  // namespace app
