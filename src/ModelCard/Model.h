#pragma once

// One model of the public model catalogue, with the small records it carries.
// Plain immutable values: equality and hashing cover every field.

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <functional>
#include <optional>

namespace velmora::modelcard {

// The kinds of input and output a catalogue model declares; matching the
// catalogue's strings is exact and case-sensitive.
enum class Modality { text, image, audio, video, pdf };

std::optional<Modality> modalityFromString(QStringView name);
QString toString(Modality modality);

struct Modalities {
    std::optional<QList<Modality>> input;
    std::optional<QList<Modality>> output;

    bool operator==(const Modalities &) const = default;
};

// Prices exactly as the catalogue gives them; no unit or currency is implied.
struct Cost {
    std::optional<double> input;
    std::optional<double> output;
    std::optional<double> cacheRead;
    std::optional<double> cacheWrite;

    bool operator==(const Cost &) const = default;
};

struct Limit {
    std::optional<qint64> context;
    std::optional<qint64> output;

    bool operator==(const Limit &) const = default;
};

struct Model {
    QString id;
    QString name;
    std::optional<bool> attachment;
    std::optional<bool> reasoning;
    std::optional<bool> toolCall;
    std::optional<bool> temperature;
    std::optional<QString> knowledge;
    std::optional<QString> releaseDate;
    std::optional<QString> lastUpdated;
    std::optional<Modalities> modalities;
    std::optional<bool> openWeights;
    std::optional<Cost> cost;
    std::optional<Limit> limit;

    bool operator==(const Model &) const = default;
};

size_t qHash(const Modalities &value, size_t seed = 0) noexcept;
size_t qHash(const Cost &value, size_t seed = 0) noexcept;
size_t qHash(const Limit &value, size_t seed = 0) noexcept;
size_t qHash(const Model &value, size_t seed = 0) noexcept;

} // namespace velmora::modelcard

template<>
struct std::hash<velmora::modelcard::Model> {
    size_t operator()(const velmora::modelcard::Model &m) const noexcept { return velmora::modelcard::qHash(m); }
};
