#pragma once

// A two-way binding to a value owned elsewhere (a member of the conversation
// state): the controls of the input bar read and write their choice through
// it and own nothing of it.

#include <functional>

namespace velmora {

template<typename T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T &)> set;
};

} // namespace velmora
