// What the program's test builds share: their options and the "report" command of their
// "qbtest" plugin, which prints one line "REPORT <json>" on standard output and, when its
// arguments hold "quit": true, ends the program.
#pragma once

#include <string>
#include <string_view>

#include "webhost/application.hpp"

namespace qb::testing {

inline constexpr std::string_view k_report_command = "plugin:qbtest|report";

struct HostOptions {
    std::string data_dir;
    std::string page_script;  // the file's text
    int timeout_ms = 60000;
};

// Which flags a build takes besides --data-dir, which every build needs.
struct HostFlags {
    bool timeout = false;               // --timeout-ms N
    bool page_script_required = false;  // --page-script FILE, which every build may take
};

// Flag and value pairs; false on any other flag, a flag without a value or a missing need.
bool parse_host_options(int argc, char** argv, HostFlags flags, HostOptions& options);

// Answers "report" and reports it handled; false for any other command.
bool answer_page_report(webhost::App& app, webhost::Call& call);

}  // namespace qb::testing
