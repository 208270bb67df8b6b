// Secrets must never sit in storage that is freed without being wiped.
#include "base/secure.hpp"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Tells by address whether the characters lie within the object's own bytes, where a string with a
// small-buffer optimisation would keep a short text.
bool inside_object(const SecureString& text) {
    const auto* object = reinterpret_cast<const char*>(&text);
    return text.data() >= object && text.data() < object + sizeof(text);
}

TEST(SecureString, characters_never_live_in_the_object_itself) {
    SecureString empty;
    SecureString from_text("short");
    SecureString from_pointer("abc", 2);
    SecureString copied(from_text);
    SecureString moved(std::move(copied));
    SecureString assigned;
    assigned = from_text;
    // Each way of making a string is covered, with texts short enough to tempt an implementation
    // into storing them inline.
    for (const SecureString* text :
         {&empty, &from_text, &from_pointer, &copied, &moved, &assigned}) {
        EXPECT_FALSE(inside_object(*text));
    }
    EXPECT_EQ(moved, "short");
    EXPECT_EQ(from_pointer, "ab");
    // A moved-from string must keep to the rule when it is filled again.
    copied += "reused after the move";
    EXPECT_FALSE(inside_object(copied));
}

}  // namespace
}  // namespace qb
