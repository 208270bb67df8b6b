// The floor of the sign-in benchmark: the program's own start-up and window, serving from an
// asset table of its own a React page that only draws the sign-in markup. Like the test build,
// it runs a page script (--page-script) whose "plugin:qbtest|report" call prints one line
// "REPORT <json>" and, when asked, ends the program.
//
//   startup_floor --data-dir DIR --page-script FILE

#include <iostream>
#include <string>

#include "app/context.hpp"
#include "app/startup.hpp"
#include "platform/web_data.hpp"
#include "platform/web_window_gtk.hpp"
#include "tests/support/page_report.hpp"

namespace qb::bench::floor {
const webhost::AssetTable& asset_table();
}  // namespace qb::bench::floor

int main(int argc, char** argv) {
    qb::testing::HostOptions options;
    if (!qb::testing::parse_host_options(argc, argv, {.page_script_required = true}, options)) {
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
        context.permissions.allowed[std::string(qb::testing::k_report_command)] = {
            qb::webhost::CommandGrant{qb::webhost::ExecutionContext::Local, {"*"}, {}, {}}};
        return context;
    };
    hooks.extend = [&options](qb::webhost::Builder& builder) {
        builder.plugin(qb::webhost::Plugin{"qbtest", options.page_script, nullptr,
                                           qb::testing::answer_page_report});
    };
    return qb::app::run_application_with(hooks);
}
