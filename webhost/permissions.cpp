#include "webhost/permissions.hpp"

#include <algorithm>

namespace qb::webhost {

bool glob_matches(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

namespace {

bool grant_matches(const CommandGrant& grant, std::string_view window_label, bool local_page) {
    if (grant.context == ExecutionContext::Local && !local_page) {
        return false;
    }
    return std::any_of(grant.windows.begin(), grant.windows.end(), [&](const std::string& pattern) {
        return glob_matches(pattern, window_label);
    });
}

}  // namespace

PermissionDecision check_command(const PermissionTable& table, std::string_view command,
                                 std::string_view window_label, bool local_page) {
    PermissionDecision decision;
    if (auto denied = table.denied.find(command); denied != table.denied.end()) {
        for (const auto& grant : denied->second) {
            if (grant_matches(grant, window_label, local_page)) {
                return decision;
            }
        }
    }
    const auto entry = table.allowed.find(command);
    if (entry == table.allowed.end()) {
        return decision;
    }
    for (const auto& grant : entry->second) {
        if (!grant_matches(grant, window_label, local_page)) {
            continue;
        }
        decision.allowed = true;
        if (grant.scope) {
            if (auto scope = table.scopes.find(*grant.scope); scope != table.scopes.end()) {
                decision.scopes.allow.insert(decision.scopes.allow.end(),
                                             scope->second.allow.begin(),
                                             scope->second.allow.end());
                decision.scopes.deny.insert(decision.scopes.deny.end(), scope->second.deny.begin(),
                                            scope->second.deny.end());
            }
        }
    }
    return decision;
}

}  // namespace qb::webhost
