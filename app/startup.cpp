/*
 * Assembles the application from its states, plugins, context and window system, runs its event
 * loop and shuts it down. run_application() calls run_application_with() with empty hooks, and
 * each empty hook selects the default or skips an optional step. The context comes from a helper
 * thread that is joined before the application is built. A failure before the event loop ends the
 * process through fatal(), so the code after each check can rely on having a value.
 */
#include "app/startup.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/context.hpp"
#include "app/internal_plugins.hpp"
#include "app/native_dispatch.hpp"
#include "base/fatal.hpp"
#include "core-host/push_gate.hpp"
#include "core/export/native_export.hpp"
#include "core/files/native_files.hpp"
#include "core/lan/native_lan.hpp"
#include "core/print/native_print.hpp"
#include "platform/save_files.hpp"
#include "platform/web_data.hpp"
#include "platform/web_window_gtk.hpp"
#include "vault/vault_plugin.hpp"
#include "webhost/plugins/dialog.hpp"
#include "webhost/plugins/fs.hpp"
#include "webhost/plugins/http.hpp"
#include "webhost/plugins/opener.hpp"
#include "webhost/runtime.hpp"

namespace qb::app {
namespace {

// The failure text in build_context_on_large_stack() states this size too, so change both
// together.
constexpr std::size_t k_context_stack_size = std::size_t{8} * 1024 * 1024;

// Carries the input to the thread and the result back. It lives on the creator's stack and needs
// no lock, because the creator touches it again only after the join.
struct ContextJob {
    const std::function<Result<webhost::Context>()>* build = nullptr;
    // Stays empty until the thread has stored the outcome, whether that is a context or an error.
    std::optional<Result<webhost::Context>> result;
};

void* build_context_on_thread(void* data) {
    // Named by itself before any work: a name set by the creator could arrive after the build
    // has begun.
    pthread_setname_np(pthread_self(), "gen-context");
    auto* job = static_cast<ContextJob*>(data);
    job->result = (*job->build)();
    return nullptr;
}

// The context is built on a thread with a large stack of its own, which is joined at once.
webhost::Context build_context_on_large_stack(
    const std::function<Result<webhost::Context>()>& build) {
    ContextJob job;
    job.build = &build;
    pthread_attr_t attributes;
    pthread_t thread{};
    // The steps are chained so that each runs only if the one before it succeeded; a thread that
    // was not created must not be joined.
    const bool created =
        pthread_attr_init(&attributes) == 0
        && pthread_attr_setstacksize(&attributes, k_context_stack_size) == 0
        && pthread_create(&thread, &attributes, build_context_on_thread, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!created) {
        fatal("unable to create thread with 8MiB stack");
    }
    // The thread writes into `job` on this stack frame, so the function must not go on before the
    // thread has ended.
    pthread_join(thread, nullptr);
    // The first test is for no outcome at all, the second for an outcome that is an error.
    if (!job.result || !*job.result) {
        fatal("the generated context failed during creation");
    }
    return std::move(*job.result).value();
}

Result<void> setup_nothing(webhost::App& /*app*/) {
    return {};
}

Result<std::unique_ptr<platform::WindowSystem>> default_window_system() {
    // A failure here returns from this function as its error, and no window system is created.
    QB_TRY_ASSIGN(platform::WebDataSpec data, platform::default_web_data(k_identifier));
    // The seams must be in `data` before the window system is created from it.
    hand_download_seams(data);
    return platform::create_gtk_window_system(data, k_identifier);
}

}  // namespace

void hand_download_seams(platform::WebDataSpec& data) {
    // This stores an address, not a copy, so the object has to outlive every user of `data`.
    data.download_files = &platform::system_save_files();
    // The runtime is looked up when work is handed over, not when this function runs.
    data.run_blocking = [](std::function<void()> work) {
        webhost::AsyncRuntime::instance().spawn(std::move(work));
    };
}

int run_application_with(const StartupHooks& hooks) {
    auto created = webhost::Builder::create();
    if (!created) {
        fatal("the application could not start: " + created.error().message);
    }
    webhost::Builder builder = std::move(created).value();

    builder
        .manage(std::make_shared<core::NativeFileBroker>(
            core::FileBrokerSeams{platform::system_file_dialogs(), &platform::system_save_files(),
                                  core::k_file_operation_lifetime}))
        .manage(std::make_shared<core::NativePrintBroker>())
        .manage(std::make_shared<core::NativeLanBroker>())
        .manage(std::make_shared<core::NativeExportBroker>());

    builder.plugin(webhost::make_opener_plugin())
        .plugin(webhost::make_dialog_plugin())
        .plugin(webhost::make_fs_plugin())
        .plugin(vault::make_vault_plugin())
        .plugin(push::make_push_plugin())
        .plugin(make_fold_plugin())
        .plugin(make_lan_internal_plugin())
        .plugin(make_file_export_internal_plugin());
    builder.setup(setup_nothing);
    builder.invoke_handler(dispatch_native_command, native_command_intake);
    builder.plugin(webhost::make_http_plugin());
    // The hook runs after all fixed registrations, so whatever it adds comes last.
    if (hooks.extend) {
        hooks.extend(builder);
    }

    const std::function<Result<webhost::Context>()> build =
        hooks.build_context ? hooks.build_context
                            : std::function<Result<webhost::Context>()>(build_context);
    webhost::Context context = build_context_on_large_stack(build);

    // When the hook is empty or set, the conditional yields a temporary, and binding it to this
    // const reference keeps it alive until the function returns.
    const webhost::WindowSystemFactory& make_system =
        hooks.window_system ? hooks.window_system
                            : webhost::WindowSystemFactory(default_window_system);
    auto built = builder.build(std::move(context), make_system);
    if (!built) {
        fatal("running the application failed: " + built.error().message);
    }
    std::unique_ptr<webhost::App> app = std::move(built).value();
    if (hooks.on_built) {
        hooks.on_built(*app);
    }
    const int exit_code = app->run();
    // Closing the web views and their context first lets the web view write its local storage.
    app->shut_down();
    // The states and plugins are never torn down: detached command tasks may still use them.
    static auto* kept = new std::vector<std::unique_ptr<webhost::App>>();
    // The vector is allocated and never deleted, so static destruction at exit does not reach the
    // applications in it. Each further call in the same process adds one more.
    kept->push_back(std::move(app));
    return exit_code;
}

void run_application() {
    const int exit_code = run_application_with(StartupHooks{});
    // _exit() does not flush the C streams, so buffered output would be lost without this call.
    std::fflush(nullptr);
    ::_exit(exit_code);
}

}  // namespace qb::app
