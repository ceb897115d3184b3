#pragma once

// The speech-to-text model ids known by name. "scribe_v2_realtime" is the
// realtime transcription model of voice input.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmora {

class TranscriptionModel {
public:
    enum Case : quint8 { whisper1, gpt4oTranscribe, gpt4oMiniTranscribe, scribeV2Realtime };

    constexpr TranscriptionModel(Case value) : m_value(value) {}
    constexpr Case value() const { return m_value; }

    QString rawValue() const;
    // Exactly one of the four ids, case-sensitive.
    static std::optional<TranscriptionModel> fromRawValue(QStringView id);
    static const QList<TranscriptionModel> &allCases();

    friend constexpr bool operator==(TranscriptionModel a, TranscriptionModel b) { return a.m_value == b.m_value; }

private:
    Case m_value;
};

} // namespace velmora
