// The one path from a page's call to a native command's body. A command is one row of the
// dispatcher's table: its name, inline or task, the body and the keys of its page arguments. The
// body's parameters say what it receives: the calling window first, then the broker state when
// the row names one, then one parameter per page argument, typed by what the page must send
// (see PageArgument), with the runtime's executor wherever the body asks for one. They are read
// in that order, the first that fails rejects the call with the framework's text, and the body
// runs only when all are there; its result (a record, a boolean, raw bytes) answers the call.
#pragma once

#include <array>
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/result.hpp"
#include "base/secure.hpp"
#include "core/files/file_records.hpp"
#include "webhost/application.hpp"
#include "webhost/args.hpp"
#include "webhost/call.hpp"

namespace qb::app {

// The page's named arguments of one call. A payload that is not a JSON object fails every key
// the same way.
class PageArguments {
  public:
    explicit PageArguments(webhost::Call& call)
        : m_command(call.name()),
          m_payload(reinterpret_cast<const char*>(call.payload().data()), call.payload().size()) {
        auto parsed = call.args();
        m_args = parsed ? *parsed : &m_not_an_object;
        if (const std::string* refusal = call.arguments_refusal()) {
            m_refusal = *refusal;
        } else if (const std::string* key = call.duplicated_key()) {
            m_refusal = webhost::duplicated_key_error(m_command, *key);
        }
    }
    PageArguments(const PageArguments&) = delete;
    PageArguments& operator=(const PageArguments&) = delete;

    const std::string& command() const { return m_command; }
    const webhost::Json& json() const { return *m_args; }
    // Why the payload as a whole is refused, by every command alike, before any of its keys is
    // read: it was longer than the command takes, or it gives a top-level key twice (which value
    // the page meant is unknown).
    const std::optional<std::string>& refusal() const { return m_refusal; }
    // The payload's text as it arrived, for readers that must see what the parsed value hides
    // (a key given twice).
    std::string_view payload_text() const { return m_payload; }

  private:
    std::string m_command;
    std::string_view m_payload;
    const webhost::Json* m_args = nullptr;
    webhost::Json m_not_an_object;
    std::optional<std::string> m_refusal;
};

// How a page argument of type T is read. A view or a record pointer stays valid while the call
// lives, which is as long as the command's body runs.
template <typename T>
struct PageArgument;

template <>
struct PageArgument<std::string> {
    static Result<std::string> read(const PageArguments& args, std::string_view key) {
        return webhost::arg_string(args.json(), args.command(), key);
    }
};

// A text read where it lies in the parsed arguments (a document's Base64 is not copied).
template <>
struct PageArgument<std::string_view> {
    static Result<std::string_view> read(const PageArguments& args, std::string_view key) {
        QB_TRY_ASSIGN(const webhost::Json* value,
                      webhost::arg_value(args.json(), args.command(), key));
        if (!value->is_string()) {
            QB_TRY(webhost::arg_string(args.json(), args.command(), key));
        }
        return std::string_view(value->get_ref<const std::string&>());
    }
};

template <>
struct PageArgument<std::uint8_t> {
    static Result<std::uint8_t> read(const PageArguments& args, std::string_view key) {
        return webhost::arg_u8(args.json(), args.command(), key);
    }
};

// A record (`document`, `request`), checked by the command itself.
template <>
struct PageArgument<const webhost::Json*> {
    static Result<const webhost::Json*> read(const PageArguments& args, std::string_view key) {
        return webhost::arg_object(args.json(), args.command(), key);
    }
};

template <>
struct PageArgument<core::SaveKind> {
    static Result<core::SaveKind> read(const PageArguments& args, std::string_view key) {
        QB_TRY_ASSIGN(const std::string text, PageArgument<std::string>::read(args, key));
        if (const auto kind = core::parse_save_kind(text)) {
            return *kind;
        }
        return fail(webhost::argument_error(args.command(), key, "expected \"pdf\" or \"csv\""));
    }
};

// The row type of a command that takes no broker state.
struct NoBroker {};

inline constexpr std::size_t k_max_page_arguments = 6;

// How many bytes of arguments a command takes; a longer call is refused before it is parsed.
// Most commands take small records: ids, generations, tickets, a file name, an address.
inline constexpr std::size_t k_record_arguments = std::size_t{64} * 1024;
// A command that carries a document takes its 32 MiB as Base64 text (44,739,244 bytes) besides.
inline constexpr std::size_t k_document_arguments = std::size_t{44'739'244} + k_record_arguments;

// Started by the dispatcher with the call; answers it, now or from the task it starts.
using NativeRoute = void (*)(webhost::App& app, webhost::Call& call,
                             std::span<const std::string_view> keys);

struct NativeCommand {
    std::string_view name;
    NativeRoute route = nullptr;
    std::array<std::string_view, k_max_page_arguments> keys{};
    std::size_t key_count = 0;
    bool runs_inline = false;
    std::size_t max_arguments = k_record_arguments;

    std::span<const std::string_view> page_keys() const { return {keys.data(), key_count}; }
};

namespace detail {

template <typename F>
struct Signature;
template <typename R, typename... P>
struct Signature<R (*)(P...)> {
    using Return = R;
    using Params = std::tuple<P...>;
};

template <typename P>
using Bare = std::remove_cvref_t<P>;

template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <typename T>
struct IsAwaitable : std::false_type {};
template <typename T>
struct IsAwaitable<asio::awaitable<T>> : std::true_type {
    using Value = T;
};

enum class Source : std::uint8_t { Window, State, Executor, Page };

template <typename P, typename State>
constexpr Source source_of() {
    using B = Bare<P>;
    if constexpr (
        std::is_same_v<
            B,
            webhost::
                Window> || std::is_same_v<B, std::shared_ptr<webhost::Window>> || std::is_same_v<B, std::shared_ptr<const webhost::Window>>) {
        return Source::Window;
    } else if constexpr (
        !std::is_same_v<
            State,
            NoBroker> && (std::is_same_v<B, State> || std::is_same_v<B, std::shared_ptr<State>>)) {
        return Source::State;
    } else if constexpr (std::is_same_v<B, asio::any_io_executor>) {
        return Source::Executor;
    } else {
        return Source::Page;
    }
}

// What is kept for a parameter while the body runs.
template <typename P, typename State>
using Stored = std::conditional_t<
    source_of<P, State>() == Source::Window, std::shared_ptr<webhost::Window>,
    std::conditional_t<source_of<P, State>() == Source::State, std::shared_ptr<State>, Bare<P>>>;

// For each parameter, the index of its key among the page arguments (unused for the others).
template <typename State, typename... P>
constexpr std::array<std::size_t, sizeof...(P)> key_indices() {
    std::array<std::size_t, sizeof...(P)> indices{};
    const std::array<bool, sizeof...(P)> page{(source_of<P, State>() == Source::Page)...};
    std::size_t next = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        indices[i] = next;
        next += page[i] ? 1 : 0;
    }
    return indices;
}

template <typename State, typename... P>
constexpr std::size_t page_argument_count() {
    return ((source_of<P, State>() == Source::Page ? 1U : 0U) + ... + 0U);
}

template <typename P, typename State>
Result<Stored<P, State>> read_parameter(webhost::App& app, webhost::Call& call,
                                        const PageArguments& args, std::string_view key) {
    constexpr Source source = source_of<P, State>();
    if constexpr (source == Source::Window) {
        if (!call.window()) {
            return fail(
                webhost::argument_error(call.name(), "window", "the caller is not a window"));
        }
        return call.window();
    } else if constexpr (source == Source::State) {
        if (auto state = app.state<State>()) {
            return state;
        }
        return fail(webhost::argument_error(call.name(), "state", "the state is not managed"));
    } else if constexpr (source == Source::Executor) {
        return app.runtime().executor();
    } else {
        if (const auto& refusal = args.refusal()) {
            return fail(*refusal);
        }
        return PageArgument<Bare<P>>::read(args, key);
    }
}

// What the body is handed for a kept parameter: a reference where it takes one.
template <typename P, typename S>
decltype(auto) pass(S& stored) {
    if constexpr (IsSharedPtr<S>::value && !IsSharedPtr<Bare<P>>::value) {
        return *stored;
    } else if constexpr (std::is_lvalue_reference_v<P>) {
        return static_cast<const S&>(stored);
    } else {
        return std::move(stored);
    }
}

// Every parameter read in order, stopping at the first failure.
template <typename State, typename... P>
class Parameters {
  public:
    Result<void> read(webhost::App& app, webhost::Call& call,
                      std::span<const std::string_view> keys) {
        const PageArguments args(call);
        std::optional<Error> failure;
        read_all(app, call, args, keys, failure, std::index_sequence_for<P...>{});
        if (failure) {
            return fail(std::move(*failure));
        }
        // A command without page arguments refuses such a payload all the same.
        if (const auto& refusal = args.refusal()) {
            return fail(*refusal);
        }
        return {};
    }

    template <typename Body>
    decltype(auto) apply(Body body) {
        return apply(body, std::index_sequence_for<P...>{});
    }

  private:
    template <std::size_t... I>
    void read_all(webhost::App& app, webhost::Call& call, const PageArguments& args,
                  std::span<const std::string_view> keys, std::optional<Error>& failure,
                  std::index_sequence<I...> /*unused*/) {
        constexpr auto indices = key_indices<State, P...>();
        const auto read_one = [&]<std::size_t Index, typename Param>() {
            std::string_view key;
            if constexpr (source_of<Param, State>() == Source::Page) {
                key = keys[indices[Index]];
            }
            auto read = read_parameter<Param, State>(app, call, args, key);
            if (!read) {
                failure = std::move(read).error();
                return false;
            }
            std::get<Index>(m_values).emplace(std::move(read).value());
            return true;
        };
        static_cast<void>((read_one.template operator()<I, P>() && ...));
    }

    template <typename Body, std::size_t... I>
    decltype(auto) apply(Body body, std::index_sequence<I...> /*unused*/) {
        return body(pass<P>(*std::get<I>(m_values))...);
    }

    std::tuple<std::optional<Stored<P, State>>...> m_values;
};

template <typename State, typename Params>
struct ParametersOf;
template <typename State, typename... P>
struct ParametersOf<State, std::tuple<P...>> {
    using Type = Parameters<State, P...>;
    static constexpr std::size_t k_page_arguments = page_argument_count<State, P...>();
};

inline void resolve_json(webhost::Call& call, const webhost::OrderedJson& value) {
    call.resolve(value);
}

template <typename T, typename E>
void answer(webhost::Call& call, Result<T, E> result) {
    if (!result) {
        if constexpr (std::is_same_v<E, Error>) {
            call.reject_text(result.error().message);
        } else {
            call.reject(to_json(result.error()));
        }
        return;
    }
    if constexpr (std::is_same_v<T, SecureBytes>) {
        // Raw bytes, handed back as they are rather than as JSON.
        call.resolve_bytes(std::move(result).value());
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, webhost::OrderedJson>) {
        resolve_json(call, webhost::OrderedJson(result.value()));
    } else {
        resolve_json(call, to_json(result.value()));
    }
}

template <auto Body, typename State>
using BodyParameters = ParametersOf<State, typename Signature<decltype(Body)>::Params>;

// Reads the parameters and runs the body on this thread.
template <auto Body, typename State>
void run_now(webhost::App& app, webhost::Call& call, std::span<const std::string_view> keys) {
    typename BodyParameters<Body, State>::Type parameters;
    if (auto read = parameters.read(app, call, keys); !read) {
        call.reject_text(read.error().message);
        return;
    }
    answer(call, parameters.apply(Body));
}

template <auto Body, typename State>
asio::awaitable<void> run_coroutine(webhost::App* app, webhost::Call call,
                                    std::span<const std::string_view> keys) {
    typename BodyParameters<Body, State>::Type parameters;
    if (auto read = parameters.read(*app, call, keys); !read) {
        call.reject_text(read.error().message);
        co_return;
    }
    answer(call, co_await parameters.apply(Body));
}

// A task owns the whole call and answers it when it ends; nothing keeps a handle to it.
template <auto Body, typename State>
void start_task(webhost::App& app, webhost::Call& call, std::span<const std::string_view> keys) {
    using Return = typename Signature<decltype(Body)>::Return;
    if constexpr (IsAwaitable<Return>::value) {
        app.runtime().spawn(run_coroutine<Body, State>(&app, std::move(call), keys));
    } else {
        auto owned = std::make_shared<webhost::Call>(std::move(call));
        app.runtime().spawn([&app, owned, keys] { run_now<Body, State>(app, *owned, keys); });
    }
}

// Not a constant expression: a row whose keys do not match its body's page arguments does not
// compile.
inline void page_keys_do_not_match_the_body() {}

template <auto Body, typename State>
consteval NativeCommand make_row(std::string_view name, NativeRoute route, bool runs_inline,
                                 std::initializer_list<std::string_view> keys,
                                 std::size_t max_arguments) {
    if (keys.size() != BodyParameters<Body, State>::k_page_arguments
        || keys.size() > k_max_page_arguments) {
        page_keys_do_not_match_the_body();
    }
    NativeCommand row{name, route, {}, keys.size(), runs_inline, max_arguments};
    std::size_t i = 0;
    for (const std::string_view key : keys) {
        row.keys[i++] = key;
    }
    return row;
}

}  // namespace detail

// Answered on the main thread before the dispatcher returns, in the order in which the calls
// came.
template <auto Body, typename State = NoBroker>
consteval NativeCommand inline_command(std::string_view name,
                                       std::initializer_list<std::string_view> keys = {}) {
    return detail::make_row<Body, State>(name, detail::run_now<Body, State>, true, keys,
                                         k_record_arguments);
}

// Started on the async runtime; a body that is a coroutine runs there as one.
template <auto Body, typename State = NoBroker>
consteval NativeCommand task_command(std::string_view name,
                                     std::initializer_list<std::string_view> keys = {},
                                     std::size_t max_arguments = k_record_arguments) {
    return detail::make_row<Body, State>(name, detail::start_task<Body, State>, false, keys,
                                         max_arguments);
}

}  // namespace qb::app
