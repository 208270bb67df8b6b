// The vault plugin through the whole bridge over the in-memory store: the replies and error
// codes of the four commands for every store outcome, the argument checks, damaged records,
// the window rule, and the lock.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/vault/vault_harness.hpp"

namespace qb::testing {
namespace {

using platform::MemoryCredentialStore;
using platform::StoreError;

constexpr const char* k_put =
    R"({"token":"tok.en-1_A","user_id":"user-7","school_id":"\u5b66\u68211"})";

// Milliseconds on the wall clock, the same scale as saved_at, so the two can be compared directly.
std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

std::string error(const char* code) {
    return std::string(R"({"code":")") + code + "\"}";
}

// A missing answer ends only this helper, before the optional is dereferenced; the calling test
// carries on with its next line.
void expect_answer(const std::optional<Answer>& answer, int status, const std::string& body) {
    ASSERT_TRUE(answer) << "no answer";
    EXPECT_EQ(answer->status, status);
    EXPECT_EQ(answer->body, body);
}

// Each test gets a new store and a new application. The vault works on a copy that shares its
// state with the store member, so a test can plant records, inject failures and read call counts
// behind the vault's back.
struct VaultPlugin : ::testing::Test {
    void SetUp() override {
        harness = std::make_unique<VaultHarness>(sharing(store));
        ASSERT_TRUE(harness->ok());
    }

    MemoryCredentialStore store;
    std::unique_ptr<VaultHarness> harness;
};

TEST_F(VaultPlugin, put_status_get_delete_round_trip) {
    expect_answer(harness->call("vault_status"), 200,
                  R"({"state":"absent","backend":"secret-service"})");
    expect_answer(harness->call("vault_get"), 400, error("absent"));

    // The two clock readings bracket the put, so the time stamp can be checked as a range without
    // fixing the clock.
    const std::uint64_t before = now_ms();
    expect_answer(harness->call("vault_put", k_put), 200, R"({"ok":true})");
    const std::uint64_t after = now_ms();

    const auto blob = store.blob(k_school_target);
    ASSERT_TRUE(blob);
    // The literal is split after \xA1 because a C++ hex escape takes in every hex digit that
    // follows; joined up, the 1 would become part of the escape. The prefix also pins the field
    // order, with saved_at last.
    const std::string prefix =
        "{\"v\":1,\"token\":\"tok.en-1_A\",\"user_id\":\"user-7\",\"school_id\":\""
        "\xE5\xAD\xA6\xE6\xA0\xA1"
        "1\",\"saved_at\":";
    ASSERT_EQ(blob->substr(0, prefix.size()), prefix);
    ASSERT_EQ(blob->back(), '}');
    // What remains after the prefix is the number and the closing brace, and stoull stops at the
    // brace.
    const std::uint64_t saved_at = std::stoull(blob->substr(prefix.size()));
    EXPECT_GE(saved_at, before);
    EXPECT_LE(saved_at, after);

    expect_answer(harness->call("vault_status"), 200,
                  R"({"state":"present","backend":"secret-service"})");
    // The reply carries the stored fields without the version, and the same saved_at as the blob,
    // so a read does not renew the stamp.
    auto got = harness->call("vault_get");
    expect_answer(got, 200,
                  "{\"token\":\"tok.en-1_A\",\"user_id\":\"user-7\",\"school_id\":\""
                  "\xE5\xAD\xA6\xE6\xA0\xA1"
                  "1\",\"saved_at\":"
                      + std::to_string(saved_at) + "}");
    // Deleting is repeatable: the second call also succeeds and only reports existed as false.
    expect_answer(harness->call("vault_delete"), 200, R"({"ok":true,"existed":true})");
    expect_answer(harness->call("vault_delete"), 200, R"({"ok":true,"existed":false})");
    expect_answer(harness->call("vault_get"), 400, error("absent"));
}

TEST_F(VaultPlugin, put_given_an_array_stores_the_same_record) {
    // Array elements are taken by position as token, user_id and school_id; the stored record is
    // still written as an object with keys.
    expect_answer(harness->call("vault_put", R"(["tok","u1","s1"])"), 200, R"({"ok":true})");
    const auto blob = store.blob(k_school_target);
    ASSERT_TRUE(blob);
    // rfind limited to position 0 is a prefix test: it returns 0 on a match and npos otherwise.
    // The prefix ends before the time stamp, which varies.
    EXPECT_EQ(blob->rfind(R"({"v":1,"token":"tok","user_id":"u1","school_id":"s1","saved_at":)", 0),
              0U);
}

TEST_F(VaultPlugin, a_put_replaces_the_earlier_record) {
    expect_answer(harness->call("vault_put", R"(["first","u1","s1"])"), 200, R"({"ok":true})");
    expect_answer(harness->call("vault_put", R"(["second","u2","s2"])"), 200, R"({"ok":true})");
    // A single item shows that the second put overwrote the first under the same target.
    EXPECT_EQ(store.item_count(), 1U);
    auto got = harness->call("vault_get");
    ASSERT_TRUE(got);
    EXPECT_NE(got->body.find(R"("token":"second","user_id":"u2")"), std::string::npos);
}

TEST_F(VaultPlugin, bad_puts_fail_with_write_failed_and_leave_the_record_alone) {
    // A good record goes in first, so that each refused put has something it could have damaged.
    expect_answer(harness->call("vault_put", k_put), 200, R"({"ok":true})");
    const auto original = store.blob(k_school_target);
    ASSERT_TRUE(original);

    // The record of {"token":T,"user_id":"u","school_id":"s"} is 60 bytes plus the token and
    // the 13-digit time stamp.
    const std::size_t limit_token = 2560 - 60 - 13;
    // limit_token is 2487. A case without a content_type is sent as JSON; the raw-bytes case sends
    // k_put, which is accepted as JSON, so its type alone gets it refused. In the non-UTF-8 case,
    // C3 opens a two-byte sequence and 28 is no continuation byte.
    const struct {
        const char* label;
        std::string body;
        std::string content_type = "application/json";
    } cases[] = {
        {"not JSON", "token=abc"},
        {"empty body", ""},
        {"null", "null"},
        {"missing user_id", R"({"token":"t","school_id":"s"})"},
        {"token as a number", R"({"token":12,"user_id":"u","school_id":"s"})"},
        {"extra key", R"({"token":"t","user_id":"u","school_id":"s","extra":1})"},
        {"repeated key", R"({"token":"t","user_id":"u","user_id":"u","school_id":"s"})"},
        {"array of two", R"(["t","u"])"},
        {"token of 8193 bytes",
         R"({"token":")" + std::string(8193, 'a') + R"(","user_id":"u","school_id":"s"})"},
        {"token with +", R"({"token":"a+b","user_id":"u","school_id":"s"})"},
        {"token with /", R"({"token":"a/b","user_id":"u","school_id":"s"})"},
        {"token with =", R"({"token":"ab=","user_id":"u","school_id":"s"})"},
        {"empty user_id", R"({"token":"t","user_id":"","school_id":"s"})"},
        {"user_id of 129 letters",
         R"({"token":"t","user_id":")" + std::string(129, 'u') + R"(","school_id":"s"})"},
        {"school_id with a tab", R"({"token":"t","user_id":"u","school_id":"s\t1"})"},
        {"school_id with U+0085", R"({"token":"t","user_id":"u","school_id":"s\u0085"})"},
        {"non-UTF-8 user_id", "{\"token\":\"t\",\"user_id\":\"\xC3\x28\",\"school_id\":\"s\"}"},
        {"raw bytes instead of JSON", k_put, "application/octet-stream"},
        {"record one byte over the blob limit", R"({"token":")" + std::string(limit_token + 1, 'a')
                                                    + R"(","user_id":"u","school_id":"s"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expect_answer(harness->call("vault_put", c.body, "main", c.content_type), 400,
                      error("write_failed"));
        // The comparison covers the whole blob with its saved_at, so even a rewrite of the same
        // fields at a later time would show.
        EXPECT_EQ(store.blob(k_school_target), original);
    }

    // The limit itself is allowed: 60 + 2487 + 13 = 2560 bytes is stored, while the last case
    // above, with one more letter, came to 2561 and was refused.
    expect_answer(harness->call("vault_put", R"({"token":")" + std::string(limit_token, 'a')
                                                 + R"(","user_id":"u","school_id":"s"})"),
                  200, R"({"ok":true})");
    const auto at_limit = store.blob(k_school_target);
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->size(), 2560U);
}

TEST_F(VaultPlugin, commands_without_arguments_accept_only_null_or_empty) {
    for (const char* command : {"vault_status", "vault_get", "vault_delete"}) {
        for (const char* body : {"null", "[]", "{}"}) {
            SCOPED_TRACE(std::string(command) + " " + body);
            // The store is empty here and the right answer depends on the command (vault_status
            // succeeds, vault_get reports absent), so the check is only that the arguments were
            // not refused.
            auto answer = harness->call(command, body);
            ASSERT_TRUE(answer);
            EXPECT_NE(answer->body, error("denied"));
        }
        // Read after the accepted calls, which may use the store, so that any later increase could
        // come only from a refused one.
        const int calls_before = store.counts().total();
        for (const char* body : {R"({"x":1})", "[0]", "true", "1", "\"x\"", "", "{"}) {
            SCOPED_TRACE(std::string(command) + " " + body);
            expect_answer(harness->call(command, body), 400, error("denied"));
        }
        // The body is one that passes as JSON, which leaves the content type as the sole reason
        // for refusal.
        expect_answer(harness->call(command, "{}", "main", "application/octet-stream"), 400,
                      error("denied"));
        EXPECT_EQ(store.counts().total(), calls_before);
    }
}

TEST_F(VaultPlugin, every_store_failure_becomes_its_reply_or_code) {
    const std::string present = R"({"state":"present","backend":"secret-service"})";
    const std::string unsupported = R"({"state":"unsupported","backend":"none"})";
    // The same store error can map to different codes by command: AccessDenied is denied for the
    // two readers but write_failed for put and delete. Locked and Unavailable keep their own code
    // everywhere, and vault_status reports them as a state instead of an error.
    const struct {
        StoreError error;
        std::string status;  // the answer body; a leading '{"code"' makes it a rejection
        std::string get;
        std::string put;
        std::string remove;
    } cases[] = {
        {StoreError::Locked, R"({"state":"locked","backend":"secret-service"})", error("locked"),
         error("locked"), error("locked")},
        {StoreError::AccessDenied, error("denied"), error("denied"), error("write_failed"),
         error("write_failed")},
        {StoreError::EmptyRecord, error("corrupt"), error("corrupt"), error("write_failed"),
         error("write_failed")},
        {StoreError::Other, error("denied"), error("denied"), error("write_failed"),
         error("write_failed")},
        {StoreError::Unavailable, unsupported, error("unsupported"), error("unsupported"),
         error("unsupported")},
    };
    // For a locked store, vault_status answers {"state":"locked",...} with 200, while vault_get
    // answers {"code":"locked"} with 400.
    auto status_of = [](const std::string& body) {
        return body.starts_with("{\"code\"") ? 400 : 200;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.error));
        // An injected failure stays until it is replaced, and each round sets all three, so
        // nothing carries over from the round before.
        store.fail_reads(c.error);
        store.fail_writes(c.error);
        store.fail_removes(c.error);
        // The difference is checked before vault_delete runs, which would add removals of its own.
        // Removes fail in this round too, yet the attempts are counted and both readers still
        // answer corrupt.
        const int removes_before = store.counts().removes;
        expect_answer(harness->call("vault_status"), status_of(c.status), c.status);
        expect_answer(harness->call("vault_get"), status_of(c.get), c.get);
        // An empty stored record is removed by both readers.
        EXPECT_EQ(store.counts().removes - removes_before,
                  c.error == StoreError::EmptyRecord ? 2 : 0);
        expect_answer(harness->call("vault_put", k_put), status_of(c.put), c.put);
        expect_answer(harness->call("vault_delete"), status_of(c.remove), c.remove);
    }
    // Clearing the failures restores normal service: an error the store returns leaves no mark on
    // the vault, unlike an exception thrown under its lock.
    store.fail_reads(std::nullopt);
    store.fail_writes(std::nullopt);
    store.fail_removes(std::nullopt);
    expect_answer(harness->call("vault_put", k_put), 200, R"({"ok":true})");
    expect_answer(harness->call("vault_status"), 200, present);
}

TEST_F(VaultPlugin, a_damaged_record_is_removed_by_get_and_then_absent) {
    // vault_status does not judge the content, so even text that is not JSON counts as present;
    // only vault_get finds the damage. The oversized case is a sound 17-byte array followed by
    // 16,384 spaces, which JSON permits, so its size is its only defect.
    const struct {
        const char* label;
        std::string blob;
        const char* status;
    } cases[] = {
        {"not JSON, from another program", "hunter2", "present"},
        {"another version", R"({"v":2,"token":"t","user_id":"u","school_id":"s","saved_at":1})",
         "present"},
        {"an extra key", R"({"v":1,"token":"t","user_id":"u","school_id":"s","saved_at":1,"x":1})",
         "present"},
        {"an empty user_id", R"({"v":1,"token":"t","user_id":"","school_id":"s","saved_at":1})",
         "present"},
        {"a user_id of 129 characters", R"([1,"t",")" + std::string(129, 'u') + R"(","s",1])",
         "present"},
        {"a token that breaks its rule", R"([1,"t t","u","s",1])", "present"},
        {"over 16,384 bytes", R"([1,"t","u","s",1])" + std::string(16384, ' '), "present"},
        {"an empty blob", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Written straight into the store, since vault_put would refuse such records.
        store.place(k_school_target, c.blob);
        // A null status skips this step: vault_status itself removes an empty record, and the
        // vault_get below would then find absent instead of corrupt.
        if (c.status != nullptr) {
            expect_answer(
                harness->call("vault_status"), 200,
                std::string(R"({"state":")") + c.status + R"(","backend":"secret-service"})");
            EXPECT_TRUE(store.blob(k_school_target));  // status leaves it
        }
        expect_answer(harness->call("vault_get"), 400, error("corrupt"));
        EXPECT_FALSE(store.blob(k_school_target));
        expect_answer(harness->call("vault_get"), 400, error("absent"));
    }
    // The array form of a sound record reads.
    store.place(k_school_target, R"([1,"t","u","s",7])");
    expect_answer(harness->call("vault_get"), 200,
                  R"({"token":"t","user_id":"u","school_id":"s","saved_at":7})");
}

TEST_F(VaultPlugin, another_window_is_refused_before_the_vault_runs) {
    for (const char* command : {"vault_status", "vault_get", "vault_put", "vault_delete"}) {
        SCOPED_TRACE(command);
        // This refusal is a plain JSON string, such as "plugin:vault|vault_get not allowed", and
        // not an object with a code. That form shows the permission table answered and not the
        // vault.
        expect_answer(harness->call(command, k_put, "other"), 400,
                      "\"plugin:vault|" + std::string(command) + " not allowed\"");
    }
    EXPECT_EQ(store.counts().total(), 0);
}

TEST(VaultWindowRule, the_vault_refuses_any_window_but_main_itself) {
    // A table that wrongly lets another window through still meets the vault's own rule.
    MemoryCredentialStore store;
    VaultSetup setup;
    // The pattern matches the label "other", so these calls pass the table and the refusal has to
    // come from the plugin.
    setup.extra_granted_windows = {"*"};
    VaultHarness harness(sharing(store), setup);
    ASSERT_TRUE(harness.ok());
    for (const char* command : {"vault_status", "vault_get", "vault_put", "vault_delete"}) {
        SCOPED_TRACE(command);
        // vault_put gets a valid body, and its argument errors are write_failed, so denied here
        // can only mean the window.
        expect_answer(
            harness.call(command, command == std::string("vault_put") ? k_put : "{}", "other"), 400,
            error("denied"));
    }
    // Checked before the call from "main", which does reach the store.
    EXPECT_EQ(store.counts().total(), 0);
    expect_answer(harness.call("vault_status"), 200,
                  R"({"state":"absent","backend":"secret-service"})");
}

TEST(VaultCommandNames, a_name_outside_the_four_is_unsupported) {
    MemoryCredentialStore store;
    VaultSetup setup;
    // Both names are granted, or the table would refuse them before the plugin saw them. The
    // capital V shows that command names are matched with case.
    setup.extra_commands = {"vault_list", "Vault_get"};
    VaultHarness harness(sharing(store), setup);
    ASSERT_TRUE(harness.ok());
    expect_answer(harness.call("vault_list"), 400, error("unsupported"));
    expect_answer(harness.call("Vault_get"), 400, error("unsupported"));
    EXPECT_EQ(store.counts().total(), 0);
}

TEST(VaultSetup, an_identifier_outside_the_edition_table_gets_no_store) {
    // The match is exact: a capital letter or a trailing space is enough to miss. The admin entry
    // misses too, because admin is only the last part of the school edition's target.
    for (const char* identifier : {"com.tovin.quillbrook.admin", "com.tovin.quillbrook.School",
                                   "com.tovin.quillbrook.school ", ""}) {
        SCOPED_TRACE(identifier);
        // Declared before the harness, because the factory holds a reference to it and the harness
        // is destroyed first.
        int stores_made = 0;
        VaultSetup setup;
        setup.identifier = identifier;
        VaultHarness harness(
            [&stores_made] {
                ++stores_made;
                return std::make_unique<MemoryCredentialStore>();
            },
            setup);
        ASSERT_TRUE(harness.ok());
        expect_answer(harness.call("vault_status"), 200,
                      R"({"state":"unsupported","backend":"none"})");
        expect_answer(harness.call("vault_get"), 400, error("unsupported"));
        expect_answer(harness.call("vault_put", k_put), 400, error("unsupported"));
        expect_answer(harness.call("vault_delete"), 400, error("unsupported"));
        // The argument and window checks still come first.
        expect_answer(harness.call("vault_status", "[0]"), 400, error("denied"));
        expect_answer(harness.call("vault_put", "[]"), 400, error("write_failed"));
        // The factory was not called even once, so an unknown identifier never opens a store.
        EXPECT_EQ(stores_made, 0);
    }
}

TEST(VaultSetup, each_edition_keys_its_own_target) {
    // The last part of the target is not always the end of the identifier: for the school edition
    // it is admin.
    const struct {
        const char* identifier;
        const char* target;
    } cases[] = {
        {"com.tovin.quillbrook.teacher", "com.tovin.quillbrook.teacher|prod|teacher"},
        {"com.tovin.quillbrook.student", "com.tovin.quillbrook.student|prod|student"},
        {"com.tovin.quillbrook.parent", "com.tovin.quillbrook.parent|prod|parent"},
        {"com.tovin.quillbrook.school", "com.tovin.quillbrook.school|prod|admin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        MemoryCredentialStore store;
        VaultSetup setup;
        setup.identifier = c.identifier;
        VaultHarness harness(sharing(store), setup);
        ASSERT_TRUE(harness.ok());
        expect_answer(harness.call("vault_put", k_put), 200, R"({"ok":true})");
        // The store is new for each edition, so one item under this key means that nothing was
        // written under another.
        EXPECT_TRUE(store.blob(c.target));
        EXPECT_EQ(store.item_count(), 1U);
    }
}

TEST(VaultSetup, a_vault_state_managed_already_stays) {
    MemoryCredentialStore first;
    MemoryCredentialStore second;
    VaultSetup setup;
    // The three parts of the target form the key com.tovin.quillbrook.school|prod|admin. The state
    // works on a copy of first, and the shared items let the test see the write there.
    setup.existing_state = std::make_shared<vault::VaultState>(
        platform::CredentialTarget{"com.tovin.quillbrook.school", "prod", "admin"},
        std::make_unique<MemoryCredentialStore>(first));
    VaultHarness harness(sharing(second), setup);
    ASSERT_TRUE(harness.ok());
    expect_answer(harness.call("vault_put", k_put), 200, R"({"ok":true})");
    EXPECT_EQ(first.item_count(), 1U);
    // The plugin's own factory leads to second, and no call ever arrived there.
    EXPECT_EQ(second.counts().total(), 0);
}

TEST_F(VaultPlugin, a_failure_under_the_lock_poisons_it_for_good) {
    expect_answer(harness->call("vault_put", k_put), 200, R"({"ok":true})");
    // The hook runs inside a store call, which the vault makes while holding its lock, so the
    // exception escapes with the lock held.
    store.on_call([] { throw std::runtime_error("the store fell over"); });
    expect_answer(harness->call("vault_get"), 400, error("write_failed"));
    // With the hook gone the store works again, so the failures below come from the poisoned lock
    // and not from the store.
    store.on_call(nullptr);
    for (const char* command : {"vault_status", "vault_get", "vault_put", "vault_delete"}) {
        SCOPED_TRACE(command);
        expect_answer(harness->call(command, command == std::string("vault_put") ? k_put : "{}"),
                      400, error("write_failed"));
    }
    // The window rule and the argument check still come before the lock.
    expect_answer(harness->call("vault_get", "[1]"), 400, error("denied"));
    // The record outlives the refused vault_delete, so a poisoned vault does not touch the store.
    EXPECT_TRUE(store.blob(k_school_target));
}

TEST_F(VaultPlugin, commands_hold_the_lock_across_the_store_call) {
    // The pause stretches each store call, so that two calls not kept apart by the lock would very
    // likely overlap and be counted.
    store.on_call([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    std::vector<std::thread> callers;
    callers.reserve(8);
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([this, i] {
            // With i from 0 to 7, i % 4 runs each command twice.
            const char* commands[] = {"vault_status", "vault_get", "vault_put", "vault_delete"};
            auto answer = harness->call(commands[i % 4], i % 4 == 2 ? k_put : "{}");
            // The order of the threads is open, and vault_get may find the record absent, so only
            // the arrival of an answer is checked.
            EXPECT_TRUE(answer);
        });
    }
    // Every thread is joined before the counts are read; destroying one that is still joinable
    // would also end the program.
    for (auto& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(store.most_concurrent(), 1);
    // Eight commands make eight store calls, one each: a put does not read first, and neither does
    // a delete.
    EXPECT_EQ(store.counts().total(), 8);
}

}  // namespace
}  // namespace qb::testing
