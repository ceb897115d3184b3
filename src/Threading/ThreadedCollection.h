#pragma once

#include <concepts>

namespace velmora {

// A container that can hand out a copy of everything it holds.
template<typename C>
concept ThreadedCollection = requires(const C &c) {
    typename C::InternalCollectionType;
    { c.internalCollection() } -> std::same_as<typename C::InternalCollectionType>;
};

} // namespace velmora
