// The test build of the program: the same start-up and libraries as the shipped one, plus what
// window tests need. A page script (given with --page-script) runs in every page of the
// application and reports back through the "qbtest" plugin, whose "report" command prints one
// line "REPORT <json>" on standard output and, when asked, ends the program; its "echo_bytes"
// command answers the bytes it was sent; its "downloads" command answers the names in the user's
// download folder and in the folder where downloads are staged; its "download_notice" command
// answers what the main window's download notice shows.
//
//   quillbrook-school-testhost --data-dir DIR [--page-script FILE] [--timeout-ms N]

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/context.hpp"
#include "app/startup.hpp"
#include "platform/web_data.hpp"
#include "platform/web_window_gtk.hpp"
#include "tests/support/page_report.hpp"
#include "tests/support/watchdog.hpp"

namespace {

std::string staging_directory(const qb::testing::HostOptions& options) {
    return options.data_dir + "/download-staging";
}

qb::webhost::Json names_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        names.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return qb::webhost::Json(names);
}

// The downloads being staged: the files in the staging folder, without the instances' locks.
qb::webhost::Json staged_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file() && !it->path().string().ends_with(".lock")) {
            names.push_back(std::filesystem::relative(it->path(), folder).string());
        }
    }
    std::sort(names.begin(), names.end());
    return qb::webhost::Json(names);
}

bool report(const qb::testing::HostOptions& options, qb::webhost::App& app,
            qb::webhost::Call& call) {
    if (call.command() == "downloads") {
        call.resolve(qb::webhost::Json{{"saved", names_in(qb::platform::user_download_directory())},
                                       {"staged", staged_in(staging_directory(options))}});
        return true;
    }
    if (call.command() == "download_notice") {
        // The widgets are read on the main thread, which answers the call.
        auto shared = std::make_shared<qb::webhost::Call>(std::move(call));
        app.window_system().post([&app, shared] {
            qb::platform::DownloadNoticeState state;
            if (const auto* window = app.window_system().find_window("main")) {
                state = qb::platform::shown_download_notice(*window);
            }
            shared->resolve(qb::webhost::Json{{"shown", state.shown},
                                              {"text", state.text},
                                              {"offersFolder", state.offers_folder}});
        });
        return true;
    }
    if (call.command() == "echo_bytes") {
        qb::SecureBytes copy(call.payload().begin(), call.payload().end());
        call.resolve_bytes(std::move(copy));
        return true;
    }
    return qb::testing::answer_page_report(app, call);
}

}  // namespace

int main(int argc, char** argv) {
    qb::testing::HostOptions options;
    if (!qb::testing::parse_host_options(argc, argv, {.timeout = true}, options)) {
        std::cerr << "usage: quillbrook-school-testhost --data-dir DIR [--page-script FILE] "
                     "[--timeout-ms N]\n";
        return 2;
    }
    qb::app::StartupHooks hooks;
    hooks.window_system = [&options]() -> qb::Result<std::unique_ptr<qb::platform::WindowSystem>> {
        qb::platform::WebDataSpec data{options.data_dir + "/data", options.data_dir + "/cache",
                                       qb::platform::user_download_directory(),
                                       staging_directory(options)};
        qb::app::hand_download_seams(data);
        QB_TRY(qb::platform::make_private_directories(data.data_directory));
        QB_TRY(qb::platform::make_private_directories(data.cache_directory));
        return qb::platform::create_gtk_window_system(data, qb::app::k_identifier);
    };
    hooks.build_context = []() -> qb::Result<qb::webhost::Context> {
        QB_TRY_ASSIGN(qb::webhost::Context context, qb::app::build_context());
        for (const std::string_view command :
             {qb::testing::k_report_command, std::string_view("plugin:qbtest|echo_bytes"),
              std::string_view("plugin:qbtest|downloads"),
              std::string_view("plugin:qbtest|download_notice")}) {
            context.permissions.allowed[std::string(command)] = {
                qb::webhost::CommandGrant{qb::webhost::ExecutionContext::Local, {"*"}, {}, {}}};
        }
        return context;
    };
    hooks.extend = [&options](qb::webhost::Builder& builder) {
        std::optional<std::string> script;
        if (!options.page_script.empty()) {
            script = options.page_script;
        }
        builder.plugin(qb::webhost::Plugin{
            "qbtest", script, nullptr, [&options](qb::webhost::App& app, qb::webhost::Call& call) {
                return report(options, app, call);
            }});
    };
    qb::testing::end_after(std::chrono::milliseconds(options.timeout_ms), "testhost");
    return qb::app::run_application_with(hooks);
}
