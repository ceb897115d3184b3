/*
 * Holds the text and one session per tab, and passes each action on to the session it concerns. A
 * run hands the source text as it stands to a session, which builds the prompt and asks its
 * models. A new text only sends a signal, while a new model or target language also runs the tab
 * again if it has answers.
 */
#include "Velmora/QuickAccess/QuickAccessState.h"

namespace velmora {

QuickAccessState::QuickAccessState(QuickAccessSessionEnvironment environment, QObject *parent)
    : QObject(parent),
      m_selectedTab(QuickAccessTab::translate, QStringLiteral("quickAccessSelectedTab"), environment.standard),
      m_ask(environment),
      m_translate(environment),
      m_polish(environment),
      m_grammarCheck(environment)
{
}

void QuickAccessState::setSourceText(const QString &text)
{
    if (text == m_sourceText)
        return;
    m_sourceText = text;
    Q_EMIT sourceTextChanged();
}

void QuickAccessState::setSelectedTab(QuickAccessTab tab)
{
    // Unlike the source text, the tab is not compared first: choosing the current one again still
    // sends the signal.
    m_selectedTab.setValue(tab);
    Q_EMIT selectedTabChanged();
}

void QuickAccessState::setSelectedTabName(const QString &tab)
{
    if (const std::optional<QuickAccessTab> value = QuickAccessTabs::fromRawValue(tab))
        setSelectedTab(*value);
}

QuickAccessTabSessionBase *QuickAccessState::session(QuickAccessTab tab)
{
    switch (tab) {
    case QuickAccessTab::ask:
        return &m_ask;
    case QuickAccessTab::translate:
        return &m_translate;
    case QuickAccessTab::polish:
        return &m_polish;
    case QuickAccessTab::grammarCheck:
        return &m_grammarCheck;
    }
    // Reached only by a value outside the four tabs; callers use the result without a null check.
    return &m_translate;
}

void QuickAccessState::setRouter(std::optional<LLMRouter> router)
{
    // With std::nullopt, the sessions load a router themselves at their next run.
    m_router = std::move(router);
    for (QuickAccessTab tab : QuickAccessTabs::allCases())
        session(tab)->setRouter(m_router);
}

void QuickAccessState::run(QuickAccessTab tab)
{
    session(tab)->run(m_sourceText);
}

void QuickAccessState::runSelectedTab()
{
    currentSession()->run(m_sourceText);
}

void QuickAccessState::ensureSelectedTabIsVisible(const QList<QuickAccessTab> &visible)
{
    if (visible.isEmpty() || visible.contains(selectedTab()))
        return;
    setSelectedTab(visible.first());
}

void QuickAccessState::ensureSelectedTabIsVisible(const QStringList &visible)
{
    QList<QuickAccessTab> tabs;
    // Names of no tab are dropped; if none are left, the selection stays.
    for (const QString &name : visible)
        if (const std::optional<QuickAccessTab> tab = QuickAccessTabs::fromRawValue(name))
            tabs.append(*tab);
    ensureSelectedTabIsVisible(tabs);
}

void QuickAccessState::choosePrimaryModel(const QString &providerId, const QString &model)
{
    QuickAccessTabSessionBase *session = currentSession();
    IdentifiedProviderModel entry;
    // Text that is no UUID parses to a null QUuid, and providerId then keeps its default.
    const QUuid provider(providerId);
    if (!provider.isNull())
        entry.providerId = provider;
    entry.model = model;
    session->updatePrimaryModel(entry);
    if (session->hasResponses())
        runSelectedTab();
}

void QuickAccessState::chooseTargetLanguage(const QString &language)
{
    if (language == m_translate.targetLanguage())
        return;
    m_translate.setTargetLanguage(language);
    if (m_translate.hasResponses())
        run(QuickAccessTab::translate);
}

} // namespace velmora
