#pragma once

// The "Chat" action offered to the desktop (on the session bus and as
// `velmora chat`): asks the default chat model one question and returns the
// reply as text. Follow-up questions under the same prompt within ten minutes
// carry the earlier exchange as context, kept in the shared settings suite.

#include "Foundation/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

class LLMRouter;
class SettingsStore;

class ChatIntentError : public Error {
public:
    // "Error: " and the text, unless the text already begins with "Error".
    explicit ChatIntentError(const QString &text)
        : Error(text.startsWith(QLatin1String("Error")) ? text : QStringLiteral("Error: ") + text)
    {
    }
};

// One remembered message of the action's rolling history.
struct StorageMessage {
    QDateTime date;
    QString role;
    QString content;
    bool operator==(const StorageMessage &) const = default;
};

class ChatIntent {
public:
    static constexpr qint64 historyWindowSeconds = 600;

    struct Environment {
        std::function<QString()> defaultModel;         // UserSettings::shared().defaultModel()
        std::function<LLMRouter()> loadRouter;         // LLMRouter::load()
        std::function<SettingsStore &()> sharedSuite;  // sharedDefaults()
        std::function<QDateTime()> now;                // the clock
        std::function<bool()> dataSharingConsented;    // UserSettings::shared().thirdPartyDataSharingConsented()
    };

    // The application's own environment.
    static Environment defaultEnvironment();

    explicit ChatIntent(Environment environment = defaultEnvironment());

    // The reply to text (absent: "Hello"; present, a text of white space at
    // most is refused with ChatIntentError before anything is read or sent)
    // under prompt (absent or blank: no system message). onText, when given, receives the reply as it grows,
    // one new piece at a time. Throws the router's load error, AppError
    // noServiceFound when nobody serves the default model,
    // ConsentRequiredError (before anything is sent or stored) when the
    // provider needs the data-sharing consent and it was not given, or
    // ChatIntentError.
    QCoro::Task<QString> perform(std::optional<QString> text, std::optional<QString> prompt,
                                 std::function<void(QStringView piece)> onText = {});

    // The reply read by the calling thread itself, which blocks while it
    // streams (LLMClient::streamHere), where the provider's client has that
    // road: for a caller that waits for nothing else, as the command line does.
    void setReadsReplyHere(bool here) { m_readsHere = here; }

    // How to give the data-sharing consent when the caller cannot ask for it.
    static QString consentHint();

    // "messages:" followed by the description of the prompt's SHA-256 digest.
    static QString historyKey(const std::optional<QString> &prompt);

    // The stored history form: a JSON array of {date, role, content}, the date
    // in seconds since 2001-01-01 UTC. Unreadable data reads as no history.
    static QByteArray encodeHistory(const QList<StorageMessage> &messages);
    static QList<StorageMessage> decodeHistory(const QByteArray &data);

private:
    Environment m_env;
    bool m_readsHere = false;
};

} // namespace velmora
