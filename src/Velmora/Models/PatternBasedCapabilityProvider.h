#pragma once

// The second capability source: a table of model-id patterns, each with the
// capabilities a matching model has. It answers true or no opinion, never
// false, and ignores the provider key.

#include "Velmora/Models/ModelCapabilityProvider.h"
#include "Velmora/Models/ModelPattern.h"

#include <QList>
#include <QSet>

#include <utility>

namespace velmora {

class PatternBasedCapabilityProvider : public ModelCapabilityProvider {
public:
    using Rule = std::pair<ModelPattern, QSet<ModelCapabilityName>>;

    explicit PatternBasedCapabilityProvider(QList<Rule> rules) : m_rules(std::move(rules)) {}

    // The built-in table of reasoning, image, transcription and speech models;
    // built anew on each call.
    static QList<Rule> defaultRules();

    const QList<Rule> &rules() const { return m_rules; }

    CapabilityAnswer capability(const QString &providerKey, const QString &model,
                                ModelCapabilityName capability) const override;

private:
    QList<Rule> m_rules;
};

} // namespace velmora
