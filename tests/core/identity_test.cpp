// Operation ids, generations, handles and the ring of recent ids.
#include <gtest/gtest.h>

#include "core/common/operation_handle.hpp"
#include "core/common/uuid.hpp"
#include "core/files/generation.hpp"
#include "core/files/recent_ids.hpp"

namespace qb::core {
namespace {

// Runs each text through three rules of different width. The first takes several spellings of a
// version 4 id, the second only the lower-case hyphenated one, and the third wants the hyphenated
// form but allows upper case and other versions.
TEST(OperationIds, each_rule_accepts_its_own_spellings) {
    struct Case {
        const char* label;
        std::string text;
        bool uuid_v4;
        bool canonical_v4;
        bool export_family;
    };
    const std::string v4 = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Rows differ from the canonical id in one respect where possible, so a failure points at one
    // rule. The fourth group may start with 0 here: none of the rules looks at the variant bits.
    // The nil id has the right shape but fails all three.
    const Case cases[] = {
        {"canonical", v4, true, true, true},
        {"upper case", "0F8FAD5B-D9CB-469F-A165-70867728950E", true, false, true},
        {"braced", "{" + v4 + "}", true, false, false},
        {"urn", "urn:uuid:" + v4, true, false, false},
        {"32 digits", "0f8fad5bd9cb469fa16570867728950e", true, false, false},
        {"any variant bits", "0f8fad5b-d9cb-469f-0165-70867728950e", true, true, true},
        {"version 1", "0f8fad5b-d9cb-169f-a165-70867728950e", false, false, true},
        {"nil", "00000000-0000-0000-0000-000000000000", false, false, false},
        {"hyphen misplaced", "0f8fad5bd-9cb-469f-a165-70867728950e", false, false, false},
        {"not hex", "0f8fad5b-d9cb-469f-a165-70867728950g", false, false, false},
        {"one short", v4.substr(1), false, false, false},
        {"braces unbalanced", "{" + v4 + ")", false, false, false},
        {"urn upper", "URN:UUID:" + v4, false, false, false},
        {"empty", "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(is_uuid_v4(c.text), c.uuid_v4);
        EXPECT_EQ(is_canonical_uuid_v4(c.text), c.canonical_v4);
        EXPECT_EQ(parse_export_family_id(c.text).has_value(), c.export_family);
    }
}

TEST(OperationIds, tickets_are_new_canonical_version_4_uuids) {
    const std::string first = new_ticket();
    const std::string second = new_ticket();
    EXPECT_TRUE(is_canonical_uuid_v4(first));
    EXPECT_NE(first, second);
    // Index 19 is the first digit of the fourth group (8 + 1 + 4 + 1 + 4 + 1). It is checked by
    // hand because the canonical rule accepts any variant, while a new ticket must carry the
    // standard one.
    EXPECT_TRUE(first[19] == '8' || first[19] == '9' || first[19] == 'a' || first[19] == 'b');
}

TEST(Generations, only_plain_decimal_64_bit_texts_are_generations) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    // 18446744073709551615 is the largest 64-bit value and the next row is one more. Both have 20
    // digits, so counting digits is not enough to catch overflow. Zero and leading zeros are
    // refused, which leaves exactly one text for each generation.
    const Case cases[] = {
        {"1", 1},
        {"42", 42},
        {"18446744073709551615", 18446744073709551615ULL},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"100000000000000000000", std::nullopt},
        {"0", std::nullopt},
        {"01", std::nullopt},
        {"007", std::nullopt},
        {"+5", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_operation_generation(c.text), c.value);
    }
    EXPECT_EQ(format_generation(1), "1");
    EXPECT_EQ(format_generation(18446744073709551615ULL), "18446744073709551615");
}

TEST(OperationHandles, the_deadline_instant_itself_has_passed) {
    const Deadline deadline = Clock::now() + std::chrono::seconds(5);
    const OperationHandle handle("id", deadline, 1);
    // Passing the instant in makes the edge exact, whatever the real clock says: live one
    // nanosecond before the deadline, no longer live at it.
    EXPECT_TRUE(handle.is_live(deadline - std::chrono::nanoseconds(1)));
    EXPECT_FALSE(handle.is_live(deadline));
}

TEST(OperationHandles, clones_share_one_cancellation) {
    const OperationHandle handle("id", Clock::now() + std::chrono::seconds(5), 7);
    const OperationHandle clone = handle;  // NOLINT(performance-unnecessary-copy-initialization)
    // Subscribing through the copy and cancelling through the original shows that the state is
    // shared and not copied with the handle.
    CancelReceiver receiver = clone.subscribe();
    EXPECT_TRUE(clone.is_live());
    handle.cancel();
    EXPECT_FALSE(clone.is_live());
    EXPECT_TRUE(receiver.value());
    // The key is the id and the generation, and being cancelled does not change it. The other
    // handles use the same deadline, so only the generation or the letter case of the id can make
    // them differ.
    EXPECT_TRUE(handle.same_key(clone));
    EXPECT_FALSE(handle.same_key(OperationHandle("id", handle.deadline(), 8)));
    EXPECT_FALSE(handle.same_key(OperationHandle("ID", handle.deadline(), 7)));
}

TEST(RecentIds, an_id_stays_blocked_for_128_later_ids) {
    RecentIds ring;
    ring.add("first");
    // With "first" these 127 ids make 128 entries, so the ring is full but has dropped nothing
    // yet.
    for (int i = 0; i < 127; ++i) {
        ring.add("id-" + std::to_string(i));
    }
    EXPECT_TRUE(ring.contains("first"));
    // The 129th id pushes out the oldest entry only: "first" goes, "id-0" stays and the size
    // remains at the capacity.
    ring.add("last");
    EXPECT_FALSE(ring.contains("first"));
    EXPECT_TRUE(ring.contains("id-0"));
    EXPECT_EQ(ring.size(), RecentIds::k_capacity);
}

}  // namespace
}  // namespace qb::core
