/*
 * Converts image model cases to id strings and JSON and back. The case number indexes the id
 * array, so both directions depend on the array and the enum having the same order.
 */
#include "Velmora/Providers/ImageGenerationModel.h"

#include "Foundation/Json.h"

#include <array>

namespace velmora {

namespace {

// A new case needs its id at the same position here, a larger array size and an entry in
// allCases().
constexpr std::array<const char *, 6> imageModelIds{
    "dall-e-3", "gpt-image-1.5", "gpt-image-1", "gpt-image-1-mini", "grok-imagine-image", "gemini-2.5-flash-image",
};

} // namespace

QString ImageGenerationModel::rawValue() const
{
    return QLatin1String(imageModelIds[size_t(m_value)]);
}

std::optional<ImageGenerationModel> ImageGenerationModel::fromRawValue(QStringView id)
{
    for (size_t i = 0; i < imageModelIds.size(); ++i) {
        // Compares the whole id, case-sensitively; the matching index is the case, so
        // "gpt-image-1" gives 2, gptImage.
        if (id == QLatin1String(imageModelIds[i]))
            return ImageGenerationModel(Case(i));
    }
    return std::nullopt;
}

const QList<ImageGenerationModel> &ImageGenerationModel::allCases()
{
    static const QList<ImageGenerationModel> all{dalle3, gptImage1_5, gptImage, gptImageMini, grokImagineImage,
                                                 geminiImage};
    return all;
}

QByteArray ImageGenerationModel::toJson() const
{
    return json::dump(Json(rawValue()));
}

ImageGenerationModel ImageGenerationModel::fromJson(const QByteArray &text)
{
    const QString raw = json::decode<QString>(json::parse(text));
    if (auto model = fromRawValue(raw))
        return *model;
    // An unknown id is an error here, whereas fromRawValue() just returns nullopt.
    throw DecodingError(DecodingError::Kind::DataCorrupted, {},
                        QStringLiteral("Cannot initialize ImageGenerationModel from invalid String value %1").arg(raw));
}

} // namespace velmora
