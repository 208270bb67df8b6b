// Errors as values: fallible functions return Result<T, E> and callers propagate failures with
// QB_TRY / QB_TRY_ASSIGN. Exceptions stay inside library boundaries and never cross a command.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace qb {

// The default error: one message, written for the caller that reports it.
struct Error {
    std::string message;
};

template <typename E>
struct Failure {
    E error;
};

template <typename E>
Failure<std::decay_t<E>> fail(E&& error) {
    return Failure<std::decay_t<E>>{std::forward<E>(error)};
}

inline Failure<Error> fail(std::string message) {
    return Failure<Error>{Error{std::move(message)}};
}
inline Failure<Error> fail(const char* message) {
    return Failure<Error>{Error{message}};
}

template <typename T, typename E = Error>
class [[nodiscard]] Result {
  public:
    using value_type = T;
    using error_type = E;

    Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) {}  // NOLINT
    template <typename F>
    requires std::is_constructible_v<E, F&&> Result(Failure<F>&& failure)  // NOLINT
        : m_storage(std::in_place_index<1>, E(std::move(failure.error))) {}

    bool has_value() const { return m_storage.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(m_storage); }
    const T& value() const& { return std::get<0>(m_storage); }
    T&& value() && { return std::get<0>(std::move(m_storage)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    E& error() & { return std::get<1>(m_storage); }
    const E& error() const& { return std::get<1>(m_storage); }
    E&& error() && { return std::get<1>(std::move(m_storage)); }

  private:
    std::variant<T, E> m_storage;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
  public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    template <typename F>
    requires std::is_constructible_v<E, F&&> Result(Failure<F>&& failure)
        : m_error(E(std::move(failure.error))), m_failed(true) {}  // NOLINT

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    void value() const {}

    E& error() & { return m_error; }
    const E& error() const& { return m_error; }
    E&& error() && { return std::move(m_error); }

  private:
    E m_error{};
    bool m_failed = false;
};

}  // namespace qb

#define QB_CONCAT_INNER(a, b) a##b
#define QB_CONCAT(a, b) QB_CONCAT_INNER(a, b)

// Propagates the failure of a Result<void> (or any Result whose value is not needed).
#define QB_TRY(expr)                                              \
    do {                                                          \
        auto&& qb_try_result_ = (expr);                           \
        if (!qb_try_result_) {                                    \
            return ::qb::fail(std::move(qb_try_result_).error()); \
        }                                                         \
    } while (false)

// Declares `lhs` from the value of a Result, or propagates its failure.
// `lhs` is a declaration ("auto value"), which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QB_TRY_ASSIGN(lhs, expr) QB_TRY_ASSIGN_IMPL(QB_CONCAT(qb_try_tmp_, __LINE__), lhs, expr)
#define QB_TRY_ASSIGN_IMPL(tmp, lhs, expr)         \
    auto&& tmp = (expr);                           \
    if (!tmp) {                                    \
        return ::qb::fail(std::move(tmp).error()); \
    }                                              \
    lhs = std::move(tmp).value()
// NOLINTEND(bugprone-macro-parentheses)

// The same two for coroutines, which leave with co_return.
#define QB_CO_TRY(expr)                                              \
    do {                                                             \
        auto&& qb_try_result_ = (expr);                              \
        if (!qb_try_result_) {                                       \
            co_return ::qb::fail(std::move(qb_try_result_).error()); \
        }                                                            \
    } while (false)

// NOLINTBEGIN(bugprone-macro-parentheses)
#define QB_CO_TRY_ASSIGN(lhs, expr) \
    QB_CO_TRY_ASSIGN_IMPL(QB_CONCAT(qb_co_try_tmp_, __LINE__), lhs, expr)
#define QB_CO_TRY_ASSIGN_IMPL(tmp, lhs, expr)         \
    auto&& tmp = (expr);                              \
    if (!tmp) {                                       \
        co_return ::qb::fail(std::move(tmp).error()); \
    }                                                 \
    lhs = std::move(tmp).value()
// NOLINTEND(bugprone-macro-parentheses)
