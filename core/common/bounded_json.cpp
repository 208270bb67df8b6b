/*
 * Builds a Json value from text by recursive descent and, as a separate step, measures a finished
 * value against fixed limits. read_json_text tests the length and then lets one ValueReader walk
 * the text from front to back; each failure travels up as nullopt, so no partial value gets out.
 * bounded_json_ok works on the built tree and shares one budget across its whole recursion. The
 * two nesting limits are independent: the caller picks the reader's, while k_max_depth belongs to
 * the walk.
 */
#include "core/common/bounded_json.hpp"

#include "base/strict_json.hpp"

namespace qb::core {
namespace {

using webhost::Json;

constexpr std::size_t k_max_depth = 9;
constexpr std::size_t k_max_members = 16;
constexpr std::size_t k_max_key_bytes = 64;
constexpr std::size_t k_max_text_bytes = 1024;

class ValueReader {
  public:
    ValueReader(std::string_view text, std::size_t max_depth)
        : m_reader(text), m_max_depth(max_depth) {}

    std::optional<Json> read_document() {
        auto value = read_value(0);
        // Text left over after the value, such as a second value, makes the whole document
        // invalid.
        if (!value || !m_reader.at_end()) {
            return std::nullopt;
        }
        return value;
    }

  private:
    std::optional<Json> read_value(std::size_t depth) {
        switch (m_reader.peek_next()) {
            case '{':
                return read_object(depth);
            case '[':
                return read_array(depth);
            case '"': {
                SecureString text;
                if (!m_reader.read_string(text)) {
                    return std::nullopt;
                }
                return Json(std::string(text.begin(), text.end()));
            }
            case 't':
                return word("true", Json(true));
            case 'f':
                return word("false", Json(false));
            case 'n':
                return word("null", Json(nullptr));
            default:
                return read_number();
        }
    }

    std::optional<Json> word(std::string_view text, Json value) {
        if (!m_reader.read_word(text)) {
            return std::nullopt;
        }
        return value;
    }

    std::optional<Json> read_number() {
        JsonReader::Number number;
        if (!m_reader.read_number(number)) {
            return std::nullopt;
        }
        if (number.integral && !number.negative) {
            return Json(number.magnitude);
        }
        // The lowest signed 64-bit integer has the magnitude 2^63, one more than the highest, so
        // the comparison is made unsigned. For -5 the unsigned 0 - 5 wraps to 2^64 - 5, which the
        // cast turns into -5. A negative integer below -2^63 does not fit and goes on as floating
        // point.
        constexpr std::uint64_t k_most_negative = std::uint64_t{1} << 63U;
        if (number.integral && number.magnitude <= k_most_negative) {
            return Json(static_cast<std::int64_t>(0 - number.magnitude));
        }
        return Json(number.value);
    }

    std::optional<Json> read_object(std::size_t depth) {
        // Only containers are tested against the depth: with a limit of 1 an object at depth 0 may
        // hold numbers, but no further object or array. The test also bounds the recursion.
        if (depth >= m_max_depth || !m_reader.consume('{')) {
            return std::nullopt;
        }
        Json object = Json::object();
        if (m_reader.consume('}')) {
            return object;
        }
        // After a comma the loop demands another key, so a trailing comma fails.
        do {
            SecureString key;
            if (!m_reader.read_string(key) || !m_reader.consume(':')) {
                return std::nullopt;
            }
            std::string name(key.begin(), key.end());
            // Tested before emplace, which would keep the first value and drop the second without
            // a sign.
            if (object.contains(name)) {
                return std::nullopt;
            }
            auto value = read_value(depth + 1);
            if (!value) {
                return std::nullopt;
            }
            object.emplace(std::move(name), std::move(*value));
        } while (m_reader.consume(','));
        if (!m_reader.consume('}')) {
            return std::nullopt;
        }
        return object;
    }

    std::optional<Json> read_array(std::size_t depth) {
        if (depth >= m_max_depth || !m_reader.consume('[')) {
            return std::nullopt;
        }
        Json array = Json::array();
        if (m_reader.consume(']')) {
            return array;
        }
        do {
            auto value = read_value(depth + 1);
            if (!value) {
                return std::nullopt;
            }
            array.push_back(std::move(*value));
        } while (m_reader.consume(','));
        if (!m_reader.consume(']')) {
            return std::nullopt;
        }
        return array;
    }

    JsonReader m_reader;
    std::size_t m_max_depth;
};

// Takes `cost` units, or fails when fewer are left.
bool spend(std::uint64_t& budget, std::size_t cost) {
    // Compared first because the unsigned subtraction would wrap around; a failure leaves the
    // budget as it was.
    if (budget < cost) {
        return false;
    }
    budget -= cost;
    return true;
}

}  // namespace

std::optional<Json> read_json_text(std::string_view text, JsonTextLimits limits) {
    if (text.size() > limits.max_bytes) {
        return std::nullopt;
    }
    return ValueReader(text, limits.max_depth).read_document();
}

// An object with the key "a" and the text "xy" costs 5: one for the object, one for the key's
// byte, one for the text value and two for its bytes. A failed walk leaves the budget partly
// spent, so it cannot be reused for another value.
bool bounded_json_ok(const Json& value, std::size_t depth, std::uint64_t& budget) {
    // Unlike in the reader, plain values are tested too: a number at depth 8 passes, one at depth
    // 9 fails.
    if (depth >= k_max_depth || budget == 0) {
        return false;
    }
    budget -= 1;
    if (value.is_object()) {
        if (value.size() > k_max_members) {
            return false;
        }
        for (const auto& [key, member] : value.items()) {
            if (key.size() > k_max_key_bytes || !spend(budget, key.size())
                || !bounded_json_ok(member, depth + 1, budget)) {
                return false;
            }
        }
        return true;
    }
    if (value.is_array()) {
        if (value.size() > k_max_members) {
            return false;
        }
        for (const Json& item : value) {
            if (!bounded_json_ok(item, depth + 1, budget)) {
                return false;
            }
        }
        return true;
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return text.size() <= k_max_text_bytes && spend(budget, text.size());
    }
    return true;
}

}  // namespace qb::core
