/*
 * Demangles a type's runtime name for error messages, falling back to the raw name.
 */
#include "webhost/state_registry.hpp"

#include <cxxabi.h>

#include <cstdlib>

namespace qb::webhost {

std::string readable_type_name(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
    // Safe only after name has copied the text; on failure this frees null, a no-op.
    std::free(
        demangled);  // NOLINT(cppcoreguidelines-no-malloc): the demangler allocates with malloc
    return name;
}

}  // namespace qb::webhost
