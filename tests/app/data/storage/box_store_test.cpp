/*
 * Runs a box store against real files in a temporary folder and checks both what the box answers
 * and which bytes it leaves on disk. Most tests write through box(), call closeAll() to end the
 * session, then call box() again, which opens the file afresh and rebuilds the keys from its
 * frames. Others put prepared or damaged bytes in place before the first open. File sizes are
 * counted in whole frames, so a changed frame layout shows up in the expected numbers.
 */
#include "app/data/storage/box/box_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "tests/app/data/storage/box_frames.h"

namespace app {
namespace {

// Each frame of key "kN" (2 bytes) and value "vN" (2 bytes) is 19 bytes long.
constexpr qint64 kFrame = 19;

class BoxStoreTest : public ::testing::Test {
 public:
  QString folder() const { return dir_.path() + "/Documents"; }
  QString file(const char* ext) const { return folder() + "/things" + ext; }

  BoxStore& store() {
    // The store is built on first use and takes limit_ at that moment, so a test that limits
    // writes has to set it before its first box() or store() call.
    if (!store_) store_ = std::make_unique<BoxStore>(folder(), RandomSource{}, limit_);
    return *store_;
  }
  // Opens by name on each call: while the store lives this reaches the box already open, and after
  // closeAll() it reads the file again.
  Box& box() { return store().open("Things"); }
  // Closes every box, as the end of the process would.
  void closeAll() { store_.reset(); }

  QByteArray bytes(const char* ext = ".box") const {
    QFile f(file(ext));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void writeBytes(const char* ext, const QByteArray& data) const {
    QFile f(file(ext));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
  }
  std::vector<std::string> textKeys() {
    std::vector<std::string> out;
    for (const auto& k : box().keys()) out.push_back(std::get<std::string>(k));
    return out;
  }

  // Declared before store_ so that it is destroyed after it: the box files are closed before the
  // folder is removed.
  QTemporaryDir dir_;
  BoxWriteLimit limit_;
  std::unique_ptr<BoxStore> store_;
};

TEST_F(BoxStoreTest, WritesReadBackAfterReopening) {
  box().put(std::string("k1"), "v1");
  box().putAll({{std::string("k2"), "v2"}, {std::string("k1"), "v9"}});
  box().remove(std::string("k2"));
  EXPECT_EQ(box().getText(std::string("k1")), "v9");
  // One for the k1 value that was replaced and one for the removed k2; the deletion frame itself
  // is not counted.
  EXPECT_EQ(box().deletedEntries(), 2);
  closeAll();

  // Three writes of 19 bytes and one deletion of 12 make 69. The missing 7 bytes are the type, the
  // four-byte count and the two characters of a value.
  EXPECT_EQ(bytes().size(), 4 * kFrame - 7);  // the deletion frame has no typed value
  EXPECT_EQ(textKeys(), std::vector<std::string>{"k1"});
  EXPECT_EQ(box().getText(std::string("k1")), "v9");
  EXPECT_EQ(box().getText(std::string("k2"), "none"), "none");
  EXPECT_EQ(box().deletedEntries(), 2);  // counted again while reading
}

TEST_F(BoxStoreTest, KeysAreOrderedIntegersFirstThenTextsByUtf16) {
  // U+FF5E sorts after U+1F600 in UTF-8 but before it in UTF-16 (surrogates D83D..).
  const std::string fullwidthTilde = "\xEF\xBD\x9E";
  const std::string grinning = "\xF0\x9F\x98\x80";
  box().putAll({{5u, "five"},
                {std::string("b"), "b"},
                {fullwidthTilde, "tilde"},
                {1u, "one"},
                {grinning, "grin"},
                {std::string("a"), "a"}});
  // Reopening makes the order come from keys read in file order, which is the mixed order of the
  // call above.
  closeAll();
  std::vector<std::string> values;
  for (const auto& v : box().values()) values.push_back(std::get<std::string>(v));
  EXPECT_EQ(values, (std::vector<std::string>{"one", "five", "a", "b", "grin", "tilde"}));
}

struct RecoveryCase {
  const char* name;
  // Runs while the box is closed and changes the raw files only.
  std::function<void(BoxStoreTest&)> damage;
  std::vector<std::string> keys;
  // File length once the box has been opened again, which shows that everything after the last
  // good frame was cut off.
  qint64 size;
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

// Only the parameter interface is added here, since TestWithParam would bring in a second Test
// base beside the fixture's own.
class BoxRecovery : public BoxStoreTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(BoxRecovery, OpensWithTheGoodFrames) {
  box().put(std::string("k1"), "v1");
  box().put(std::string("k2"), "v2");
  box().put(std::string("k3"), "v3");
  closeAll();
  GetParam().damage(*this);

  // This call reopens the box and so performs the recovery; the file checks below depend on it
  // coming first.
  EXPECT_EQ(textKeys(), GetParam().keys);
  EXPECT_EQ(bytes().size(), GetParam().size);
  EXPECT_FALSE(QFile::exists(file(".boxc")));
  // The box keeps working at its new end.
  box().put(std::string("k4"), "v4");
  closeAll();
  auto expected = GetParam().keys;
  expected.push_back("k4");
  EXPECT_EQ(textKeys(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxRecovery,
    ::testing::Values(
        RecoveryCase{"CutShortLastFrame",
                     [](BoxStoreTest& t) { t.writeBytes(".box", t.bytes().left(3 * kFrame - 5)); },
                     {"k1", "k2"},
                     2 * kFrame},
        RecoveryCase{"FlippedCrcBitInTheMiddle",
                     [](BoxStoreTest& t) {
                       QByteArray b = t.bytes();
                       // Byte 37 is the last one of the second frame, in its checksum. Reading
                       // stops there, so k3 is lost as well although its own frame is intact.
                       b[2 * kFrame - 1] = static_cast<char>(b[2 * kFrame - 1] ^ 0x80);
                       t.writeBytes(".box", b);
                     },
                     {"k1"},
                     kFrame},
        RecoveryCase{
            "CompactionFileAlone",
            [](BoxStoreTest& t) { ASSERT_TRUE(QFile::rename(t.file(".box"), t.file(".boxc"))); },
            {"k1", "k2", "k3"},
            3 * kFrame},
        RecoveryCase{"CompactionFileBesideTheDataFile",
                     [](BoxStoreTest& t) { t.writeBytes(".boxc", QByteArray("stale")); },
                     {"k1", "k2", "k3"},
                     3 * kFrame}),
    [](const auto& info) { return std::string(info.param.name); });

// `live` live keys and `extra` more, then one call deletes the extra ones.
struct CompactionCase {
  int live;
  int extra;
  // The share is taken of the live keys: 61 of 400 is 15.25 % and compacts, while 61 of all 461
  // would be only 13.2 %. With 100 live keys, 60 deletions are a large share but not more than 60,
  // so nothing happens.
  bool compacts;
};
class BoxCompaction : public BoxStoreTest, public ::testing::WithParamInterface<CompactionCase> {};

TEST_P(BoxCompaction, RunsWhenMoreThan60AndMoreThan15PercentAreDeleted) {
  const int live = GetParam().live;
  const int extra = GetParam().extra;
  const bool compacts = GetParam().compacts;
  std::vector<std::pair<BoxKey, std::string>> entries;
  std::vector<BoxKey> doomed;
  for (int i = 0; i < live + extra; ++i) {
    char key[16];
    // Three digits with leading zeros make text order equal number order; the largest case ends at
    // k560.
    std::snprintf(key, sizeof key, "k%03d", i);
    entries.emplace_back(std::string(key), "value " + std::to_string(i));
    // Takes odd positions until there are enough, so the deleted frames lie between live ones and
    // compaction has to pick frames out, not just cut a tail. This needs at least as many live
    // keys as extra ones.
    if (i % 2 == 1 && static_cast<int>(doomed.size()) < extra)
      doomed.emplace_back(std::in_place_type<std::string>, key);
  }
  box().putAll(entries);
  const auto sizeBefore = bytes().size();
  box().removeAll(doomed);
  const auto keys = box().keys();
  const auto values = box().values();
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(live));

  EXPECT_EQ(box().deletedEntries(), compacts ? 0 : extra);
  // Without compaction the file grows, because deletions are appended as frames and the old ones
  // stay.
  if (compacts)
    EXPECT_LT(bytes().size(), sizeBefore);
  else
    EXPECT_GT(bytes().size(), sizeBefore);
  closeAll();
  // The reopened box must give the same keys and values whether it reads the compacted file or the
  // long one.
  EXPECT_EQ(box().keys(), keys);
  EXPECT_EQ(box().values(), values);
  EXPECT_EQ(box().deletedEntries(), compacts ? 0 : extra);
}

// 61 of 500 is more than 60 but under 15 %.
INSTANTIATE_TEST_SUITE_P(AtTheThresholds, BoxCompaction,
                         ::testing::Values(CompactionCase{100, 60, false},
                                           CompactionCase{100, 61, true},
                                           CompactionCase{500, 61, false},
                                           CompactionCase{400, 61, true}));

TEST_F(BoxStoreTest, FailedWriteLeavesFileAndKeysAsTheyWere) {
  bool fail = false;
  // While fail is set, only half of the requested bytes are let through, which imitates a disk
  // filling up in the middle of a write. The flag is captured by reference, so the test can switch
  // it with the box open.
  limit_ = [&fail](qint64 requested) { return fail ? requested / 2 : requested; };
  box().put(std::string("k1"), "v1");
  const QByteArray before = bytes();

  fail = true;
  // The batch mixes a new key with an overwrite of k1, so a partly applied batch would show in the
  // keys or in the value.
  EXPECT_THROW(box().putAll({{std::string("k2"), "v2"}, {std::string("k1"), "xx"}}), BoxError);
  EXPECT_THROW(box().remove(std::string("k1")), BoxError);
  // The half that did get written must be gone again, or the next frame would follow a broken one
  // and be lost on reopening.
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(textKeys(), std::vector<std::string>{"k1"});
  EXPECT_EQ(box().getText(std::string("k1")), "v1");
  EXPECT_EQ(box().deletedEntries(), 0);

  // Later writes land after the last good frame, and reopening keeps them all.
  fail = false;
  box().put(std::string("k3"), "v3");
  closeAll();
  EXPECT_EQ(textKeys(), (std::vector<std::string>{"k1", "k3"}));
}

TEST_F(BoxStoreTest, OverlongTextKeyIsRefusedWithoutWriting) {
  box().put(std::string("k1"), "v1");
  const QByteArray before = bytes();
  // The valid k2 comes first in the batch, so this also shows that the keys are checked before any
  // frame is written.
  EXPECT_THROW(box().putAll({{std::string("k2"), "v2"}, {std::string(256, 'x'), "v"}}), BoxError);
  EXPECT_EQ(bytes(), before);
  EXPECT_FALSE(box().containsKey(std::string("k2")));
}

TEST_F(BoxStoreTest, NotUnderstoodFileIsMovedAsideAndTheBoxOpensEmpty) {
  // The store has not opened anything yet, so the folder does not exist and has to be made by
  // hand.
  ASSERT_TRUE(QDir().mkpath(folder()));
  // A frame with a valid checksum and the value type 9.
  const QByteArray damaged = QByteArray::fromHex("0e00000001036162630958fe7a8e");
  writeBytes(".box", damaged);
  // The first open happens here. The checksum holds but the value has no bytes after its type, so
  // the file is set aside whole instead of being cut back to its last good frame.
  EXPECT_EQ(box().length(), 0u);
  QFile bad(file(".box.bad"));
  ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
  EXPECT_EQ(bad.readAll(), damaged);
  box().put(std::string("k1"), "v1");
  closeAll();
  EXPECT_EQ(textKeys(), std::vector<std::string>{"k1"});
}

TEST_F(BoxStoreTest, EncryptedBoxReadsBackWithItsKey) {
  const std::string key = "0123456789abcdef0123456789ABCDEF";
  store().open("Secret", key).put(std::string("tokenKey"), "t0k3n");
  closeAll();
  // Box names are lowercased for the file name, so "Secret" is stored as secret.box.
  QFile raw(folder() + "/secret.box");
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_FALSE(raw.readAll().contains("t0k3n"));
  EXPECT_EQ(store().open("Secret", key).getText(std::string("tokenKey")), "t0k3n");
}

TEST_F(BoxStoreTest, ClearAndDeleteFromDisk) {
  box().putAll({{std::string("k1"), "v1"}, {std::string("k2"), "v2"}});
  EXPECT_EQ(box().clear(), 2);
  // Clearing empties the file itself; no deletion frames are appended.
  EXPECT_EQ(bytes().size(), 0);
  EXPECT_EQ(box().length(), 0u);
  box().put(std::string("k3"), "v3");
  EXPECT_TRUE(QFile::exists(file(".lock")));

  // The box is still open here, and the name differs in case from the one it was opened with.
  store().deleteFromDisk("THINGS");
  EXPECT_EQ(store().find("things"), nullptr);
  EXPECT_FALSE(QFile::exists(file(".box")));
  EXPECT_FALSE(QFile::exists(file(".lock")));
  EXPECT_FALSE(store().boxExists("things"));
}

TEST_F(BoxStoreTest, SecondOpenerIsRefusedWhileTheBoxIsOpen) {
  box();
  // The lock also holds between two stores of one process. Constructing the second store takes no
  // lock; opening the box does.
  BoxStore other(folder());
  EXPECT_THROW(other.open("things"), BoxLockedError);
  closeAll();
  EXPECT_NO_THROW(other.open("things"));
}

TEST_F(BoxStoreTest, OtherValueTypesDoNotMoveTheBoxAside) {
  // A map {"a": 2} under the key "m", as another writer of the format leaves it.
  const QByteArray frame =
      frameAround(QByteArray::fromHex("01016d0b01000000040100000061010000000000000040"));
  ASSERT_TRUE(QDir().mkpath(folder()));
  writeBytes(".box", frame);
  box().put(std::string("t"), "text");
  // The map is kept as an opaque value, and the write beside it must neither drop it nor count as
  // damage.
  EXPECT_TRUE(std::holds_alternative<BoxOtherValue>(*box().get(std::string("m"))));
  EXPECT_EQ(box().getText(std::string("t")), "text");
  EXPECT_FALSE(QFile::exists(file(".box.bad")));
}

TEST_F(BoxStoreTest, AFailedReopenAfterCompactionIsTriedAgain) {
  std::vector<std::pair<BoxKey, std::string>> entries;
  std::vector<BoxKey> doomed;
  for (int i = 0; i < 161; ++i) {
    const std::string key = "k" + std::to_string(i);
    entries.emplace_back(key, "v" + std::to_string(i));
    // Keys 100 to 160 are 61 deletions against 100 live keys, just enough to compact.
    if (i >= 100) doomed.emplace_back(key);
  }
  box().putAll(entries);
  int faults = 1;
  // Reports a fault on the first call only, as the counter goes from 1 to 0 and then below.
  box().setReopenFault([&faults] { return faults-- > 0; });
  box().removeAll(doomed);  // compacts; reopening the new file fails once
  EXPECT_EQ(box().deletedEntries(), 0) << "the compaction itself went through";
  // The box has no usable file after the failed reopen, so this write succeeds only if reopening
  // is tried again first.
  box().put(std::string("after"), "compaction");
  EXPECT_EQ(box().getText(std::string("k7")), "v7");
  closeAll();
  // The 100 surviving keys and the one written after the fault.
  EXPECT_EQ(box().length(), 101u);
  EXPECT_EQ(box().getText(std::string("after")), "compaction");
  EXPECT_EQ(box().getText(std::string("k99")), "v99");
}

}  // namespace
}  // namespace app
