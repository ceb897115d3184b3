#pragma once

// The built-in image-generation model ids. JSON form: the raw value string.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

class ImageGenerationModel {
public:
    enum Case : quint8 { dalle3, gptImage1_5, gptImage, gptImageMini, grokImagineImage, geminiImage };

    constexpr ImageGenerationModel(Case value) : m_value(value) {}
    constexpr Case value() const { return m_value; }

    QString rawValue() const;
    static std::optional<ImageGenerationModel> fromRawValue(QStringView id);
    static const QList<ImageGenerationModel> &allCases();

    // The JSON string; decoding a string that names no case throws DecodingError.
    QByteArray toJson() const;
    static ImageGenerationModel fromJson(const QByteArray &json);

    friend constexpr bool operator==(ImageGenerationModel a, ImageGenerationModel b) { return a.m_value == b.m_value; }

private:
    Case m_value;
};

} // namespace velmora
