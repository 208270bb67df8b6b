/*
 * Turns the build's QB_SERVICE_HOST macro into a function that other files can call.
 */
#include "app/service_host.hpp"

namespace qb::app {

const char* service_host() {
    return QB_SERVICE_HOST;
}

}  // namespace qb::app
