#include "core-host/native_push_plugin.hpp"

namespace qb::push {

webhost::Plugin make_push_plugin() {
    return webhost::Plugin{"quillbrook-push", std::nullopt, nullptr, nullptr};
}

}  // namespace qb::push
