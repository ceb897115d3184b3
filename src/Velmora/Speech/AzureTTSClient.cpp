/*
 * Turns text into MP3 speech and lists voices over HTTP, and keeps the user's chosen voices in the
 * settings. fromSettings picks the credentials, and makeRequest turns them into an address and
 * headers for both synthesize and voices. Replies outside 200 to 299 become an AzureTTSError
 * through serviceError. decodeVoices reads the service's voice list as well as the stored one, so
 * both share one JSON shape.
 */
#include "Velmora/Speech/AzureTTSClient.h"

#include "Foundation/Json.h"
#include "Foundation/TextDigest.h"
#include "LLMClients/Graphemes.h"
#include "LLMClients/ServiceAddresses.h"
#include "OpenAISDK/OpenAIErrorResponse.h"
#include "Velmora/AppShell/StringHelpers.h"
#include "Velmora/Caches/SpeechAudioCache.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <QDebug>
#include <QRegularExpression>

namespace velmora {

namespace {

// Inclusive limit: a text of 9 characters is cached, one of 10 is fetched each time.
constexpr qsizetype cachedTextLength = 9;

QString escapeXml(QString text, bool attribute)
{
    // The ampersand has to go first. Replaced later, it would hit the entities made below, turning
    // "<" into "&amp;lt;" instead of "&lt;".
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // Quotes matter only inside an attribute value, where an unescaped one would end it early.
    if (attribute) {
        text.replace(QLatin1Char('\''), QLatin1String("&apos;"));
        text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    }
    return text;
}

AzureTTSError serviceError(int status, const QByteArray &body)
{
    QString description = QStringLiteral("Request failed with HTTP status code %1").arg(status);
    const QString text = QString::fromUtf8(body);
    if (!text.isEmpty()) {
        // The body may echo what was sent: debug level only.
        qDebug().noquote() << QStringLiteral("[AzureTTS] Error %1 - Response: %2").arg(status).arg(text);
        // A body that does not parse as the expected error JSON is no failure of its own: the
        // description with the status code, set above, stays.
        try {
            description = OpenAIErrorResponse::fromJson(json::parse(body)).error.message;
        } catch (const std::exception &) {
        }
    }
    return AzureTTSError(status, description);
}

} // namespace

AzureTTSClient::AzureTTSClient(QString region, QString token, bool useCloud, Endpoints endpoints)
    : m_region(std::move(region)), m_token(std::move(token)), m_useCloud(useCloud), m_endpoints(std::move(endpoints))
{
}

// Each provider stands alone here: a missing cloud token gives nullopt and does not fall back to
// the user's key. The overload below does the falling back.
std::optional<AzureTTSClient> AzureTTSClient::fromSettings(std::optional<AzureProvider> provider, Endpoints endpoints)
{
    if (!provider)
        return std::nullopt;
    Credentials &credentials = Credentials::shared();
    if (*provider == AzureProvider::cloud) {
        if (const std::optional<QString> token = nonEmptyTrimmed(credentials.value(StorageKey::cloudToken)))
            return AzureTTSClient(QStringLiteral("eastasia"), *token, true, std::move(endpoints));
        return std::nullopt;
    }
    const std::optional<QString> region =
        nonEmptyTrimmed(sharedDefaults().string(StorageKey::azureSpeechRegion).value_or(QString()));
    const std::optional<QString> key = nonEmptyTrimmed(credentials.value(StorageKey::azureSpeechToken));
    if (region && key)
        return AzureTTSClient(*region, *key, false, std::move(endpoints));
    return std::nullopt;
}

std::optional<AzureTTSClient> AzureTTSClient::fromSettings(Endpoints endpoints)
{
    // The endpoints are copied for the first try because the second may still need them; only the
    // last use moves them.
    if (auto cloud = fromSettings(AzureProvider::cloud, endpoints))
        return cloud;
    return fromSettings(AzureProvider::apiKey, std::move(endpoints));
}

// Picks the base address, appends the path and adds the authentication for the mode. The method
// and body are left to the caller. Failures found here carry code -1, as no HTTP status exists
// yet.
HttpRequest AzureTTSClient::makeRequest(const QString &path) const
{
    HttpRequest request;
    QString base;
    if (m_useCloud) {
        // Trailing slashes are stripped because path brings its own leading slash.
        base = m_endpoints.cloudBase.isEmpty() ? QString::fromUtf16(Constants::cloudAPIBaseURL)
                                               : m_endpoints.cloudBase.toString(QUrl::StripTrailingSlash);
    } else if (!m_endpoints.directBase.isEmpty()) {
        base = m_endpoints.directBase.toString(QUrl::StripTrailingSlash);
    } else {
        // The region becomes a host label; anything that could move the key
        // to another host is refused.
        static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
        if (!label.match(m_region).hasMatch())
            throw AzureTTSError(-1, QStringLiteral("The Azure region \"%1\" is not a valid region name.").arg(m_region));
        base = QStringLiteral("https://") + m_region + QLatin1Char('.') + m_endpoints.azureDomain;
    }
    request.url = QUrl(base + path);
    if (!request.url.isValid())
        throw AzureTTSError(-1, QStringLiteral("The Azure speech address is not valid."));
    request.idleTimeout = std::chrono::seconds(60);
    // The relay gets the region as a header, since its address does not contain it. In direct mode
    // the host already names the region, so only the key is sent.
    if (m_useCloud) {
        request.headers.set("X-Region", m_region.toUtf8());
        request.headers.set("Authorization", "Bearer " + m_token.toUtf8());
    } else {
        request.headers.set("Ocp-Apim-Subscription-Key", m_token.toUtf8());
    }
    return request;
}

QByteArray AzureTTSClient::ssml(const QString &text, const QString &voice)
{
    // The name attribute is in single quotes, which is why the voice is escaped as an attribute.
    // For text "a<b" the element content becomes "a&lt;b".
    return (QStringLiteral("<speak version='1.0' xml:lang='en-US'><voice xml:lang='en-US' name='")
            + escapeXml(voice, true) + QStringLiteral("'>") + escapeXml(text, false) + QStringLiteral("</voice></speak>"))
        .toUtf8();
}

QString AzureTTSClient::cacheKey(const QString &text, const QString &voice)
{
    // Neither region nor mode is part of the key, so cloud and direct clients share cached audio.
    return md5Hex(text + voice);
}

// The text and voice are taken by value so that they outlive a suspension. No member is read after
// the co_await: the request is complete by then, and the rest works on locals.
QCoro::Task<QByteArray> AzureTTSClient::synthesize(QString text, QString voice) const
{
    const QString key = cacheKey(text, voice);
    const bool cacheable = characterCount(text) <= cachedTextLength;
    if (cacheable) {
        // A hit returns before makeRequest, so it needs neither the network nor a valid region.
        if (std::optional<QByteArray> audio = speechAudioCache().audio(key))
            co_return *audio;
    }
    HttpRequest request = makeRequest(QStringLiteral("/cognitiveservices/v1"));
    request.method = "POST";
    request.headers.set("Content-Type", "application/ssml+xml");
    request.headers.set("X-Microsoft-OutputFormat", "audio-16khz-128kbitrate-mono-mp3");
    request.headers.set("User-Agent", "Velmora");
    request.body = ssml(text, voice);
    const HttpClient::Complete response = co_await HttpClient::forCurrentThread().fetch(std::move(request));
    // Thrown before the store below, so an error body is not cached as audio.
    if (response.head.status < 200 || response.head.status > 299)
        throw serviceError(response.head.status, response.body);
    if (cacheable)
        speechAudioCache().store(key, response.body);
    co_return response.body;
}

// All or nothing: one record without a required field throws for the whole list, so callers do not
// get a partial result.
QList<AzureTTSClient::Voice> AzureTTSClient::decodeVoices(const QByteArray &data)
{
    const Json list = json::parse(data);
    if (!list.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {}, QStringLiteral("Expected to decode Array."));
    QList<Voice> voices;
    for (const Json &record : list)
        voices.append(Voice{json::required<QString>(record, "LocalName"), json::required<QString>(record, "ShortName"),
                            json::required<QString>(record, "Gender"), json::required<QString>(record, "Locale")});
    return voices;
}

QCoro::Task<QList<AzureTTSClient::Voice>> AzureTTSClient::voices() const
{
    HttpRequest request = makeRequest(QStringLiteral("/cognitiveservices/voices/list"));
    const HttpClient::Complete response = co_await HttpClient::forCurrentThread().fetch(std::move(request));
    if (response.head.status < 200 || response.head.status > 299)
        throw serviceError(response.head.status, response.body);
    co_return decodeVoices(response.body);
}

QList<AzureTTSClient::Voice> AzureTTSClient::azureVoices(SettingsStore &settings)
{
    const QVariant stored = settings.object(QStringLiteral("azureSpeechVoices"));
    if (!stored.isValid())
        return {};
    try {
        return decodeVoices(stored.toByteArray());
    } catch (const std::exception &) {
        // A stored value that cannot be decoded counts as no voices picked, so a damaged setting
        // does not reach the caller as an exception.
        return {};
    }
}

void AzureTTSClient::setAzureVoices(SettingsStore &settings, const QList<Voice> &voices)
{
    Json list = Json::array();
    // These four keys must match the ones decodeVoices requires. A renamed or dropped key would
    // make azureVoices return an empty list.
    for (const Voice &voice : voices)
        list.push_back(Json{{"LocalName", voice.localName}, {"ShortName", voice.shortName}, {"Gender", voice.gender},
                            {"Locale", voice.locale}});
    settings.setValue(QStringLiteral("azureSpeechVoices"), json::dump(list));
}

} // namespace velmora
