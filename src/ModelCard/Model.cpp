/*
 * Translates modality words to the enum and back, and hashes the catalogue's records. Each qHash
 * threads one seed through its fields in turn and hands it to the nested records' own qHash, so
 * both the values and their order shape the result.
 */
#include "ModelCard/Model.h"
#include "ModelCard/Provider.h"

#include <QHash>

#include <array>

namespace velmora::modelcard {

namespace {

// Indexed by the enum's numeric value, so the order must follow Modality: video is 3 and must stay
// the fourth word.
constexpr std::array<const char16_t *, 5> kModalityNames = {u"text", u"image", u"audio", u"video", u"pdf"};

template<typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    using velmora::modelcard::qHash;
    using ::qHash;
    // The altered seed for a present value keeps a present 0 or false from normally hashing like
    // an absent one.
    return value ? qHash(*value, seed ^ 0x9e3779b9u) : qHash(0, seed);
}

size_t hashModalities(const std::optional<QList<Modality>> &list, size_t seed)
{
    // An absent list mixes in -1, while an empty one leaves the seed as it came, so the two
    // normally differ, as they do under operator==.
    if (!list)
        return ::qHash(-1, seed);
    QtPrivate::QHashCombine combine;
    for (Modality m : *list)
        seed = combine(seed, int(m));
    return seed;
}

} // namespace

std::optional<Modality> modalityFromString(QStringView name)
{
    for (size_t i = 0; i < kModalityNames.size(); ++i) {
        if (name == QStringView(kModalityNames[i]))
            return Modality(i);
    }
    return std::nullopt;
}

QString toString(Modality modality)
{
    // There is no range check: the value must be one of the declared enumerators.
    return QString::fromUtf16(kModalityNames[size_t(modality)]);
}

size_t qHash(const Modalities &value, size_t seed) noexcept
{
    return hashModalities(value.output, hashModalities(value.input, seed));
}

size_t qHash(const Cost &value, size_t seed) noexcept
{
    seed = hashOptional(value.input, seed);
    seed = hashOptional(value.output, seed);
    seed = hashOptional(value.cacheRead, seed);
    return hashOptional(value.cacheWrite, seed);
}

size_t qHash(const Limit &value, size_t seed) noexcept
{
    return hashOptional(value.output, hashOptional(value.context, seed));
}

size_t qHash(const Model &m, size_t seed) noexcept
{
    seed = qHashMulti(seed, m.id, m.name);
    seed = hashOptional(m.attachment, seed);
    seed = hashOptional(m.reasoning, seed);
    seed = hashOptional(m.toolCall, seed);
    seed = hashOptional(m.temperature, seed);
    seed = hashOptional(m.knowledge, seed);
    seed = hashOptional(m.releaseDate, seed);
    seed = hashOptional(m.lastUpdated, seed);
    seed = hashOptional(m.modalities, seed);
    seed = hashOptional(m.openWeights, seed);
    seed = hashOptional(m.cost, seed);
    return hashOptional(m.limit, seed);
}

size_t qHash(const Provider &p, size_t seed) noexcept
{
    seed = qHashMulti(seed, p.id, p.name);
    seed = hashOptional(p.env, seed);
    seed = hashOptional(p.npm, seed);
    seed = hashOptional(p.api, seed);
    seed = hashOptional(p.doc, seed);
    QtPrivate::QHashCombine combine;
    // QMap iterates in key order, so equal maps feed the same sequence whatever order they were
    // filled in. The key is mixed in too, because it may differ from the model's id.
    for (auto it = p.models.cbegin(); it != p.models.cend(); ++it)
        seed = combine(combine(seed, it.key()), qHash(it.value()));
    return seed;
}

} // namespace velmora::modelcard
