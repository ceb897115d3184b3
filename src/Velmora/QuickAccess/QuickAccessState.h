#pragma once

// One showing of the quick-access panel: the text in its field, the selected
// tab (kept in the standard suite under "quickAccessSelectedTab", translate
// at first), one session per tab and the router they share. The panel makes
// a new state each time it is shown; what is stored (tab, models, target
// language) carries over, the answers do not. Main thread only.

#include "Velmora/QuickAccess/QuickAccessTabSession.h"
#include "Velmora/Preferences/SettingsBacked.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class QuickAccessState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The quick-access panel makes its state")
    Q_PROPERTY(QString sourceText READ sourceText WRITE setSourceText NOTIFY sourceTextChanged)
    Q_PROPERTY(QString selectedTab READ selectedTabName WRITE setSelectedTabName NOTIFY selectedTabChanged)
    Q_PROPERTY(velmora::QuickAccessTabSessionBase *currentSession READ currentSession NOTIFY selectedTabChanged)
    Q_PROPERTY(velmora::TranslateTabSession *translateSession READ translateSession CONSTANT)

public:
    explicit QuickAccessState(QuickAccessSessionEnvironment environment = {}, QObject *parent = nullptr);

    const QString &sourceText() const { return m_sourceText; }
    void setSourceText(const QString &text);
    QuickAccessTab selectedTab() const { return m_selectedTab.value(); }
    void setSelectedTab(QuickAccessTab tab);

    AskTabSession *askSession() { return &m_ask; }
    TranslateTabSession *translateSession() { return &m_translate; }
    PolishTabSession *polishSession() { return &m_polish; }
    GrammarCheckTabSession *grammarCheckSession() { return &m_grammarCheck; }

    QuickAccessTabSessionBase *session(QuickAccessTab tab);
    QuickAccessTabSessionBase *currentSession() { return session(selectedTab()); }

    const std::optional<LLMRouter> &router() const { return m_router; }
    // The same router for the four sessions; answers already streaming go on.
    void setRouter(std::optional<LLMRouter> router);

    void run(QuickAccessTab tab);
    Q_INVOKABLE void runSelectedTab();

    // What the panel's view does with the state.
    // When the selected tab is not among the visible tabs, the first of them
    // is selected (none visible: the selection stays).
    void ensureSelectedTabIsVisible(const QList<QuickAccessTab> &visible);
    Q_INVOKABLE void ensureSelectedTabIsVisible(const QStringList &visible);
    // A new entry (fresh id) becomes the selected tab's primary model; a tab
    // with answers asks it at once.
    Q_INVOKABLE void choosePrimaryModel(const QString &providerId, const QString &model);
    // A changed target language translates again when the translate tab has answers.
    Q_INVOKABLE void chooseTargetLanguage(const QString &language);

    QString selectedTabName() const { return QuickAccessTabs::rawValue(selectedTab()); }
    void setSelectedTabName(const QString &tab);

Q_SIGNALS:
    void sourceTextChanged();
    void selectedTabChanged();

private:
    QString m_sourceText;
    SettingsBacked<QuickAccessTab> m_selectedTab;
    AskTabSession m_ask;
    TranslateTabSession m_translate;
    PolishTabSession m_polish;
    GrammarCheckTabSession m_grammarCheck;
    std::optional<LLMRouter> m_router;
};

} // namespace velmora
