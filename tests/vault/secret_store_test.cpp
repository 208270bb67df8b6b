// The vault over the real Secret Service: a gnome-keyring on the private session bus that the
// test wrapper starts for each test. The plugin is the one the program registers.
#include <gtest/gtest.h>

#include "platform/credential_store.hpp"
#include "tests/support/ci.hpp"
#include "tests/vault/keyring_support.hpp"
#include "tests/vault/vault_harness.hpp"

namespace qb::testing {
namespace {

constexpr const char* k_put =
    R"({"token":"tok.en-1_A","user_id":"user-7","school_id":"\u5b66\u68211"})";
constexpr const char* k_schema = "com.tovin.quillbrook.Credential";

// The body of a refusal: `error("absent")` gives {"code":"absent"}.
std::string error(const char* code) {
    return std::string(R"({"code":")") + code + "\"}";
}

// The ASSERT leaves only this function when there is no answer; it keeps the lines below from
// reading an empty optional, while the calling test goes on.
void expect_answer(const std::optional<Answer>& answer, int status, const std::string& body) {
    ASSERT_TRUE(answer) << "no answer";
    EXPECT_EQ(answer->status, status);
    EXPECT_EQ(answer->body, body);
}

// Must be the credential that the vault itself uses, or the fixture would clear and the tests
// would inspect something else. Its `name()` joins the three parts with "|", as the attribute test
// spells out.
const platform::CredentialTarget k_target{"com.tovin.quillbrook.school", "prod", "admin"};

// Reads the record through a store of its own, past the vault, to see the exact bytes kept. A
// failed read and a missing record both give nothing, so callers check for a value before they use
// it.
std::optional<std::string> stored_blob() {
    auto store = platform::make_secret_service_store();
    auto read = store->read(k_target);
    if (!read || !read.value()) {
        return std::nullopt;
    }
    return std::string(as_text(*read.value()));
}

// Starts each test without a record under the target and with a new harness. A failed ASSERT here
// keeps the test's body from running, so the bodies may use `harness` without a check.
struct SecretServiceVault : ::testing::Test {
    void SetUp() override {
        // Under ctest each test has a keyring of its own; this keeps them apart when they share.
        auto cleared = platform::make_secret_service_store()->remove(k_target);
        // A shared keyring that an earlier test has locked cannot be emptied, which says nothing
        // about the vault; hence a skip outside CI instead of a failure.
        if (!cleared && cleared.error() == platform::StoreError::Locked) {
            QB_SKIP_UNLESS_CI("an earlier test left the shared keyring locked");
        }
        ASSERT_TRUE(cleared);
        harness = std::make_unique<VaultHarness>(VaultSetup{});
        ASSERT_TRUE(harness->ok());
    }
    std::unique_ptr<VaultHarness> harness;
};

// Follows one record through its whole life and compares the stored bytes as well as the answers.
TEST_F(SecretServiceVault, put_status_get_delete_round_trip) {
    expect_answer(harness->call("vault_status"), 200,
                  R"({"state":"absent","backend":"secret-service"})");
    expect_answer(harness->call("vault_put", k_put), 200, R"({"ok":true})");
    expect_answer(harness->call("vault_status"), 200,
                  R"({"state":"present","backend":"secret-service"})");

    const auto blob = stored_blob();
    ASSERT_TRUE(blob);
    const std::string prefix =
        "{\"v\":1,\"token\":\"tok.en-1_A\",\"user_id\":\"user-7\",\"school_id\":\""
        "\xE5\xAD\xA6\xE6\xA0\xA1"
        "1\",\"saved_at\":";
    // The time stamp is not known beforehand, so the record is compared up to it. The ASSERT also
    // guards the next line, where `substr` would throw on a record shorter than the prefix.
    ASSERT_EQ(blob->substr(0, prefix.size()), prefix);
    // What lies between the prefix and the closing brace: the total size less the prefix, less 1
    // for the brace.
    const std::string saved_at = blob->substr(prefix.size(), blob->size() - prefix.size() - 1);
    EXPECT_EQ(blob->back(), '}');

    auto got = harness->call("vault_get");
    // The answer repeats the record with the same time stamp but without the version field "v".
    expect_answer(got, 200,
                  "{\"token\":\"tok.en-1_A\",\"user_id\":\"user-7\",\"school_id\":\""
                  "\xE5\xAD\xA6\xE6\xA0\xA1"
                  "1\",\"saved_at\":"
                      + saved_at + "}");
    expect_answer(harness->call("vault_delete"), 200, R"({"ok":true,"existed":true})");
    expect_answer(harness->call("vault_get"), 400, error("absent"));
    // Deleting again is no error; only `existed` tells the difference.
    expect_answer(harness->call("vault_delete"), 200, R"({"ok":true,"existed":false})");
    EXPECT_TRUE(items_under(k_target.name()).empty());
}

// The page's values are shaped like parts of a target name. They may end up in the secret, but
// must not reach the label or the attributes.
TEST_F(SecretServiceVault, the_item_has_fixed_attributes_whatever_the_page_sends) {
    const std::string hostile =
        R"({"token":"t","user_id":"x|prod|teacher","school_id":"com.tovin.quillbrook.teacher"})";
    expect_answer(harness->call("vault_put", hostile), 200, R"({"ok":true})");
    const auto items = items_under(k_target.name());
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].label, k_target.name());
    // The whole map is compared, so one attribute too many fails as well.
    EXPECT_EQ(items[0].attributes, (std::map<std::string, std::string>{
                                       {"target", "com.tovin.quillbrook.school|prod|admin"},
                                       {"user", "admin"},
                                       {"xdg:schema", k_schema}}));
    EXPECT_TRUE(items_under("com.tovin.quillbrook.teacher|prod|teacher").empty());
}

TEST_F(SecretServiceVault, a_write_replaces_every_other_item_under_the_target) {
    // The two copies differ in collection and in attributes, so the service keeps both; the count
    // below makes sure that there really are two to replace.
    ASSERT_TRUE(place_item(k_target.name(), "older copy", {}, "session"));
    ASSERT_TRUE(place_item(k_target.name(), "another program", {{"origin", "elsewhere"}}));
    ASSERT_EQ(items_under(k_target.name()).size(), 2U);

    // The body may also be an array, in the order token, user_id, school_id.
    expect_answer(harness->call("vault_put", R"(["first","u1","s1"])"), 200, R"({"ok":true})");
    expect_answer(harness->call("vault_put", R"(["second","u2","s2"])"), 200, R"({"ok":true})");
    const auto items = items_under(k_target.name());
    ASSERT_EQ(items.size(), 1U);
    // A planted item that had merely been given a new secret would still carry this attribute.
    EXPECT_EQ(items[0].attributes.count("origin"), 0U);
    auto got = harness->call("vault_get");
    ASSERT_TRUE(got);
    EXPECT_NE(got->body.find(R"("token":"second","user_id":"u2","school_id":"s2")"),
              std::string::npos);
}

// Items written by another build or by `secret-tool store … target <target>` carry no schema
// name, or another one; the target alone decides which credential they are.
TEST_F(SecretServiceVault, items_under_the_target_count_whatever_their_schema) {
    // A complete record, so the status can only go wrong by overlooking the item, not by its
    // content.
    const std::string record =
        R"({"v":1,"token":"foreign","user_id":"u0","school_id":"s0","saved_at":1})";
    const struct {
        const char* label;
        std::vector<PlantedSchema> planted;
    } cases[] = {
        {"one without a schema", {PlantedSchema::None}},
        {"ours and one without a schema", {PlantedSchema::Ours, PlantedSchema::None}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (std::size_t i = 0; i < c.planted.size(); ++i) {
            // Different collections, so that the service does not merge them.
            ASSERT_TRUE(place_item(k_target.name(), record, {}, i == 0 ? "default" : "session",
                                   c.planted[i]));
        }
        // Confirms the planting: had the service merged two copies, the rest would prove less than
        // it seems to.
        ASSERT_EQ(items_under(k_target.name()).size(), c.planted.size());
        expect_answer(harness->call("vault_status"), 200,
                      R"({"state":"present","backend":"secret-service"})");

        expect_answer(harness->call("vault_put", R"(["mine","u1","s1"])"), 200, R"({"ok":true})");
        const auto after_put = items_under(k_target.name());
        ASSERT_EQ(after_put.size(), 1U);
        // The item that is left is the vault's own; one without a schema would make `at` throw.
        EXPECT_EQ(after_put[0].attributes.at("xdg:schema"), k_schema);
        auto got = harness->call("vault_get");
        ASSERT_TRUE(got);
        EXPECT_NE(got->body.find(R"("token":"mine")"), std::string::npos) << got->body;

        // Planted again beside ours: a delete leaves nothing under the target.
        for (std::size_t i = 0; i < c.planted.size(); ++i) {
            // The extra attribute keeps a copy with our schema from simply updating the record
            // that the put has just written.
            ASSERT_TRUE(place_item(k_target.name(), record, {{"origin", "elsewhere"}}, "session",
                                   c.planted[i]));
        }
        expect_answer(harness->call("vault_delete"), 200, R"({"ok":true,"existed":true})");
        // Also the precondition of the next round, which counts its planted items from zero.
        EXPECT_TRUE(items_under(k_target.name()).empty());
        expect_answer(harness->call("vault_status"), 200,
                      R"({"state":"absent","backend":"secret-service"})");
    }
}

// Tests the limit from both sides: one byte over it, then exactly on it.
TEST_F(SecretServiceVault, a_record_over_the_blob_limit_is_refused_and_the_old_one_kept) {
    expect_answer(harness->call("vault_put", k_put), 200, R"({"ok":true})");
    const auto original = stored_blob();
    ASSERT_TRUE(original);
    // 60 bytes of record around the token, and a 13-digit time stamp.
    const std::size_t limit_token = 2560 - 60 - 13;
    // The limit leaves 2560 - 60 - 13 = 2487 bytes for the token. With 2488 the record comes to
    // 2561 bytes and is refused.
    expect_answer(harness->call("vault_put", R"({"token":")" + std::string(limit_token + 1, 'a')
                                                 + R"(","user_id":"u","school_id":"s"})"),
                  400, error("write_failed"));
    // Equal bytes, time stamp included: the refused put has neither removed nor rewritten the old
    // record.
    EXPECT_EQ(stored_blob(), original);
    expect_answer(harness->call("vault_put", R"({"token":")" + std::string(limit_token, 'a')
                                                 + R"(","user_id":"u","school_id":"s"})"),
                  200, R"({"ok":true})");
    const auto at_limit = stored_blob();
    ASSERT_TRUE(at_limit);
    // 2487 + 60 + 13 = 2560, so the limit itself is still allowed. This also confirms the two
    // numbers that the token's length was worked out from.
    EXPECT_EQ(at_limit->size(), 2560U);
}

TEST_F(SecretServiceVault, damaged_records_are_corrupt_then_gone) {
    // Each row is damaged in one respect. In "too large" the array is well-formed JSON and spaces
    // may follow it, so only the size of more than 20000 bytes is wrong.
    const struct {
        const char* label;
        std::string blob;
    } cases[] = {
        {"not JSON", "hunter2"},
        {"another version", R"({"v":2,"token":"t","user_id":"u","school_id":"s","saved_at":1})"},
        {"an extra key", R"({"v":1,"token":"t","user_id":"u","school_id":"s","saved_at":1,"x":1})"},
        {"too large", R"([1,"t","u","s",1])" + std::string(20000, ' ')},
        {"not UTF-8", "[1,\"t\",\"\xFF\",\"s\",1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(place_item(k_target.name(), c.blob));
        // The status answers "present" for all of these records; the damage comes out only when a
        // get reads them.
        expect_answer(harness->call("vault_status"), 200,
                      R"({"state":"present","backend":"secret-service"})");
        expect_answer(harness->call("vault_get"), 400, error("corrupt"));
        // The get that reports the damage also removes the item, so the next one answers "absent"
        // instead of repeating "corrupt".
        EXPECT_TRUE(items_under(k_target.name()).empty());
        expect_answer(harness->call("vault_get"), 400, error("absent"));
    }
}

// Unlike a damaged record with content, an empty one is noticed by the status already, which
// reports it once and removes it.
TEST_F(SecretServiceVault, an_empty_secret_is_corrupt_and_removed_by_status) {
    ASSERT_TRUE(place_item(k_target.name(), ""));
    expect_answer(harness->call("vault_status"), 400, error("corrupt"));
    EXPECT_TRUE(items_under(k_target.name()).empty());
    expect_answer(harness->call("vault_status"), 200,
                  R"({"state":"absent","backend":"secret-service"})");
}

TEST_F(SecretServiceVault, a_locked_keyring_is_locked_and_not_absent) {
    expect_answer(harness->call("vault_put", k_put), 200, R"({"ok":true})");
    // The put has to come before this, since a locked keyring takes no record.
    ASSERT_TRUE(lock_login_collection());
    // No one answers the unlock prompt on this session: it is refused, and nothing hangs.
    expect_answer(harness->call("vault_status"), 200,
                  R"({"state":"locked","backend":"secret-service"})");
    expect_answer(harness->call("vault_get"), 400, error("locked"));
    expect_answer(harness->call("vault_put", k_put), 400, error("locked"));
    expect_answer(harness->call("vault_delete"), 400, error("locked"));
    // Attributes can be searched while the keyring is locked, so the item is still listed. That it
    // is there shows that the refused delete removed nothing.
    const auto items = items_under(k_target.name());
    ASSERT_EQ(items.size(), 1U);
    EXPECT_TRUE(items[0].locked);
}

// The search works on a locked keyring too, so the vault can tell that there is no record. Status,
// get and delete answer as usual; only the put, which has to write, is refused.
TEST_F(SecretServiceVault, a_locked_keyring_without_a_record_is_absent_and_refuses_a_put) {
    ASSERT_TRUE(lock_login_collection());
    expect_answer(harness->call("vault_status"), 200,
                  R"({"state":"absent","backend":"secret-service"})");
    expect_answer(harness->call("vault_get"), 400, error("absent"));
    expect_answer(harness->call("vault_put", k_put), 400, error("locked"));
    expect_answer(harness->call("vault_delete"), 200, R"({"ok":true,"existed":false})");
    EXPECT_TRUE(items_under(k_target.name()).empty());
}

// A copy under the target in a second keyring that stays locked (the unlock prompt is refused on
// this session): a put stores nothing of its own and a delete still removes every copy it can
// reach, and both answer locked.
struct BesideALockedCopy : SecretServiceVault {
    void SetUp() override {
        SecretServiceVault::SetUp();
        // An ASSERT in the base class returns only from the base's SetUp, and so does a skip.
        // Without this check the planting would go on after a failed or skipped start.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        const auto second = create_collection("second");
        ASSERT_TRUE(second);
        second_path = *second;
        // Placed while the new collection is still unlocked, then locked in; the other way round
        // the service could not store it without a prompt.
        ASSERT_TRUE(
            place_item(k_target.name(), "out of reach", {{"origin", "elsewhere"}}, second_path));
        ASSERT_TRUE(lock_collection(second_path));
    }

    // Only the locked copy is left under the target.
    void expect_only_the_locked_copy() const {
        const auto items = items_under(k_target.name());
        ASSERT_EQ(items.size(), 1U);
        EXPECT_TRUE(items[0].locked);
        // `rfind` from position 0 tests for a prefix. The added slash keeps a collection whose
        // path merely begins with the same characters from matching.
        EXPECT_EQ(items[0].path.rfind(second_path + "/", 0), 0U) << items[0].path;
    }

    std::string second_path;
};

// The put does not leave the reachable copy behind as a stand-by: afterwards only the locked one
// remains, and the status says so.
TEST_F(BesideALockedCopy, a_put_stores_nothing_and_removes_the_reachable_copies) {
    ASSERT_TRUE(place_item(k_target.name(), "another program", {{"origin", "elsewhere"}}));
    // One copy in the default collection and the locked one from the fixture.
    ASSERT_EQ(items_under(k_target.name()).size(), 2U);
    expect_answer(harness->call("vault_put", k_put), 400, error("locked"));
    expect_only_the_locked_copy();
    expect_answer(harness->call("vault_status"), 200,
                  R"({"state":"locked","backend":"secret-service"})");
}

TEST_F(BesideALockedCopy, a_delete_removes_every_reachable_copy_and_answers_locked) {
    ASSERT_TRUE(place_item(
        k_target.name(), R"({"v":1,"token":"mine","user_id":"u1","school_id":"s1","saved_at":1})"));
    ASSERT_TRUE(place_item(k_target.name(), "older copy", {}, "session"));
    // The record in the default collection, the older copy in "session" and the locked one. The
    // first two can be reached and must both go, although the answer is "locked".
    ASSERT_EQ(items_under(k_target.name()).size(), 3U);
    expect_answer(harness->call("vault_delete"), 400, error("locked"));
    expect_only_the_locked_copy();
    // With a copy left that cannot be read, the answer stays "locked"; "absent" would claim that
    // nothing is stored.
    expect_answer(harness->call("vault_get"), 400, error("locked"));
}

}  // namespace
}  // namespace qb::testing
