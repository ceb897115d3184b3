#pragma once

// Hands a value to a transform that may or may not give a replacement, and
// yields the replacement when there is one, else the value unchanged. Both
// outcomes share one type, a two-branch variant: the first branch holds the
// replacement, the second the original. The transform runs exactly once.

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmora {

template<typename T, typename F>
auto optionallyTransformed(T value, F &&transform)
    -> std::variant<typename std::invoke_result_t<F, const T &>::value_type, T>
{
    using Replacement = typename std::invoke_result_t<F, const T &>::value_type;
    using Result = std::variant<Replacement, T>;
    auto replacement = std::forward<F>(transform)(std::as_const(value));
    if (replacement)
        return Result(std::in_place_index<0>, std::move(*replacement));
    return Result(std::in_place_index<1>, std::move(value));
}

} // namespace velmora
