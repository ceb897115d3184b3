#pragma once

// How a message uses web search, as chosen in the input bar: sent to a chosen
// search-capable model of a provider, the model's own search, or the
// provider's server-side search tool.

#include "Velmora/Providers/ProviderModel.h"

#include <variant>

namespace velmora {

class SearchMode {
public:
    struct Model {
        ProviderModel providerModel;
        friend bool operator==(const Model &, const Model &) = default;
    };
    struct Search {
        friend bool operator==(const Search &, const Search &) = default;
    };
    struct ServerSearch {
        friend bool operator==(const ServerSearch &, const ServerSearch &) = default;
    };

    static SearchMode model(ProviderModel providerModel) { return SearchMode(Model{std::move(providerModel)}); }
    static SearchMode search() { return SearchMode(Search{}); }
    static SearchMode serverSearch() { return SearchMode(ServerSearch{}); }

    // The provider and model the message goes to; null unless the mode names one.
    const ProviderModel *providerModel() const
    {
        const auto *chosen = std::get_if<Model>(&m_value);
        return chosen ? &chosen->providerModel : nullptr;
    }
    bool isServerSearch() const { return std::holds_alternative<ServerSearch>(m_value); }
    bool isSearch() const { return std::holds_alternative<Search>(m_value); }

    friend bool operator==(const SearchMode &, const SearchMode &) = default;

private:
    using Value = std::variant<Model, Search, ServerSearch>;
    explicit SearchMode(Value value) : m_value(std::move(value)) {}
    Value m_value;
};

} // namespace velmora
