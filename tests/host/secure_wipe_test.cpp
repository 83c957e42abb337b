/*
 * Checks that SecureWipe empties narrow and wide strings, and that a narrow one keeps its capacity
 * whether it holds 5 characters or 4000.
 */
#include "host/secure_wipe.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(SecureWipe, ClearsShortAndLongTextsKeepingTheirBuffer) {
  for (std::size_t length : {5u, 4000u}) {
    std::string text(length, 'k');
    const auto capacity = text.capacity();
    SecureWipe(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.capacity(), capacity);  // wiped in place, never reallocated
  }
  std::u16string wide(300, u'k');
  SecureWipe(wide);
  EXPECT_TRUE(wide.empty());
}

}  // namespace
}  // namespace host
