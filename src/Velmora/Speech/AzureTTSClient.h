#pragma once

// Text to speech through the Azure speech service's REST interface, reached
// directly (the user's subscription key and region, at the region's host) or
// relayed by the vendor cloud API (bearer cloud token, "X-Region"). Every
// request is built afresh; the audio of texts of at most 9 characters is kept
// in the process's speech cache. The region must be a host label (letters,
// digits, hyphens): anything else fails the request instead of sending the
// key elsewhere. Main thread.

#include "Foundation/Error.h"
#include "Foundation/HttpClient.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class SettingsStore;

// A request the service refused: its HTTP status (−1 when there was none)
// and the service's message or "Request failed with HTTP status code N".
class AzureTTSError : public Error {
public:
    AzureTTSError(int code, QString description) : Error(std::move(description)), m_code(code) {}
    static QString domain() { return QStringLiteral("AzureTTSClient"); }
    int code() const { return m_code; }

private:
    int m_code;
};

enum class AzureProvider { apiKey, cloud };

struct AzureTTSEndpoints {
    QString azureDomain = QStringLiteral("tts.speech.microsoft.com");
    // Replaces "https://<region>.<domain>" when set.
    QUrl directBase;
    QUrl cloudBase;
};

class AzureTTSClient {
public:
    struct Voice {
        QString localName; // "LocalName", also the voice's identity
        QString shortName; // "ShortName", what speech requests carry
        QString gender;    // "Gender"
        QString locale;    // "Locale"
        QString id() const { return localName; }
        friend bool operator==(const Voice &, const Voice &) = default;
    };

    // Where requests go. Defaults: the service's text-to-speech hosts and
    // the vendor cloud; tests point both at a loopback server.
    using Endpoints = AzureTTSEndpoints;

    AzureTTSClient(QString region, QString token, bool useCloud, Endpoints endpoints = {});

    // From the settings (values trimmed; empty counts as absent): apiKey
    // needs a region and a key, cloud a cloud token (region "eastasia").
    static std::optional<AzureTTSClient> fromSettings(std::optional<AzureProvider> provider,
                                                      Endpoints endpoints = {});
    // The cloud first, else the own key.
    static std::optional<AzureTTSClient> fromSettings(Endpoints endpoints = {});

    const QString &region() const { return m_region; }
    const QString &token() const { return m_token; }
    bool useCloud() const { return m_useCloud; }

    // The address and authentication of a request for path ("/..."). Throws
    // AzureTTSError(-1) when the region cannot form a host.
    HttpRequest makeRequest(const QString &path) const;
    // MP3 audio (16 kHz mono, 128 kbit/s) of the text in the voice (a short name).
    QCoro::Task<QByteArray> synthesize(QString text, QString voice) const;
    QCoro::Task<QList<Voice>> voices() const;

    // The speech document: the text with &, < and > escaped, the voice name
    // as an attribute value escaped too.
    static QByteArray ssml(const QString &text, const QString &voice);
    // The cache key: MD5 of the text followed by the voice, lowercase hex.
    static QString cacheKey(const QString &text, const QString &voice);
    static QList<Voice> decodeVoices(const QByteArray &json); // throws DecodingError

    // "azureSpeechVoices": the voices the user picked (JSON data); an empty
    // list when missing or not decodable.
    static QList<Voice> azureVoices(SettingsStore &settings);
    static void setAzureVoices(SettingsStore &settings, const QList<Voice> &voices);

private:
    QString m_region;
    QString m_token;
    bool m_useCloud;
    Endpoints m_endpoints;
};

} // namespace velmora
