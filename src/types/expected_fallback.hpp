// A minimal std::expected for standard libraries that lack it: clang 14 with this
// libstdc++ hides <expected> because its concepts level is too old. Only the fuzz build
// (clang, libFuzzer) compiles this; g++ uses the library's own std::expected. It provides
// just what the program uses: construction from a value or from std::unexpected, the
// tests, access to the value and the error, and value_or.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace std {

template <class E>
class unexpected {
  public:
    constexpr explicit unexpected(E error) : error_(std::move(error)) {}
    constexpr E& error() & { return error_; }
    constexpr const E& error() const& { return error_; }
    constexpr E&& error() && { return std::move(error_); }

  private:
    E error_;
};

template <class E>
unexpected(E) -> unexpected<E>;

template <class T, class E>
class expected {
  public:
    constexpr expected() : value_(std::in_place_index<0>) {}
    template <class U = T>
    requires std::is_constructible_v<T, U&&>
    constexpr expected(U&& value) : value_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
    constexpr expected(const unexpected<G>& error)
        : value_(std::in_place_index<1>, error.error()) {}
    template <class G>
    constexpr expected(unexpected<G>&& error)
        : value_(std::in_place_index<1>, std::move(error).error()) {}

    constexpr bool has_value() const { return value_.index() == 0; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr T& operator*() & { return std::get<0>(value_); }
    constexpr const T& operator*() const& { return std::get<0>(value_); }
    constexpr T&& operator*() && { return std::get<0>(std::move(value_)); }
    constexpr T* operator->() { return &std::get<0>(value_); }
    constexpr const T* operator->() const { return &std::get<0>(value_); }
    constexpr T& value() & { return std::get<0>(value_); }
    constexpr const T& value() const& { return std::get<0>(value_); }
    constexpr E& error() & { return std::get<1>(value_); }
    constexpr const E& error() const& { return std::get<1>(value_); }
    constexpr E&& error() && { return std::get<1>(std::move(value_)); }
    template <class U>
    constexpr T value_or(U&& fallback) const& {
        return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
    }

  private:
    std::variant<T, E> value_;
};

template <class E>
class expected<void, E> {
  public:
    constexpr expected() = default;
    template <class G>
    constexpr expected(const unexpected<G>& error) : error_(error.error()) {}
    template <class G>
    constexpr expected(unexpected<G>&& error) : error_(std::move(error).error()) {}

    constexpr bool has_value() const { return !error_.has_value(); }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr void operator*() const {}
    constexpr E& error() & { return *error_; }
    constexpr const E& error() const& { return *error_; }
    constexpr E&& error() && { return std::move(*error_); }

  private:
    std::optional<E> error_;
};

}  // namespace std
