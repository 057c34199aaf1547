#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace core {

// A failure that can happen at run time (a damaged file, no path, an ad not filled): a value or the
// reason there is none, in plain English for the log or a message.
struct Error {
    std::string message;
};

template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : state(std::move(value)) {}
    Result(Error error) : state(std::move(error)) {}

    bool Ok() const { return std::holds_alternative<T>(state); }
    explicit operator bool() const { return Ok(); }

    T& Value() & { return std::get<T>(state); }
    const T& Value() const& { return std::get<T>(state); }
    T&& Value() && { return std::get<T>(std::move(state)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

    const std::string& ErrorMessage() const { return std::get<Error>(state).message; }

private:
    std::variant<T, Error> state;
};

// For operations that give nothing back but can fail.
struct Done {};
using Status = Result<Done>;

inline Status Success() {
    return Done{};
}
inline Error Fail(std::string message) {
    return Error{std::move(message)};
}

} // namespace core
