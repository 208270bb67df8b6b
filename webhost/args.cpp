#include "webhost/args.hpp"

namespace qb::webhost {

std::string argument_error(std::string_view command, std::string_view key, std::string_view why) {
    return "invalid argument `" + std::string(key) + "` of command `" + std::string(command)
           + "`: " + std::string(why);
}

std::string duplicated_key_error(std::string_view command, std::string_view key) {
    return argument_error(command, key, "the key is given twice");
}

std::string arguments_too_large_error(std::string_view command, std::size_t limit) {
    return "invalid arguments of command `" + std::string(command) + "`: longer than the "
           + std::to_string(limit) + " bytes that the command takes";
}

Result<const Json*> arg_value(const Json& args, std::string_view command, std::string_view key) {
    if (!args.is_object()) {
        return fail(argument_error(command, key, "the arguments are not a JSON object"));
    }
    const auto found = args.find(key);
    if (found == args.end()) {
        return fail(argument_error(command, key, "missing required key"));
    }
    return &*found;
}

Result<std::string> arg_string(const Json& args, std::string_view command, std::string_view key) {
    QB_TRY_ASSIGN(const Json* value, arg_value(args, command, key));
    if (!value->is_string()) {
        return fail(argument_error(command, key, "expected a string"));
    }
    return value->get<std::string>();
}

Result<std::uint8_t> arg_u8(const Json& args, std::string_view command, std::string_view key) {
    QB_TRY_ASSIGN(const Json* value, arg_value(args, command, key));
    if (value->is_number_unsigned() && value->get<std::uint64_t>() <= 255U) {
        return static_cast<std::uint8_t>(value->get<std::uint64_t>());
    }
    return fail(argument_error(command, key, "expected an integer from 0 to 255"));
}

Result<std::uint64_t> arg_u64(const Json& args, std::string_view command, std::string_view key) {
    QB_TRY_ASSIGN(const Json* value, arg_value(args, command, key));
    if (value->is_number_unsigned()) {
        return value->get<std::uint64_t>();
    }
    return fail(argument_error(command, key, "expected a non-negative integer"));
}

Result<bool> arg_bool(const Json& args, std::string_view command, std::string_view key) {
    QB_TRY_ASSIGN(const Json* value, arg_value(args, command, key));
    if (!value->is_boolean()) {
        return fail(argument_error(command, key, "expected a boolean"));
    }
    return value->get<bool>();
}

Result<const Json*> arg_object(const Json& args, std::string_view command, std::string_view key) {
    QB_TRY_ASSIGN(const Json* value, arg_value(args, command, key));
    if (!value->is_object()) {
        return fail(argument_error(command, key, "expected an object"));
    }
    return value;
}

}  // namespace qb::webhost
