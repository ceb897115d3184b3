/*
 * Wraps a hash map so that lookups hand back copies made inside a read access, while stores and
 * removals are queued as closures that own their key and value. The non-const subscript gives a
 * proxy that forwards to the same lookup and store. Bulk reads build their whole result within one
 * access, so each is a snapshot of a single moment.
 */
#pragma once

// A dictionary shared between threads. Each operation is one access on the
// dictionary's queue: reads are synchronous, changes asynchronous and exclusive.
//
// Iterating a live dictionary while others write could touch a rehashed table,
// so iteration goes over a copy (internalCollection) instead.

#include "Threading/ThreadedObject.h"

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

template<typename Key, typename Value, typename Hash = std::hash<Key>>
class ThreadedDictionary : public ThreadedObject<std::unordered_map<Key, Value, Hash>> {
    using Map = std::unordered_map<Key, Value, Hash>;
    using Base = ThreadedObject<Map>;

public:
    using InternalCollectionType = Map;

    explicit ThreadedDictionary(Map dictionary = {}, ThreadingType type = ThreadingType::concurrent)
        : Base(std::move(dictionary), type)
    {
    }

    std::optional<Value> value(const Key &key) const
    {
        // Capturing the key by reference works because the read completes before this method
        // returns.
        return this->syncRead([&key](const Map &m) -> std::optional<Value> {
            auto it = m.find(key);
            return it == m.end() ? std::nullopt : std::optional<Value>(it->second);
        });
    }
    // Stores the value for the key, or removes the key when given nothing.
    void setValue(Key key, std::optional<Value> value)
    {
        // The change may run after the caller has returned, so the closure owns both arguments;
        // mutable lets it move them into the map.
        this->asyncWrite([key = std::move(key), value = std::move(value)](Map &m) mutable {
            // An existing entry is overwritten, and erasing an absent key does nothing.
            if (value)
                m.insert_or_assign(std::move(key), std::move(*value));
            else
                m.erase(key);
        });
    }

    // Holds a plain pointer, so it must not outlive the dictionary. Each conversion is a fresh
    // lookup, so read-change-write takes two accesses: two threads that both read 5 and store 6
    // lose one increment.
    class Reference {
    public:
        operator std::optional<Value>() const { return dictionary_->value(key_); }
        Reference &operator=(std::optional<Value> value)
        {
            // Copies the key instead of moving it, so the same proxy can be used again.
            dictionary_->setValue(key_, std::move(value));
            return *this;
        }

    private:
        friend class ThreadedDictionary;
        Reference(ThreadedDictionary *dictionary, Key key) : dictionary_(dictionary), key_(std::move(key)) {}
        ThreadedDictionary *dictionary_;
        Key key_;
    };
    Reference operator[](Key key) { return Reference(this, std::move(key)); }
    std::optional<Value> operator[](const Key &key) const { return value(key); }

    std::vector<Key> keys() const
    {
        return this->syncRead([](const Map &m) {
            std::vector<Key> out;
            out.reserve(m.size());
            for (const auto &entry : m)
                out.push_back(entry.first);
            return out;
        });
    }
    // Order is unspecified, and a write may land between keys() and values(); take
    // internalCollection() when pairs must match.
    std::vector<Value> values() const
    {
        return this->syncRead([](const Map &m) {
            std::vector<Value> out;
            out.reserve(m.size());
            for (const auto &entry : m)
                out.push_back(entry.second);
            return out;
        });
    }
    template<typename F>
    auto mapValues(F &&transform) const
        -> std::unordered_map<Key, std::decay_t<std::invoke_result_t<F, const Value &>>, Hash>
    {
        // The transform runs inside the read access, so a slow one holds up writers.
        return this->syncRead([&transform](const Map &m) {
            std::unordered_map<Key, std::decay_t<std::invoke_result_t<F, const Value &>>, Hash> out;
            out.reserve(m.size());
            for (const auto &entry : m)
                out.emplace(entry.first, transform(entry.second));
            return out;
        });
    }

    std::size_t count() const
    {
        return this->syncRead([](const Map &m) { return m.size(); });
    }
    InternalCollectionType internalCollection() const
    {
        return this->syncRead([](const Map &m) { return m; });
    }
};

} // namespace velmora
