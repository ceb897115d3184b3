/*
 * Builds catalogue data in memory for the tests and turns capability values into readable failure
 * text. A test makes a model with catalogueModel, passes it by value through withInput or withCost
 * to add details, and gathers the results into providers and then a map keyed by provider id. The
 * helpers share no state, so their results can be combined freely.
 */
#pragma once

// Printing of capability answers, and small catalogues built in code.

#include "ModelCard/Provider.h"
#include "Velmora/Models/ModelCapabilityName.h"

#include <QMap>
#include <QString>

#include <initializer_list>
#include <ostream>
#include <utility>

namespace velmora {

inline void PrintTo(ModelCapabilityName capability, std::ostream *os)
{
    *os << caseName(capability).toStdString();
}

} // namespace velmora

namespace velmora::test {

// Emptiness has to be tested first, since dereferencing an empty optional is undefined.
inline const char *answerText(const CapabilityAnswer &answer)
{
    return !answer ? "no opinion" : *answer ? "true" : "false";
}

inline modelcard::Model catalogueModel(const QString &id, std::optional<bool> toolCall = std::nullopt,
                                       std::optional<bool> reasoning = std::nullopt)
{
    modelcard::Model m;
    m.id = id;
    m.name = id;
    m.toolCall = toolCall;
    m.reasoning = reasoning;
    return m;
}

// An empty list and std::nullopt are different inputs: the first says the model takes nothing, the
// second that its input is unknown.
inline modelcard::Model withInput(modelcard::Model m, std::optional<QList<modelcard::Modality>> input)
{
    m.modalities = modelcard::Modalities{std::move(input), std::nullopt};
    return m;
}

inline modelcard::Model withCost(modelcard::Model m, std::optional<double> input, std::optional<double> output)
{
    m.cost = modelcard::Cost{input, output, std::nullopt, std::nullopt};
    return m;
}

// A catalogue provider whose models are stored under the given keys.
inline modelcard::Provider catalogueProvider(const QString &id,
                                             std::initializer_list<std::pair<QString, modelcard::Model>> models)
{
    modelcard::Provider p;
    p.id = id;
    p.name = id;
    // The key is independent of the model's id, so tests can store a model under a different name.
    // A repeated key keeps the last model.
    for (const auto &[key, model] : models)
        p.models.insert(key, model);
    return p;
}

inline QMap<QString, modelcard::Provider> catalogue(std::initializer_list<modelcard::Provider> providers)
{
    QMap<QString, modelcard::Provider> map;
    for (const auto &p : providers)
        map.insert(p.id, p);
    return map;
}

} // namespace velmora::test
