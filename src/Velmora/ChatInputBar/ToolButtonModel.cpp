#include "Velmora/ChatInputBar/ToolButtonModel.h"

#include "Velmora/ChatInputBar/SceneStorage.h"
#include "Velmora/Tools/ToolService.h"

#include "Foundation/Error.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <algorithm>

namespace velmora {

namespace {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QCoro::Task<> prepareAndInsert(QPointer<ToolButtonModel> self, std::shared_ptr<ToolProviderProtocol> provider,
                               std::function<void(const QUuid &)> insert, std::function<void(const QString &)> fail)
{
    std::exception_ptr failure;
    try {
        co_await provider->prepare();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        fail(errorMessage(failure));
    else
        insert(provider->id());
}

} // namespace

ToolButtonModel::ToolButtonModel(Binding<QSet<QUuid>> selection, ToolService &service, SceneStorage &scene,
                                 QObject *parent)
    : QObject(parent), m_selection(std::move(selection)), m_service(service), m_scene(&scene)
{
    connect(&m_service, &ToolService::providersChanged, this, &ToolButtonModel::registryChanged);
    connect(&m_service, &ToolService::invalidProvidersChanged, this, &ToolButtonModel::menuChanged);
}

QString ToolButtonModel::savedText(const QSet<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts << idText(id);
    std::sort(texts.begin(), texts.end());
    return texts.join(QLatin1Char(','));
}

QString ToolButtonModel::savedToolIDs() const
{
    return m_scene->text(UserPreferencesKey::lastSelectedToolIDs);
}

bool ToolButtonModel::empty() const
{
    return m_service.providers().isEmpty();
}

QVariantList ToolButtonModel::sections() const
{
    const QSet<QUuid> selected = m_selection.get();
    QVariantList sections;
    for (const auto &group : m_service.groupedProviders()) {
        QVariantList rows;
        for (const auto &provider : group.providers) {
            rows << QVariantMap{{QStringLiteral("id"), idText(provider->id())},
                                {QStringLiteral("name"), provider->name()},
                                {QStringLiteral("selected"), selected.contains(provider->id())}};
        }
        sections << QVariantMap{{QStringLiteral("title"), group.group.value_or(QStringLiteral("MCP"))},
                                {QStringLiteral("providers"), rows}};
    }
    return sections;
}

QVariantList ToolButtonModel::unavailable() const
{
    QVariantList rows;
    for (const auto &provider : m_service.invalidProviders()) {
        rows << QVariantMap{{QStringLiteral("id"), idText(provider->id())},
                            {QStringLiteral("name"), provider->name()},
                            {QStringLiteral("reason"), provider->descriptions().value_or(QString())}};
    }
    return rows;
}

QStringList ToolButtonModel::providerNames() const
{
    QStringList names;
    for (const auto &provider : m_service.providers())
        names << provider->name();
    return names;
}

void ToolButtonModel::setShowAlert(bool show)
{
    if (m_showAlert == show)
        return;
    m_showAlert = show;
    Q_EMIT alertChanged();
}

void ToolButtonModel::setShowHelp(bool show)
{
    if (m_showHelp == show)
        return;
    m_showHelp = show;
    Q_EMIT showHelpChanged();
}

void ToolButtonModel::toggle(const QString &providerId)
{
    const QUuid id(providerId);
    QSet<QUuid> selection = m_selection.get();
    if (selection.remove(id)) {
        m_selection.set(selection);
        return;
    }
    const auto provider = m_service.provider(id);
    if (!provider)
        return;
    // The selection is read again once the provider is ready, so changes made
    // meanwhile survive.
    auto insert = [this](const QUuid &ready) {
        QSet<QUuid> now = m_selection.get();
        now.insert(ready);
        m_selection.set(now);
    };
    auto fail = [this](const QString &text) {
        m_errorMessage = text;
        m_showAlert = true;
        Q_EMIT alertChanged();
    };
    prepareAndInsert(QPointer<ToolButtonModel>(this), provider, insert, fail);
}

void ToolButtonModel::appear()
{
    m_appeared = true;
    restore();
}

void ToolButtonModel::restore()
{
    const QString saved = savedToolIDs();
    m_restoreWaitsForRegistry = false;
    if (saved.isEmpty())
        return;
    if (m_service.providers().isEmpty()) {
        m_restoreWaitsForRegistry = true;
        return;
    }
    QSet<QUuid> registered;
    for (const auto &provider : m_service.providers())
        registered.insert(provider->id());
    QSet<QUuid> restored;
    for (const QString &piece : saved.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QUuid id(piece);
        if (!id.isNull() && registered.contains(id))
            restored.insert(id);
    }
    if (restored != m_selection.get())
        m_selection.set(restored);
}

void ToolButtonModel::registryChanged()
{
    if (m_restoreWaitsForRegistry && !m_service.providers().isEmpty())
        restore();
    Q_EMIT menuChanged();
}

void ToolButtonModel::selectionChanged()
{
    if (m_appeared && !m_restoreWaitsForRegistry)
        m_scene->setValue(UserPreferencesKey::lastSelectedToolIDs, savedText(m_selection.get()));
    Q_EMIT menuChanged();
}

} // namespace velmora
