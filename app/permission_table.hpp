// The compiled-in permission table of the window "main": the allowed plugin commands, their
// URL scopes built from the service host, and the plugins' permission manifests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "webhost/permissions.hpp"

namespace qb::app {

// Scope references of the grants.
inline constexpr std::uint32_t k_scope_http_fetch = 1;
inline constexpr std::uint32_t k_scope_http_fetch_cancel = 2;
inline constexpr std::uint32_t k_scope_http_fetch_send = 3;
inline constexpr std::uint32_t k_scope_http_fetch_read_body = 4;
inline constexpr std::uint32_t k_scope_http_fetch_cancel_body = 5;
inline constexpr std::uint32_t k_scope_opener_open_url = 6;

// "https://<host>/api/*": any https URL on the service host whose path begins with "/api/".
std::string service_api_pattern(std::string_view service_host);
// "https://<host>/**": any https URL on the service host.
std::string service_site_pattern(std::string_view service_host);

// The table for this build's service host.
webhost::PermissionTable make_permission_table();

// The same table with the scopes built for another host (a test service on loopback).
webhost::PermissionTable make_permission_table(std::string_view service_host);

}  // namespace qb::app
