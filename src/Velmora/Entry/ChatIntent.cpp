/*
 * Answers one question with the default model and keeps a short rolling history for each prompt in
 * a settings store. perform() runs its checks first (question, provider, consent), then builds two
 * lists from the stored records: one for the model, one to store again. streamReply() brings in
 * the text, and saveHistory() then replaces the stored list, whether the reply succeeded or
 * failed. Settings, router, store and clock are reached through the Environment, so the class
 * holds no conversation state between calls.
 */
#include "Velmora/Entry/ChatIntent.h"

#include "Foundation/Json.h"
#include "LLMClients/AppError.h"
#include "LLMClients/ChatMessage.h"
#include "LLMClients/LLMClient.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/DataSharingConsent.h"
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
    // 2001-01-01 00:00:01.500 UTC is 978307201500 ms, which gives 1.5; dates before 2001 come out
    // negative.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // The cast cuts off what is below a millisecond; the result is in UTC whatever zone the date
    // was written from.
    return QDateTime::fromMSecsSinceEpoch(qint64((seconds + referenceDateOffset) * 1000.0), QTimeZone::utc());
}

// The limit itself is outside the window: a record 599999 ms old is young, one 600000 ms old is
// not.
bool isYoung(const StorageMessage &message, const QDateTime &now)
{
    // A record dated after now (the clock moved back) counts as young.
    return message.date.msecsTo(now) < ChatIntent::historyWindowSeconds * 1000;
}

// Replaces the whole value under key, so a record left out of messages is forgotten.
void saveHistory(SettingsStore &suite, const QString &key, const QList<StorageMessage> &messages)
{
    // Only the data is written; the conversation never goes to the output or the log.
    suite.setValue(key, ChatIntent::encodeHistory(messages));
}

// Each new piece is handed out once and the text is copied once, at the end:
// the reply's snapshots only ever grow at their end.
QCoro::Task<QString> streamReply(std::shared_ptr<LLMClient> client, QString model, QList<ChatMessage> messages,
                                 std::function<void(QStringView)> onText, bool here)
{
    SharedText reply;
    // Counts the characters already handed to onText. Snapshots "Hel" and "Hello" give the pieces
    // "Hel" and "lo"; a snapshot that has not grown gives none.
    qsizetype printed = 0;
    const auto take = [&](const SharedText &text) {
        reply = text;
        if (onText && reply.size() > printed) {
            onText(reply.view().sliced(printed));
            printed = reply.size();
        }
    };
    // Only the text is shown: read here, no snapshot of the rest is made.
    if (here && client->streamTextHere(model, messages, 1.0, take))
        co_return reply.toString();
    // Reached when the caller did not ask to read here or streamTextHere() returned false. The
    // call above got model and messages without a move, so they can be moved now.
    auto started = client->stream(std::move(model), std::move(messages), 1.0);
    EventChannel<StreamEvent> events = co_await std::move(started);
    while (std::optional<StreamEvent> event = co_await events.next())
        take(event->result.completed);
    co_return reply.toString();
}

} // namespace

ChatIntent::Environment ChatIntent::defaultEnvironment()
{
    // Each entry is a function, so settings and clock are read when perform() runs, not when the
    // ChatIntent is made.
    return Environment{
        [] { return UserSettings::shared().defaultModel(); },
        [] { return LLMRouter::load(); },
        []() -> SettingsStore & { return sharedDefaults(); },
        [] { return QDateTime::currentDateTimeUtc(); },
        [] { return UserSettings::shared().thirdPartyDataSharingConsented(); },
    };
}

ChatIntent::ChatIntent(Environment environment) : m_env(std::move(environment)) {}

QString ChatIntent::consentHint()
{
    return QStringLiteral("To agree, answer the question in Velmora's chat window, or run "
                          "`velmora chat` at a terminal and answer it there.");
}

QString ChatIntent::historyKey(const std::optional<QString> &prompt)
{
    // The prompt is hashed untrimmed: "Be brief" and "Be brief " keep separate histories, while an
    // absent prompt shares one with an empty prompt.
    const QByteArray digest =
        QCryptographicHash::hash(prompt.value_or(QString()).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("messages:SHA256 digest: ") + QString::fromLatin1(digest);
}

QByteArray ChatIntent::encodeHistory(const QList<StorageMessage> &messages)
{
    // Starting from an array makes an empty list come out as [], which passes the is_array() test
    // in decodeHistory().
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
        // All or nothing: when the third of three records cannot be read, the two already
        // collected are dropped as well.
        return {};
    }
    return messages;
}

// The ChatIntent must live until the task has finished, because m_env is used again after the
// reply has been awaited.
QCoro::Task<QString> ChatIntent::perform(std::optional<QString> text, std::optional<QString> prompt,
                                         std::function<void(QStringView)> onText)
{
    // An empty question is nobody's question: a slip of a script or a pipe
    // that gave nothing, and worth no request.
    if (text && text->trimmed().isEmpty())
        throw ChatIntentError(QStringLiteral("The question is empty: there is nothing to ask."));
    const QString model = m_env.defaultModel();
    const LLMRouter router = m_env.loadRouter();
    const auto provider = router.provider(model);
    if (!provider)
        throw AppError::noServiceFound();
    if (!m_env.dataSharingConsented()) {
        if (auto consent = DataSharingConsent::requiredFor(provider->settings.vendor(), model))
            throw ConsentRequiredError(std::move(*consent));
    }
    std::shared_ptr<LLMClient> client = provider->settings.makeClient();

    QList<ChatMessage> messages;
    if (prompt && !prompt->trimmed().isEmpty())
        messages.append(ChatMessage::system(*prompt));

    const QString key = historyKey(prompt);
    // One reading of the clock serves both the age test of the records and the date of the new
    // question.
    const QDateTime now = m_env.now();
    SettingsStore &suite = m_env.sharedSuite();
    const QList<StorageMessage> stored = decodeHistory(suite.dataValue(key).value_or(QByteArray()));

    // Holds what will be stored, apart from messages, which goes to the model. The system prompt
    // is never put in here.
    QList<StorageMessage> toSave;
    for (const auto &record : stored) {
        // Skipping a record here also prunes it from the store at the next save. At 12:00 a record
        // of 11:48 is dropped and one of 11:55 stays.
        if (!isYoung(record, now))
            continue;
        if (const auto role = ChatMessage::roleFromRawValue(record.role))
            messages.append(ChatMessage(*role, record.content));
        // A young record with another role that ChatMessage knows is still sent this once, but not
        // stored again.
        if (record.role == QLatin1String("user") || record.role == QLatin1String("assistant"))
            toSave.append(record);
    }
    const QString userText = text.value_or(QStringLiteral("Hello"));
    messages.append(ChatMessage::user(userText));
    toSave.append(StorageMessage{now, QStringLiteral("user"), userText});

    QString reply;
    std::exception_ptr failure;
    try {
        auto pending = streamReply(client, model, std::move(messages), std::move(onText), m_readsHere);
        reply = co_await pending;
    } catch (...) {
        // reply is assigned only when the stream has ended, so a reply that breaks off leaves no
        // partial text to store.
        failure = std::current_exception();
    }
    if (failure) {
        // The question stays in the history without an answer. The caller gets the error's text as
        // a ChatIntentError, whatever type it had while streaming.
        saveHistory(suite, key, toSave);
        throw ChatIntentError(errorMessage(failure));
    }
    // The clock is read again, so the reply ages from its end. Asked at 12:00:00 and answered at
    // 12:00:40, the question is out of the window at 12:10:20 while the reply is still in it.
    toSave.append(StorageMessage{m_env.now(), QStringLiteral("assistant"), reply});
    saveHistory(suite, key, toSave);
    co_return reply;
}

} // namespace velmora
