/*
 * Converts speech-to-text models to and from their string ids by using the enum value as an index
 * into one table.
 */
#include "Velmora/Providers/TranscriptionModel.h"

#include <array>

namespace velmora {

namespace {

// Must keep the order and length of the Case enum: gpt4oTranscribe has value 1 and so reads
// "gpt-4o-transcribe". A new case needs an entry here and in allCases.
constexpr std::array<const char *, 4> transcriptionIds{"whisper-1", "gpt-4o-transcribe", "gpt-4o-mini-transcribe",
                                                       "scribe_v2_realtime"};

} // namespace

QString TranscriptionModel::rawValue() const
{
    return QLatin1String(transcriptionIds[size_t(m_value)]);
}

std::optional<TranscriptionModel> TranscriptionModel::fromRawValue(QStringView id)
{
    for (size_t i = 0; i < transcriptionIds.size(); ++i) {
        if (id == QLatin1String(transcriptionIds[i]))
            return TranscriptionModel(Case(i));
    }
    return std::nullopt;
}

const QList<TranscriptionModel> &TranscriptionModel::allCases()
{
    static const QList<TranscriptionModel> all{whisper1, gpt4oTranscribe, gpt4oMiniTranscribe, scribeV2Realtime};
    return all;
}

} // namespace velmora
