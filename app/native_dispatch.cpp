#include "app/native_dispatch.hpp"

#include <array>
#include <string_view>

#include "core/committed_save.hpp"
#include "core/image_selection.hpp"
#include "core/native_files.hpp"
#include "core/save_target.hpp"
#include "webhost/args.hpp"

namespace qb::app {
namespace {

using webhost::App;
using webhost::Call;
using webhost::Json;
using webhost::OrderedJson;

// The page's named arguments, read with the framework's argument texts. A payload that is not a
// JSON object fails every key the same way.
class Arguments {
  public:
    explicit Arguments(Call& call) : m_command(call.name()) {
        auto parsed = call.args();
        m_args = parsed ? *parsed : &m_not_an_object;
    }

    Result<std::string> text(std::string_view key) const {
        return webhost::arg_string(*m_args, m_command, key);
    }

    // A long text (a document's Base64), read where it lies in the parsed arguments.
    Result<std::string_view> text_in_place(std::string_view key) const {
        QB_TRY_ASSIGN(const Json* value, webhost::arg_value(*m_args, m_command, key));
        if (!value->is_string()) {
            QB_TRY(webhost::arg_string(*m_args, m_command, key));
        }
        return std::string_view(value->get_ref<const std::string&>());
    }

    Result<core::SaveKind> save_kind(std::string_view key) const {
        QB_TRY_ASSIGN(const std::string text, this->text(key));
        if (const auto kind = core::parse_save_kind(text)) {
            return *kind;
        }
        return fail(webhost::argument_error(m_command, key, "expected \"pdf\" or \"csv\""));
    }

  private:
    std::string m_command;
    const Json* m_args = nullptr;
    Json m_not_an_object;
};

Result<std::shared_ptr<webhost::Window>> calling_window(const Call& call) {
    if (!call.window()) {
        return fail(webhost::argument_error(call.name(), "window", "the caller is not a window"));
    }
    return call.window();
}

template <typename State>
Result<std::shared_ptr<State>> broker_state(const App& app, const Call& call) {
    if (auto state = app.state<State>()) {
        return state;
    }
    return fail(webhost::argument_error(call.name(), "state", "the state is not managed"));
}

void answer(Call& call, const Result<OrderedJson>& result) {
    if (result) {
        call.resolve(*result);
    } else {
        call.reject_text(result.error().message);
    }
}

template <typename Record>
Result<OrderedJson> as_json(Result<Record> record) {
    QB_TRY_ASSIGN(const Record value, std::move(record));
    return core::to_json(value);
}

// 1
void file_capabilities(App& /*app*/, Call& call) {
    answer(call, [&]() -> Result<OrderedJson> {
        QB_TRY_ASSIGN(const auto window, calling_window(call));
        return as_json(core::native_file_capabilities(*window));
    }());
}

// 2
void begin_file_operation(App& app, Call& call) {
    answer(call, [&]() -> Result<OrderedJson> {
        QB_TRY_ASSIGN(const auto window, calling_window(call));
        QB_TRY_ASSIGN(const auto state, broker_state<core::NativeFileBroker>(app, call));
        const Arguments args(call);
        QB_TRY_ASSIGN(const std::string operation_id, args.text("operationId"));
        return as_json(core::native_begin_file_operation(*window, state, operation_id,
                                                         app.runtime().executor()));
    }());
}

// 3
struct SaveTargetArguments {
    std::shared_ptr<webhost::Window> window;
    std::shared_ptr<core::NativeFileBroker> state;
    std::string operation_id;
    std::string generation;
    std::string filename;
    core::SaveKind kind = core::SaveKind::Pdf;
};

Result<SaveTargetArguments> read_save_target_arguments(const App& app, Call& call) {
    SaveTargetArguments read;
    QB_TRY_ASSIGN(read.window, calling_window(call));
    QB_TRY_ASSIGN(read.state, broker_state<core::NativeFileBroker>(app, call));
    const Arguments args(call);
    QB_TRY_ASSIGN(read.operation_id, args.text("operationId"));
    QB_TRY_ASSIGN(read.generation, args.text("generation"));
    QB_TRY_ASSIGN(read.filename, args.text("filename"));
    QB_TRY_ASSIGN(read.kind, args.save_kind("kind"));
    return read;
}

asio::awaitable<void> select_save_target(App* app, Call call) {
    auto read = read_save_target_arguments(*app, call);
    if (!read) {
        call.reject_text(read.error().message);
        co_return;
    }
    auto selection = co_await core::native_select_save_target(
        std::move(read->window), std::move(read->state), std::move(read->operation_id),
        std::move(read->generation), std::move(read->filename), read->kind);
    answer(call, as_json(std::move(selection)));
}

// 4
void commit_save(App& app, Call& call) {
    answer(call, [&]() -> Result<OrderedJson> {
        QB_TRY_ASSIGN(const auto window, calling_window(call));
        QB_TRY_ASSIGN(const auto state, broker_state<core::NativeFileBroker>(app, call));
        const Arguments args(call);
        QB_TRY_ASSIGN(const std::string operation_id, args.text("operationId"));
        QB_TRY_ASSIGN(const std::string generation, args.text("generation"));
        QB_TRY_ASSIGN(const std::string ticket, args.text("ticket"));
        QB_TRY_ASSIGN(const std::string_view content, args.text_in_place("contentBase64"));
        return as_json(
            core::native_commit_save(*window, *state, operation_id, generation, ticket, content));
    }());
}

// 5
void cancel_file_operation(App& app, Call& call) {
    answer(call, [&]() -> Result<OrderedJson> {
        QB_TRY_ASSIGN(const auto window, calling_window(call));
        QB_TRY_ASSIGN(const auto state, broker_state<core::NativeFileBroker>(app, call));
        const Arguments args(call);
        QB_TRY_ASSIGN(const std::string operation_id, args.text("operationId"));
        QB_TRY_ASSIGN(const std::string generation, args.text("generation"));
        QB_TRY_ASSIGN(const bool cancelled, core::native_cancel_file_operation(
                                                *window, *state, operation_id, generation));
        return OrderedJson(cancelled);
    }());
}

// 6
asio::awaitable<void> pick_images(App* app, Call call) {
    auto read = [&]() -> Result<SaveTargetArguments> {
        SaveTargetArguments read_args;
        QB_TRY_ASSIGN(read_args.window, calling_window(call));
        QB_TRY_ASSIGN(read_args.state, broker_state<core::NativeFileBroker>(*app, call));
        const Arguments args(call);
        QB_TRY_ASSIGN(read_args.operation_id, args.text("operationId"));
        QB_TRY_ASSIGN(read_args.generation, args.text("generation"));
        return read_args;
    }();
    if (!read) {
        call.reject_text(read.error().message);
        co_return;
    }
    auto selection = co_await core::native_pick_images(
        std::move(read->window), std::move(read->state), std::move(read->operation_id),
        std::move(read->generation));
    answer(call, as_json(std::move(selection)));
}

// 7: the image's bytes go back as they are, not as JSON.
void read_selected_image(App& app, Call& call) {
    auto bytes = [&]() -> Result<SecureBytes> {
        QB_TRY_ASSIGN(const auto window, calling_window(call));
        QB_TRY_ASSIGN(const auto state, broker_state<core::NativeFileBroker>(app, call));
        const Arguments args(call);
        QB_TRY_ASSIGN(const std::string operation_id, args.text("operationId"));
        QB_TRY_ASSIGN(const std::string generation, args.text("generation"));
        QB_TRY_ASSIGN(const std::string ticket, args.text("ticket"));
        return core::native_read_selected_image(*window, *state, operation_id, generation, ticket);
    }();
    if (bytes) {
        call.resolve_bytes(std::move(bytes).value());
    } else {
        call.reject_text(bytes.error().message);
    }
}

enum class Runs { Inline, Task };
using Body = void (*)(App&, Call&);
using CoroutineBody = asio::awaitable<void> (*)(App*, Call);

struct NativeCommand {
    std::string_view name;
    Runs runs;
    // Neither: the broker's commands are not built yet, so the name is not handled at all
    // rather than answered with anything made up.
    Body body = nullptr;
    CoroutineBody coroutine = nullptr;
};

// In the order in which the names are compared.
constexpr std::array<NativeCommand, 29> k_commands{{
    {"native_file_capabilities", Runs::Inline, file_capabilities},
    {"native_begin_file_operation", Runs::Inline, begin_file_operation},
    {"native_select_save_target", Runs::Task, nullptr, select_save_target},
    {"native_commit_save", Runs::Task, commit_save},
    {"native_cancel_file_operation", Runs::Inline, cancel_file_operation},
    {"native_pick_images", Runs::Task, nullptr, pick_images},
    {"native_read_selected_image", Runs::Inline, read_selected_image},
    {"native_print_capabilities", Runs::Inline},
    {"native_select_print_settings", Runs::Task},
    {"native_commit_print", Runs::Task},
    {"native_cancel_print", Runs::Inline},
    {"native_lan_capabilities", Runs::Inline},
    {"native_lan_begin", Runs::Task},
    {"native_lan_discover", Runs::Task},
    {"native_lan_manual_target", Runs::Task},
    {"native_lan_probe", Runs::Task},
    {"native_lan_cancel", Runs::Inline},
    {"native_export_capabilities", Runs::Task},
    {"native_export_begin", Runs::Task},
    {"native_export_prepare", Runs::Task},
    {"native_export_status", Runs::Task},
    {"native_export_present", Runs::Task},
    {"native_export_cancel", Runs::Task},
    {"native_share_capabilities", Runs::Task},
    {"native_share_begin", Runs::Task},
    {"native_share_prepare", Runs::Task},
    {"native_share_status", Runs::Task},
    {"native_share_present", Runs::Task},
    {"native_share_cancel", Runs::Task},
}};

}  // namespace

bool dispatch_native_command(webhost::App& app, webhost::Call& call) {
    for (const NativeCommand& command : k_commands) {
        if (call.name() != command.name) {
            continue;
        }
        if (command.runs == Runs::Inline && command.body != nullptr) {
            command.body(app, call);
            return true;
        }
        if (command.coroutine != nullptr) {
            app.runtime().spawn(command.coroutine(&app, std::move(call)));
            return true;
        }
        if (command.body != nullptr) {
            // The task owns the whole call and answers it when it ends; nothing keeps a handle.
            auto owned = std::make_shared<Call>(std::move(call));
            app.runtime().spawn([&app, owned, body = command.body] { body(app, *owned); });
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace qb::app
