#pragma once

namespace qb::core {

// The broker's state, created at start-up and kept until exit.
struct NativeExportBroker {};

}  // namespace qb::core
