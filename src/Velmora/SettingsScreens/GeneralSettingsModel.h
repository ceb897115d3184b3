#pragma once

// The General page: the model new conversations use, what a new window
// starts with, the context length, the message font size, Markdown, the
// voice-recognition language and, in the two time zones where the network
// section is offered, encrypted DNS and an HTTPS proxy (which every request
// of the application then goes through). Every control writes its setting
// at once.

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmora {

class Features;
class UserSettings;

class GeneralSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString defaultModel READ defaultModel NOTIFY settingsChanged)
    Q_PROPERTY(QString defaultProviderID READ defaultProviderID NOTIFY settingsChanged)
    // "newChat" or "casualChat"
    Q_PROPERTY(QString defaultNewChat READ defaultNewChat WRITE setDefaultNewChat NOTIFY settingsChanged)
    Q_PROPERTY(int defaultContextMessages READ defaultContextMessages WRITE setDefaultContextMessages
                   NOTIFY settingsChanged)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize NOTIFY settingsChanged)
    Q_PROPERTY(bool renderMarkdown READ renderMarkdown WRITE setRenderMarkdown NOTIFY settingsChanged)
    Q_PROPERTY(QString whisperLanguage READ whisperLanguage WRITE setWhisperLanguage NOTIFY settingsChanged)
    Q_PROPERTY(bool useDoH READ useDoH WRITE setUseDoH NOTIFY settingsChanged)
    Q_PROPERTY(QString httpsProxy READ httpsProxy WRITE setHttpsProxy NOTIFY settingsChanged)
    // Why the proxy address could not be kept; "" when it was.
    Q_PROPERTY(QString proxyError READ proxyError NOTIFY proxyErrorChanged)

    // [{value, label}]
    Q_PROPERTY(QVariantList newChatOptions READ newChatOptions CONSTANT)
    Q_PROPERTY(QVariantList contextMessageOptions READ contextMessageOptions CONSTANT)
    Q_PROPERTY(QVariantList fontSizeOptions READ fontSizeOptions CONSTANT)
    // [{value, label, divider}]: Auto Detect, the preferred languages, a
    // divider, the other languages.
    Q_PROPERTY(QVariantList languageOptions READ languageOptions CONSTANT)
    Q_PROPERTY(bool showNetworkSection READ showNetworkSection CONSTANT)
    Q_PROPERTY(bool showRegionNote READ showRegionNote NOTIFY settingsChanged)
    Q_PROPERTY(QString regionNoteURL READ regionNoteURL CONSTANT)

public:
    // Over the user's settings, languages and time zone.
    explicit GeneralSettingsModel(QObject *parent = nullptr);
    GeneralSettingsModel(UserSettings &settings, QStringList preferredLanguages, bool chinaTimeZone,
                         std::function<bool()> inChina, QObject *parent = nullptr);

    QString defaultModel() const;
    QString defaultProviderID() const;
    QString defaultNewChat() const;
    void setDefaultNewChat(const QString &value);
    int defaultContextMessages() const;
    void setDefaultContextMessages(int value);
    int fontSize() const;
    void setFontSize(int value);
    bool renderMarkdown() const;
    void setRenderMarkdown(bool value);
    QString whisperLanguage() const;
    void setWhisperLanguage(const QString &value);
    bool useDoH() const;
    void setUseDoH(bool value);
    QString httpsProxy() const;
    void setHttpsProxy(const QString &value);
    QString proxyError() const { return m_proxyError; }

    // The model menu's choice: the model and its provider (an id text, or ""
    // for none), stored as the provider's upper-case id text.
    Q_INVOKABLE void chooseModel(const QString &providerId, const QString &model);

    static QVariantList newChatOptions();
    static QVariantList contextMessageOptions();
    static QVariantList fontSizeOptions();
    QVariantList languageOptions() const;
    bool showNetworkSection() const { return m_chinaTimeZone; }
    bool showRegionNote() const { return m_inChina && m_inChina(); }
    static QString regionNoteURL();

    // The recognition languages whose code is the language of one of the
    // preferred languages (compared by language subtag, so "fil" is not
    // Finnish), in the order of the recognition list, and the others.
    struct LanguageGroups {
        QStringList preferred;
        QStringList others;
    };
    static LanguageGroups languageGroups(const QStringList &preferredLanguages);

Q_SIGNALS:
    void settingsChanged();
    void proxyErrorChanged();

private:
    UserSettings &m_settings;
    QStringList m_languages;
    bool m_chinaTimeZone = false;
    std::function<bool()> m_inChina;
    QString m_proxyError;
};

} // namespace velmora
