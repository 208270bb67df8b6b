// The vault over a Secret Service that has no keyring to keep anything in (started on demand,
// with no login keyring unlocked): the record cannot be stored, which the page learns as
// "unsupported" and keeps its session in memory, as without any Secret Service.
#include <gtest/gtest.h>

#include "tests/vault/vault_harness.hpp"

namespace qb::testing {
namespace {

TEST(SecretServiceWithoutKeyring, put_answers_unsupported_and_reads_find_nothing) {
    VaultHarness harness{VaultSetup{}};
    ASSERT_TRUE(harness.ok());
    const auto put =
        harness.call("vault_put", R"({"token":"tok","user_id":"u1","school_id":"s1"})");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 400);
    EXPECT_EQ(put->body, R"({"code":"unsupported"})");
    const auto get = harness.call("vault_get");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->body, R"({"code":"absent"})");
}

}  // namespace
}  // namespace qb::testing
