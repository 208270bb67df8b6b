#include "vault/vault_record.hpp"

#include <array>

#include "base/strict_json.hpp"
#include "vault/json_text.hpp"

namespace qb::vault {
namespace {

bool is_token_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
           || c == '.' || c == '_';
}

std::string_view text_of(std::span<const std::byte> bytes) {
    return as_text(bytes);
}

JsonReader::Field text_field(std::string_view name, SecureString& out) {
    return {name, [&out](JsonReader& reader) { return reader.read_string(out); }};
}

// A token that breaks its rule is wiped where it was read, and the whole read fails.
JsonReader::Field token_field(SecureString& out) {
    return {"token", [&out](JsonReader& reader) {
                if (!reader.read_string(out)) {
                    return false;
                }
                if (!passes_token_rule(out)) {
                    wipe_string(out);
                    return false;
                }
                return true;
            }};
}

// Counts the scalar values of valid UTF-8 and rejects the control ranges.
bool scalar_values_pass(std::string_view text, std::size_t& count) {
    count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::uint32_t code_point = 0;
        std::size_t length = 1;
        if (lead < 0x80) {
            code_point = lead;
        } else if ((lead & 0xE0U) == 0xC0U) {
            length = 2;
            code_point = lead & 0x1FU;
        } else if ((lead & 0xF0U) == 0xE0U) {
            length = 3;
            code_point = lead & 0x0FU;
        } else {
            length = 4;
            code_point = lead & 0x07U;
        }
        if (text.size() - at < length) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            code_point = (code_point << 6U) | (static_cast<unsigned char>(text[at + i]) & 0x3FU);
        }
        if (code_point <= 0x1F || (code_point >= 0x7F && code_point <= 0x9F)) {
            return false;
        }
        at += length;
        ++count;
    }
    return true;
}

}  // namespace

bool passes_token_rule(std::string_view token) {
    if (token.empty() || token.size() > k_max_token_bytes) {
        return false;
    }
    for (const char c : token) {
        if (!is_token_character(c)) {
            return false;
        }
    }
    return true;
}

bool passes_id_rule(std::string_view id) {
    std::size_t count = 0;
    // The readers hand over valid UTF-8 only.
    return !id.empty() && scalar_values_pass(id, count) && count <= k_max_id_characters;
}

bool is_no_args(std::span<const std::byte> value) {
    JsonReader reader(text_of(value));
    if (!reader.read_null() && !reader.read_record({})) {
        return false;
    }
    return reader.at_end();
}

std::optional<PutArgs> read_put_args(std::span<const std::byte> value) {
    PutArgs args;
    const std::array fields{
        token_field(args.token),
        text_field("user_id", args.user_id),
        text_field("school_id", args.school_id),
    };
    JsonReader reader(text_of(value));
    if (!reader.read_record(fields) || !reader.at_end()) {
        return std::nullopt;
    }
    return args;
}

std::optional<Record> read_record(std::span<const std::byte> blob) {
    Record record;
    const std::array fields{
        JsonReader::Field{"v",
                          [&record](JsonReader& reader) {
                              std::uint64_t v = 0;
                              if (!reader.read_unsigned(v) || v > UINT8_MAX) {
                                  return false;
                              }
                              record.v = static_cast<std::uint8_t>(v);
                              return true;
                          }},
        token_field(record.token),
        text_field("user_id", record.user_id),
        text_field("school_id", record.school_id),
        JsonReader::Field{
            "saved_at",
            [&record](JsonReader& reader) { return reader.read_unsigned(record.saved_at); }},
    };
    JsonReader reader(text_of(blob));
    if (!reader.read_record(fields) || !reader.at_end()) {
        return std::nullopt;
    }
    return record;
}

SecureBytes build_record(std::string_view token, std::string_view user_id,
                         std::string_view school_id, std::uint64_t saved_at) {
    // Reserved so that escaping can never make the buffer grow.
    JsonText text(token.size() + 6 * (user_id.size() + school_id.size()) + 128);
    text.raw("{\"v\":");
    text.number(k_record_version);
    text.raw(",\"token\":");
    text.string(token);
    text.raw(",\"user_id\":");
    text.string(user_id);
    text.raw(",\"school_id\":");
    text.string(school_id);
    text.raw(",\"saved_at\":");
    text.number(saved_at);
    text.raw("}");
    return std::move(text).take();
}

SecureBytes build_get_response(const Record& record) {
    JsonText text(record.token.size() + 6 * (record.user_id.size() + record.school_id.size())
                  + 128);
    text.raw("{\"token\":");
    text.string(record.token);
    text.raw(",\"user_id\":");
    text.string(record.user_id);
    text.raw(",\"school_id\":");
    text.string(record.school_id);
    text.raw(",\"saved_at\":");
    text.number(record.saved_at);
    text.raw("}");
    return std::move(text).take();
}

}  // namespace qb::vault
