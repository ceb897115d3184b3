#include "Velmora/Entry/ChatIntent.h"

#include "Foundation/Json.h"
#include "LLMClients/AppError.h"
#include "LLMClients/ChatMessage.h"
#include "LLMClients/StreamAdapters.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/LLMRouter.h"

#include <QCryptographicHash>
#include <QTimeZone>

namespace velmora {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
constexpr double referenceDateOffset = 978307200.0;

double secondsSinceReferenceDate(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64((seconds + referenceDateOffset) * 1000.0), QTimeZone::utc());
}

bool isYoung(const StorageMessage &message, const QDateTime &now)
{
    // A record dated after now (the clock moved back) counts as young.
    return message.date.msecsTo(now) < ChatIntent::historyWindowSeconds * 1000;
}

void saveHistory(SettingsStore &suite, const QString &key, const QList<StorageMessage> &messages)
{
    // Only the data is written; the conversation never goes to the output or the log.
    suite.setValue(key, ChatIntent::encodeHistory(messages));
}

QCoro::Task<QString> streamReply(std::shared_ptr<LLMClient> client, QString model, QList<ChatMessage> messages,
                                 std::function<void(const QString &)> onText)
{
    auto started = client->stream(std::move(model), std::move(messages), 1.0);
    auto events = co_await std::move(started);
    auto chunks = chunkStream(std::move(events));
    QString reply;
    while (auto chunk = co_await chunks.next()) {
        const QStringView completed = chunk->completed.view();
        if (onText && completed.size() > reply.size() && completed.startsWith(reply))
            onText(completed.mid(reply.size()).toString());
        reply = completed.toString();
    }
    co_return reply;
}

} // namespace

ChatIntent::Environment ChatIntent::defaultEnvironment()
{
    return Environment{
        [] { return UserSettings::shared().defaultModel(); },
        [] { return LLMRouter::load(); },
        []() -> SettingsStore & { return sharedDefaults(); },
        [] { return QDateTime::currentDateTimeUtc(); },
    };
}

ChatIntent::ChatIntent(Environment environment) : m_env(std::move(environment)) {}

QString ChatIntent::historyKey(const std::optional<QString> &prompt)
{
    const QByteArray digest =
        QCryptographicHash::hash(prompt.value_or(QString()).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("messages:SHA256 digest: ") + QString::fromLatin1(digest);
}

QByteArray ChatIntent::encodeHistory(const QList<StorageMessage> &messages)
{
    Json array = Json::array();
    for (const auto &m : messages)
        array.push_back(Json{{"date", secondsSinceReferenceDate(m.date)}, {"role", m.role}, {"content", m.content}});
    return json::dump(array);
}

QList<StorageMessage> ChatIntent::decodeHistory(const QByteArray &data)
{
    QList<StorageMessage> messages;
    try {
        const Json array = json::parse(data);
        if (!array.is_array())
            return {};
        for (const auto &item : array) {
            messages.append(StorageMessage{dateFromReferenceSeconds(json::required<double>(item, "date")),
                                           json::required<QString>(item, "role"),
                                           json::required<QString>(item, "content")});
        }
    } catch (const std::exception &) {
        return {};
    }
    return messages;
}

QCoro::Task<QString> ChatIntent::perform(std::optional<QString> text, std::optional<QString> prompt,
                                         std::function<void(const QString &)> onText)
{
    const QString model = m_env.defaultModel();
    const LLMRouter router = m_env.loadRouter();
    const auto provider = router.provider(model);
    if (!provider)
        throw AppError::noServiceFound();
    std::shared_ptr<LLMClient> client = provider->settings.makeClient();

    QList<ChatMessage> messages;
    if (prompt && !prompt->trimmed().isEmpty())
        messages.append(ChatMessage::system(*prompt));

    const QString key = historyKey(prompt);
    const QDateTime now = m_env.now();
    SettingsStore &suite = m_env.sharedSuite();
    const QList<StorageMessage> stored = decodeHistory(suite.dataValue(key).value_or(QByteArray()));

    QList<StorageMessage> toSave;
    for (const auto &record : stored) {
        if (!isYoung(record, now))
            continue;
        if (const auto role = ChatMessage::roleFromRawValue(record.role))
            messages.append(ChatMessage(*role, record.content));
        if (record.role == QLatin1String("user") || record.role == QLatin1String("assistant"))
            toSave.append(record);
    }
    const QString userText = text.value_or(QStringLiteral("Hello"));
    messages.append(ChatMessage::user(userText));
    toSave.append(StorageMessage{now, QStringLiteral("user"), userText});

    QString reply;
    std::exception_ptr failure;
    try {
        auto pending = streamReply(client, model, std::move(messages), std::move(onText));
        reply = co_await pending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        saveHistory(suite, key, toSave);
        throw ChatIntentError(errorMessage(failure));
    }
    toSave.append(StorageMessage{m_env.now(), QStringLiteral("assistant"), reply});
    saveHistory(suite, key, toSave);
    co_return reply;
}

} // namespace velmora
