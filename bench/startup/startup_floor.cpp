// The floor of the sign-in benchmark: the program's own start-up and window, serving from an
// asset table of its own a React page that only draws the sign-in markup. Like the test build,
// it runs a page script (--page-script) whose "plugin:qbtest|report" call prints one line
// "REPORT <json>" and, when asked, ends the program.
//
//   startup_floor --data-dir DIR --page-script FILE

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/context.hpp"
#include "app/startup.hpp"
#include "platform/web_data.hpp"
#include "platform/web_window_gtk.hpp"

namespace qb::bench::floor {
const webhost::AssetTable& asset_table();
}  // namespace qb::bench::floor

namespace {

struct Options {
    std::string data_dir;
    std::string page_script;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--data-dir") {
            options.data_dir = argv[i + 1];
        } else if (flag == "--page-script") {
            std::ifstream in(argv[i + 1]);
            std::ostringstream text;
            text << in.rdbuf();
            options.page_script = text.str();
        } else {
            return false;
        }
    }
    return (argc % 2) == 1 && !options.data_dir.empty() && !options.page_script.empty();
}

bool report(qb::webhost::App& app, qb::webhost::Call& call) {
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
    call.resolve(qb::webhost::Json(nullptr));
    if (quit) {
        app.window_system().quit(0);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: startup_floor --data-dir DIR --page-script FILE\n";
        return 2;
    }
    qb::app::StartupHooks hooks;
    hooks.window_system = [&options]() -> qb::Result<std::unique_ptr<qb::platform::WindowSystem>> {
        qb::platform::WebDataSpec data{options.data_dir + "/data", options.data_dir + "/cache"};
        QB_TRY(qb::platform::make_private_directories(data.data_directory));
        QB_TRY(qb::platform::make_private_directories(data.cache_directory));
        return qb::platform::create_gtk_window_system(data);
    };
    hooks.build_context = []() -> qb::Result<qb::webhost::Context> {
        QB_TRY_ASSIGN(qb::webhost::Context context, qb::app::build_context());
        context.assets = qb::bench::floor::asset_table();
        context.permissions.allowed["plugin:qbtest|report"] = {
            qb::webhost::CommandGrant{qb::webhost::ExecutionContext::Local, {"*"}, {}, {}}};
        return context;
    };
    hooks.extend = [&options](qb::webhost::Builder& builder) {
        builder.plugin(qb::webhost::Plugin{"qbtest", options.page_script, nullptr, report});
    };
    return qb::app::run_application_with(hooks);
}
