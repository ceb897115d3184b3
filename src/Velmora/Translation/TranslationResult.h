#pragma once

// What one model made of a translation, as a window keeps it while the
// screen is away: a plain record with an identity of its own. JSON: {"id",
// "sourceLanguage", "targetLanguage", "model", "translationResult"}, all
// required when read; the id survives a round trip.

#include "Velmora/Translation/TranslationModelWithProvider.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace velmora {

struct TranslationResult {
    QUuid id = QUuid::createUuid();
    QString sourceLanguage;
    QString targetLanguage;
    TranslationModelWithProvider model;
    QString translationResult;

    friend bool operator==(const TranslationResult &, const TranslationResult &) = default;

    // The JSON text of a list of records ("[]" for none).
    static QByteArray encodeList(const QList<TranslationResult> &results);
    // None when the text is not a list of records (one bad record spoils the list).
    static std::optional<QList<TranslationResult>> decodeList(const QByteArray &json);
};

size_t qHash(const TranslationResult &value, size_t seed = 0);

void to_json(Json &json, const TranslationResult &value);
void from_json(const Json &json, TranslationResult &value);

} // namespace velmora
