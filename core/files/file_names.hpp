// Names of files that the broker writes or hands to the page: the rule for a save target's
// name, and the safe name of a picked image.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/file_records.hpp"

namespace qb::core {

// A plain file name of the kind's extension that no system treats specially: a dot, no reserved
// device name before the first dot, at most 120 bytes, not starting with "." nor ending with "."
// or " ", no control character and none of / \ : < > " | ? *, valid UTF-8.
bool check_save_file_name(std::string_view name, SaveKind kind);

// The name without its last extension, as a file-name stem: a name whose only "." is its first
// character keeps its whole text. Nothing for "", "." and "..".
std::optional<std::string_view> file_stem(std::string_view file_name);

// The name that the page gets for the image at 1-based `position`: the picked file's stem
// ("Quillbrook-image" when there is none or it is not UTF-8) cleaned and cut to 64 characters,
// then the extension; "Quillbrook-<position>.<extension>" when nothing usable remains.
std::string safe_image_name(std::optional<std::string_view> stem, std::size_t position,
                            std::string_view extension);

}  // namespace qb::core
