#include "app/data/datastores/shared_store.h"

#include <gtest/gtest.h>

#include "app/data/datastores/process_values.h"
#include "tests/app/storage/storage_fixture.h"

namespace app {
namespace {

namespace keys = storage_keys;

class SharedStoreTest : public ::testing::Test, public test::StorageFixture {
 protected:
  void SetUp() override { start(); }
};

TEST_F(SharedStoreTest, EncryptedValuesRoundTrip) {
  ASSERT_TRUE(store().setEncrypted(keys::kWarpIdentity, "hello"));
  const std::string hex = *store().get(keys::kWarpIdentity);
  EXPECT_EQ(hex.size(), 32u);  // 5 bytes pad to one block
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(store().getEncrypted(keys::kWarpIdentity), "hello");

  ASSERT_TRUE(store().setEncrypted(keys::kWarpIdentity, "0123456789abcdef"));
  EXPECT_EQ(store().get(keys::kWarpIdentity)->size(), 64u);  // 16 bytes get a whole block more
  EXPECT_EQ(store().getEncrypted(keys::kWarpIdentity), "0123456789abcdef");
}

TEST_F(SharedStoreTest, TokenUsesItsOwnPair) {
  ASSERT_TRUE(store().setEncryptedToken("tok-123"));
  EXPECT_EQ(store().getEncryptedToken(), "tok-123");
  // The general pair does not decrypt the token's text into the same value.
  EXPECT_NE(store().getEncrypted(keys::kToken), "tok-123");
  EXPECT_EQ(ctx->get<ProcessValues>().token(), "tok-123");
}

}  // namespace
}  // namespace app
