// JSON values of the command bridge. Answers use OrderedJson so that records keep the order in
// which their fields are declared; error records sort their keys themselves.
#pragma once

#include <nlohmann/json.hpp>

namespace qb::webhost {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

}  // namespace qb::webhost
