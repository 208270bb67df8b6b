// A plugin's command table: one row per command its manifest names, in the order in which a
// call's name is compared with them. The manifest is made from the table, so that a command is
// named once. A row without an answer is granted but not implemented: the plugin does not take
// the call and the framework answers "not found".
#pragma once

#include <ranges>
#include <string_view>
#include <vector>

#include "webhost/manifest.hpp"

namespace qb::webhost {

template <typename Answer>
struct CommandRow {
    std::string_view name;
    Answer answer = nullptr;
};

// The first row named `name`, or nullptr.
template <typename Table>
const std::ranges::range_value_t<Table>* find_command_row(const Table& table,
                                                          std::string_view name) {
    for (const auto& row : table) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

template <typename Table>
std::vector<std::string_view> command_names(const Table& table) {
    std::vector<std::string_view> names;
    for (const auto& row : table) {
        names.push_back(row.name);
    }
    return names;
}

template <typename Table>
PermissionManifest table_manifest(const Table& table, DefaultSet default_set) {
    return command_manifest(command_names(table), default_set);
}

}  // namespace qb::webhost
