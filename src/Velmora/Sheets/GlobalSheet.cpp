/*
 * Keeps the one wanted sheet and the window container presenting it. Requests from C++ and QML
 * meet in setCurrent(), which compares identities to tell a new sheet from a repeated request.
 */
#include "Velmora/Sheets/GlobalSheet.h"

#include <QJSEngine>

namespace velmora {

GlobalSheet &GlobalSheet::shared()
{
    // Never deleted, so it stays valid during shutdown; create() likewise keeps the QML engine
    // from deleting it.
    static GlobalSheet *sheet = new GlobalSheet(nullptr);
    return *sheet;
}

GlobalSheet *GlobalSheet::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

QString GlobalSheet::identity() const
{
    if (!m_current)
        return {};
    // Welcome gives "1"; a team gives "3", its domain and its token on separate lines. No sheet
    // gives an empty text, unlike any kind.
    QString id = QString::number(int(m_current->kind));
    if (m_current->kind == Team)
        id += QLatin1Char('\n') + m_current->domain + QLatin1Char('\n') + m_current->token;
    return id;
}

void GlobalSheet::setCurrent(std::optional<Sheet> sheet)
{
    const QString before = identity();
    m_current = std::move(sheet);
    const bool another = identity() != before;
    if (another && m_presenter) {
        // Another sheet: the window active now presents it.
        m_presenter.clear();
        Q_EMIT presenterChanged();
    }
    Q_EMIT currentChanged();
    if (another)
        Q_EMIT identityChanged();
}

void GlobalSheet::setPresenter(QObject *presenter)
{
    if (presenter == m_presenter)
        return;
    m_presenter = presenter;
    Q_EMIT presenterChanged();
}

void GlobalSheet::show(Kind kind)
{
    // Team is ignored here because it needs a domain and token; showTeam() takes them.
    if (kind == None)
        dismiss();
    else if (kind != Team)
        setCurrent(Sheet{kind, {}, {}});
}

void GlobalSheet::showTeam(const QString &domain, const QString &token)
{
    setCurrent(Sheet::team(domain, token));
}

} // namespace velmora
