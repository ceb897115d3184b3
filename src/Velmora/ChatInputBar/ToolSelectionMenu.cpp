/*
 * Turns the tool registry into rows for QML and applies the toggle rule to a selection held
 * elsewhere. The lists are built afresh on each call and no state is kept here. toggle() removes a
 * provider directly, but adds one through a coroutine that waits for its preparation and then
 * writes the selection or reports the error.
 */
#include "Velmora/ChatInputBar/ToolSelectionMenu.h"

#include "Foundation/Error.h"
#include "Foundation/UuidText.h"
#include "Velmora/Tools/ToolService.h"

#include <QVariantMap>

namespace velmora {

namespace {

// Arguments are taken by value because the coroutine outlives its caller: the shared pointer keeps
// the provider alive during the wait, and the QPointer turns null if the owner is destroyed.
QCoro::Task<> prepareAndInsert(QPointer<QObject> owner, std::shared_ptr<ToolProviderProtocol> provider,
                               Binding<QSet<QUuid>> selection, std::function<void(const QString &)> onError)
{
    std::exception_ptr failure;
    try {
        co_await provider->prepare();
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before both outcomes, since the selection's setter and onError may reach into the
    // owner.
    if (!owner)
        co_return;
    if (failure) {
        if (onError)
            onError(errorMessage(failure));
        co_return;
    }
    // If A was chosen while B prepared, reading the set now gives {A, B}; a copy taken before the
    // wait would lose A.
    QSet<QUuid> now = selection.get();
    now.insert(provider->id());
    selection.set(now);
}

} // namespace

QString ToolSelectionMenu::idText(const QUuid &id)
{
    return uuidText(id);
}

QVariantList ToolSelectionMenu::sections(const ToolService &service, const QSet<QUuid> &selected)
{
    QVariantList sections;
    for (const auto &group : service.groupedProviders()) {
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

QVariantList ToolSelectionMenu::unavailable(const ToolService &service)
{
    QVariantList rows;
    for (const auto &provider : service.invalidProviders()) {
        rows << QVariantMap{{QStringLiteral("id"), idText(provider->id())},
                            {QStringLiteral("name"), provider->name()},
                            {QStringLiteral("reason"), provider->descriptions().value_or(QString())}};
    }
    return rows;
}

void ToolSelectionMenu::toggle(QPointer<QObject> owner, const Binding<QSet<QUuid>> &selection, ToolService &service,
                               const QUuid &providerId, std::function<void(const QString &)> onError)
{
    QSet<QUuid> current = selection.get();
    // remove() tells whether the id was there, so a chosen id can be taken out even when the
    // registry no longer has its provider.
    if (current.remove(providerId)) {
        selection.set(current);
        return;
    }
    if (const auto provider = service.provider(providerId))
        prepareAndInsert(std::move(owner), provider, selection, std::move(onError));
}

} // namespace velmora
