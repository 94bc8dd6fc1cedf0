#pragma once

// The one way a step of the engine says that it failed: a Result holds its
// value, or a Failure with a sentence that says why.

#include "engine/common/diagnostickind.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace divevavavozo {

struct Failure {
    std::string Why;
    // The line of the file that Why is about, counted from 1; 0 for none. Kept
    // apart so that a message can show it as "file:line:".
    std::size_t Line = 0;
    // The kind of diagnostic it makes, where the step knows better than its caller.
    std::optional<DiagnosticKind> Kind = std::nullopt;
};

template <class T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : held_(std::move(value)) {}
    Result(Failure failure) : held_(std::move(failure)) {}

    explicit operator bool() const { return held_.index() == 0; }
    T& operator*() { return std::get<0>(held_); }
    const T& operator*() const { return std::get<0>(held_); }
    T* operator->() { return &std::get<0>(held_); }
    const T* operator->() const { return &std::get<0>(held_); }
    // Only for a failed result.
    const std::string& Why() const { return std::get<1>(held_).Why; }
    const Failure& Error() const { return std::get<1>(held_); }

private:
    std::variant<T, Failure> held_;
};

// A step that gives nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return !failure_; }
    const std::string& Why() const { return failure_->Why; }
    const Failure& Error() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

} // namespace divevavavozo
