/*
 * Reads a test host's command line and answers the page's report command. Options come as flag and
 * value pairs, and what is required is checked once at the end. A report is printed, then
 * answered, and only then may it end the loop.
 */
#include "tests/support/page_report.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qb::testing {

bool parse_host_options(int argc, char** argv, HostFlags flags, HostOptions& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--data-dir") {
            options.data_dir = value;
        } else if (flag == "--page-script") {
            std::ifstream in(value);
            std::ostringstream text;
            text << in.rdbuf();
            options.page_script = text.str();
        } else if (flag == "--timeout-ms" && flags.timeout) {
            options.timeout_ms = std::stoi(value);
        } else {
            return false;
        }
    }
    // An odd argc means full pairs: `host --data-dir d` gives 3, while one more flag without a
    // value gives 4 and fails. An unreadable script leaves an empty text, which fails only where a
    // script is required.
    return (argc % 2) == 1 && !options.data_dir.empty()
           && (!flags.page_script_required || !options.page_script.empty());
}

bool answer_page_report(webhost::App& app, webhost::Call& call) {
    if (call.command() != "report") {
        return false;
    }
    auto args = call.args();
    if (!args) {
        call.reject_text(args.error().message);
        return true;
    }
    std::printf("REPORT %s\n", (*args)->dump().c_str());
    std::fflush(stdout);
    const bool quit = (*args)->value("quit", false);
    call.resolve(webhost::Json(nullptr));
    if (quit) {
        app.window_system().quit(0);
    }
    return true;
}

}  // namespace qb::testing
