// Reading a command's named arguments. Every failure carries the framework's one argument text,
// which names the key and the command and says why, so that a page gets the same kind of answer
// from every command before any of the command's own code runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "webhost/json.hpp"

namespace qb::webhost {

std::string argument_error(std::string_view command, std::string_view key, std::string_view why);
// A key that the arguments' object gives more than once.
std::string duplicated_key_error(std::string_view command, std::string_view key);
// Arguments longer than the command takes, refused before a byte of them is parsed, so no key
// can be named.
std::string arguments_too_large_error(std::string_view command, std::size_t limit);

Result<const Json*> arg_value(const Json& args, std::string_view command, std::string_view key);
Result<std::string> arg_string(const Json& args, std::string_view command, std::string_view key);
Result<std::uint8_t> arg_u8(const Json& args, std::string_view command, std::string_view key);
Result<std::uint64_t> arg_u64(const Json& args, std::string_view command, std::string_view key);
Result<bool> arg_bool(const Json& args, std::string_view command, std::string_view key);
Result<const Json*> arg_object(const Json& args, std::string_view command, std::string_view key);

}  // namespace qb::webhost
