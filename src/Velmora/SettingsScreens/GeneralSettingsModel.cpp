/*
 * Passes the General page's values through to the user settings and builds the lists its pickers
 * offer. The setters do not emit settingsChanged themselves: the settings' own change signals are
 * forwarded to it, so a change made here and one made elsewhere reach the page the same way. The
 * one outcome kept in this object is the proxy error, which has a signal of its own.
 */
#include "Velmora/SettingsScreens/GeneralSettingsModel.h"

#include "Foundation/Error.h"
#include "Foundation/UuidText.h"
#include "Velmora/AppShell/Constants.h"
#include "Velmora/AppShell/Features.h"
#include "Velmora/AppShell/PlatformHelpers.h"
#include "Velmora/AppShell/WhisperLanguage.h"
#include "Velmora/Preferences/DefaultNewChat.h"
#include "Velmora/Preferences/UserSettings.h"

#include <QRegularExpression>
#include <QSet>
#include <QUuid>

namespace velmora {

// Languages and time zone are read once here, but the region is passed as a function, so
// showRegionNote() asks again each time.
GeneralSettingsModel::GeneralSettingsModel(QObject *parent)
    : GeneralSettingsModel(UserSettings::shared(), preferredLanguages(), isInChinaTimeZone(),
                           [] { return Features::shared().inChina(); }, parent)
{
}

// A setting added to the page needs its change signal in the list below, or the page keeps showing
// the old value. The list compiles only while its signals share one signature.
GeneralSettingsModel::GeneralSettingsModel(UserSettings &settings, QStringList preferredLanguages, bool chinaTimeZone,
                                           std::function<bool()> inChina, QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_languages(std::move(preferredLanguages)),
      m_chinaTimeZone(chinaTimeZone),
      m_inChina(std::move(inChina))
{
    // A change made anywhere shows here at once.
    for (auto signal : {&UserSettings::defaultModelChanged, &UserSettings::defaultProviderIDChanged,
                        &UserSettings::defaultNewChatChanged, &UserSettings::defaultContextMessagesChanged,
                        &UserSettings::fontSizeChanged, &UserSettings::renderMarkdownChanged,
                        &UserSettings::whisperLanguageChanged, &UserSettings::useDoHChanged,
                        &UserSettings::httpsProxyChanged})
        connect(&m_settings, signal, this, &GeneralSettingsModel::settingsChanged);
    // The region check may finish after the page is shown; this makes QML read showRegionNote
    // again.
    connect(&Features::shared(), &Features::regionCheckFinished, this, &GeneralSettingsModel::settingsChanged);
}

QString GeneralSettingsModel::defaultModel() const { return m_settings.defaultModel(); }
QString GeneralSettingsModel::defaultProviderID() const { return m_settings.defaultProviderID(); }
QString GeneralSettingsModel::defaultNewChat() const { return rawValue(m_settings.defaultNewChat()); }

void GeneralSettingsModel::setDefaultNewChat(const QString &value)
{
    // A text that names no case is ignored and the setting keeps its value.
    if (const auto chat = defaultNewChatFromRawValue(value))
        m_settings.setDefaultNewChat(*chat);
}

int GeneralSettingsModel::defaultContextMessages() const { return m_settings.defaultContextMessages(); }
void GeneralSettingsModel::setDefaultContextMessages(int value) { m_settings.setDefaultContextMessages(value); }
int GeneralSettingsModel::fontSize() const { return m_settings.fontSize(); }
void GeneralSettingsModel::setFontSize(int value) { m_settings.setFontSize(value); }
bool GeneralSettingsModel::renderMarkdown() const { return m_settings.renderMarkdown(); }
void GeneralSettingsModel::setRenderMarkdown(bool value) { m_settings.setRenderMarkdown(value); }
QString GeneralSettingsModel::whisperLanguage() const { return m_settings.whisperLanguage(); }
void GeneralSettingsModel::setWhisperLanguage(const QString &value) { m_settings.setWhisperLanguage(value); }
bool GeneralSettingsModel::useDoH() const { return m_settings.useDoH(); }
void GeneralSettingsModel::setUseDoH(bool value) { m_settings.setUseDoH(value); }
QString GeneralSettingsModel::httpsProxy() const { return m_settings.httpsProxy(); }

void GeneralSettingsModel::setHttpsProxy(const QString &value)
{
    // Starts empty on each attempt, so a successful save clears the message of an earlier failure.
    QString error;
    try {
        // As typed: the address as it stands (a password in it goes to the keyring).
        m_settings.setHttpsProxy(value);
    } catch (const std::exception &e) {
        error = tr("The proxy address was not saved: %1").arg(velmora::errorMessage(e));
    }
    // Two failures in a row with the same text signal once.
    if (error != m_proxyError) {
        m_proxyError = error;
        Q_EMIT proxyErrorChanged();
    }
}

void GeneralSettingsModel::chooseModel(const QString &providerId, const QString &model)
{
    m_settings.setDefaultModel(model);
    // Text that is no UUID parses to the null id and is stored as "", meaning no provider. A valid
    // id is rewritten by uuidText(), so the stored spelling does not depend on the caller's.
    const QUuid id(providerId);
    m_settings.setDefaultProviderID(id.isNull() ? QString() : uuidText(id));
}

QVariantList GeneralSettingsModel::newChatOptions()
{
    QVariantList options;
    // The value is the raw text that setDefaultNewChat() parses back, so the picker can write it
    // unchanged.
    for (DefaultNewChat chat : allDefaultNewChatCases)
        options.append(QVariantMap{{QStringLiteral("value"), rawValue(chat)}, {QStringLiteral("label"), label(chat)}});
    return options;
}

QVariantList GeneralSettingsModel::contextMessageOptions()
{
    QVariantList options;
    // Every count from 0 to 40, then a single jump to 100: 42 rows in all.
    for (int count = 0; count <= 40; ++count)
        options.append(QVariantMap{{QStringLiteral("value"), count}, {QStringLiteral("label"), QString::number(count)}});
    options.append(QVariantMap{{QStringLiteral("value"), 100}, {QStringLiteral("label"), QStringLiteral("100")}});
    return options;
}

QVariantList GeneralSettingsModel::fontSizeOptions()
{
    QVariantList options;
    // Twenty sizes, 10 to 29, of which 14 is marked as the default in its label only.
    for (int size = 10; size <= 29; ++size)
        options.append(QVariantMap{{QStringLiteral("value"), size},
                                   {QStringLiteral("label"), size == 14 ? tr("%1 pt (default)").arg(size)
                                                                        : tr("%1 pt").arg(size)}});
    return options;
}

GeneralSettingsModel::LanguageGroups GeneralSettingsModel::languageGroups(const QStringList &preferredLanguages)
{
    // The language subtag of each tag ("fil" of "fil-PH", "zh" of "zh-Hans-CN").
    QSet<QString> wanted;
    for (const QString &tag : preferredLanguages) {
        // Cuts at the first hyphen or underscore, so "pt_BR" gives "pt"; "en-US" and "en-GB" both
        // give "en" and fill one place in the set.
        const QString language = tag.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
        if (!language.isEmpty())
            wanted.insert(language);
    }
    LanguageGroups groups;
    // Walking the recognition list, not the user's, is what keeps both groups in its order. A
    // wanted language that is not recognised matches nothing and simply drops out.
    for (WhisperLanguage language : allWhisperLanguages()) {
        // remove() tests and consumes in one step: a code moves one language to the preferred
        // group, and a second language with the same code would go to the others.
        if (wanted.remove(code(language)))
            groups.preferred << rawValue(language);
        else
            groups.others << rawValue(language);
    }
    return groups;
}

QVariantList GeneralSettingsModel::languageOptions() const
{
    const LanguageGroups groups = languageGroups(m_languages);
    // Each row carries the divider key, so the page can read it without testing whether it exists.
    const auto option = [](const QString &value, const QString &label, bool divider = false) {
        return QVariantMap{{QStringLiteral("value"), value},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("divider"), divider}};
    };
    QVariantList options{option(QString(), tr("Auto Detect"))};
    for (const QString &name : groups.preferred)
        options.append(option(name, name));
    // The divider has the same empty value as Auto Detect, so only its flag tells the two apart.
    // It is added even when no preferred language was found.
    options.append(option(QString(), QString(), true));
    for (const QString &name : groups.others)
        options.append(option(name, name));
    return options;
}

QString GeneralSettingsModel::regionNoteURL()
{
    return AppConstant::websiteURL().toString() + QStringLiteral("/docs/zh-CN/faq");
}

} // namespace velmora
