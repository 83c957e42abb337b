/*
 * Checks that byte counts and speeds become a number text and a unit, with a decimal point even
 * where the locale writes a comma. The fixture switches the process-wide Qt and C locales before
 * each test and restores them afterwards, so other tests are not affected.
 */
#include "app/logic/traffic/traffic_format.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

namespace app {
namespace {

using Pair = std::pair<std::string, std::string>;

// German writes a decimal comma, in the C library and in Qt alike.
class DecimalCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    savedQt_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A null locale only asks for the current name. The text is copied because a later setlocale
    // may overwrite it.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    savedC_ = previous ? previous : "C";
    commaLocale_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  void TearDown() override {
    std::setlocale(LC_ALL, savedC_.c_str());
    QLocale::setDefault(savedQt_);
  }
  QLocale savedQt_;
  std::string savedC_;
  bool commaLocale_ = false;
};

TEST_F(DecimalCommaLocale, Bytes) {
  // The unit is chosen before rounding: 1048575 / 1024 is 1023.999, shown as 1024.0 KB rather than
  // 1.0 MB.
  const struct {
    double bytes;
    Pair shown;
  } cases[] = {{0, {"0", "B"}},
               {1023, {"1023", "B"}},
               {1024, {"1.0", "KB"}},
               {1536, {"1.5", "KB"}},
               {1048575, {"1024.0", "KB"}},
               {1048576, {"1.0", "MB"}},
               {1073741823, {"1024.0", "MB"}},
               {1073741824, {"1.00", "GB"}},
               {1073741824.0 * 1.005, {"1.00", "GB"}},
               {1073741824.0 * 2.5, {"2.50", "GB"}}};
  for (const auto& c : cases) {
    EXPECT_EQ(formatBytes(c.bytes), c.shown) << c.bytes;
  }
}

TEST_F(DecimalCommaLocale, Speeds) {
  // Speeds stop at MB/s, so 1073741824 gives 1024.0 MB/s.
  const struct {
    std::int64_t speed;
    Pair shown;
  } cases[] = {{0, {"0", "B/s"}},          {1023, {"1023", "B/s"}},
               {1024, {"1.0", "KB/s"}},    {1048575, {"1024.0", "KB/s"}},
               {1048576, {"1.0", "MB/s"}}, {1073741824, {"1024.0", "MB/s"}}};
  for (const auto& c : cases) {
    EXPECT_EQ(formatSpeed(c.speed), c.shown) << c.speed;
  }
}

}  // namespace
}  // namespace app
