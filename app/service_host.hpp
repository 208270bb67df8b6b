// The school service's host name that this build talks to, fixed when it is built.
#pragma once

namespace qb::app {

// The service host compiled into this build (QB_SERVICE_HOST).
const char* service_host();

}  // namespace qb::app
