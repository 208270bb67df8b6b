#include "app/native_export_arguments.hpp"

#include "core/common/bounded_json.hpp"

namespace qb::app::detail {

// Records nest two levels; a little room for what a page might send besides.
constexpr std::size_t k_argument_depth = 16;

Result<webhost::Json> strict_argument(const PageArguments& args, std::string_view key) {
    // The general reader's checks come first, with their texts.
    QB_TRY(webhost::arg_value(args.json(), args.command(), key));
    const std::string_view text = args.payload_text();
    auto strict = core::read_json_text(text, {text.size(), k_argument_depth});
    if (!strict) {
        return fail(webhost::argument_error(args.command(), key,
                                            "a key is given twice or the value nests too deep"));
    }
    return std::move((*strict)[std::string(key)]);
}

}  // namespace qb::app::detail
