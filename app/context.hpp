// The compiled-in application context: identity, window "main", content-security policy, build
// settings, permission tables and the embedded asset table.
#pragma once

#include <string>

#include "webhost/context.hpp"

namespace qb::app {

inline constexpr const char* k_identifier = "com.tovin.quillbrook.school";
inline constexpr const char* k_product_name = "Quillbrook School";
inline constexpr const char* k_version = "2.1.1";

// The policy text before the asset protocol adds the script digests.
std::string content_security_policy();

// The embedded asset table that the build generated.
const webhost::AssetTable& embedded_assets();

Result<webhost::Context> build_context();

}  // namespace qb::app
