/*
 * Keeps two lists in the shared settings, the ids shown in the menu bar and the key bindings, both
 * keyed by the same id text. Rows are rebuilt from these lists and a live query of conversations
 * on each read, and changed() tells the page to read them again, whether the query, the settings
 * or a call here caused it. Switches go through setInMenuBar(), which ends by pruning the stored
 * ids, and recorders through setKeyCombo(). Hot keys are not registered here: the application
 * events carry those requests.
 */
#include "Velmora/SettingsScreens/MenubarSettingsModel.h"

#include "Foundation/UuidText.h"
#include "Velmora/AppShell/AppEvents.h"
#include "Velmora/Persistence/FetchedResultsModel.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <QSet>
#include <QUuid>

namespace velmora {

namespace {

// Stored ids are compared as plain strings, so every conversation id must be spelled by this one
// function to match.
QString idText(const StoredConversation &conversation)
{
    const auto id = conversation.id();
    return uuidText(id);
}

} // namespace

MenubarSettingsModel::MenubarSettingsModel(QObject *parent)
    : MenubarSettingsModel(defaultViewContext(), sharedDefaults(), AppEvents::shared(), parent)
{
}

MenubarSettingsModel::MenubarSettingsModel(ManagedObjectContext &context, SettingsStore &shared, AppEvents &events,
                                           QObject *parent)
    : QObject(parent),
      m_context(context),
      m_shared(shared),
      m_events(events),
      m_ids({}, QStringLiteral("menuBarConversations"), &shared),
      m_bindings({}, QStringLiteral("menuBarKeyBindings"), &shared)
{
    // If the query cannot be set up, m_conversations stays null, and the methods that walk the
    // conversations test for that.
    try {
        m_conversations = std::make_unique<FetchedResultsModel>(context, StoredConversation::promptTemplatesRequest());
        const FetchedResultsModel *rows = m_conversations.get();
        connect(rows, &QAbstractItemModel::rowsInserted, this, &MenubarSettingsModel::changed);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &MenubarSettingsModel::changed);
        connect(rows, &QAbstractItemModel::rowsMoved, this, &MenubarSettingsModel::changed);
        connect(rows, &QAbstractItemModel::modelReset, this, &MenubarSettingsModel::changed);
        connect(rows, &QAbstractItemModel::dataChanged, this, &MenubarSettingsModel::changed);
    } catch (const std::exception &) {
        // An unreadable store offers the casual chat and translation only.
    }
    // Other keys of the shared store do not concern this page.
    connect(&shared, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == m_ids.key() || key == m_bindings.key())
            Q_EMIT changed();
    });
}

MenubarSettingsModel::~MenubarSettingsModel() = default;

bool MenubarSettingsModel::isOn(const QString &id) const
{
    const auto ids = m_ids.value();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

QString MenubarSettingsModel::comboText(const QString &id) const
{
    const auto bindings = m_bindings.value();
    const ConversationKeyBinding *binding = bindings.find(id);
    // A binding may exist without a combination; both cases read as "".
    return binding && binding->keyCombo ? binding->keyCombo->text() : QString();
}

QVariantList MenubarSettingsModel::conversationRows() const
{
    const auto row = [this](const QString &id, const QString &title, const QString &symbol) {
        // An empty id counts as off, and a row that is off shows no combination even if one is
        // stored.
        const bool on = !id.isEmpty() && isOn(id);
        return QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("symbol"), symbol},
                           {QStringLiteral("on"), on},
                           {QStringLiteral("combo"), on ? comboText(id) : QString()}};
    };
    QVariantList rows{row(casualId(), tr("Casual Chat"), QStringLiteral("bubble.left"))};
    if (!m_conversations)
        return rows;
    for (int i = 0; i < m_conversations->rowCount(); ++i) {
        const auto conversation = m_conversations->objectAt<StoredConversation>(i);
        const QString symbol = conversation->systemIcon().value_or(QString());
        // A missing title and one that is empty as shown both end up as "New Chat".
        const QString title = StoredConversation::shownTitle(conversation->title().value_or(QString()));
        rows.append(row(idText(*conversation), title.isEmpty() ? tr("New Chat") : title,
                        symbol.isEmpty() ? QStringLiteral("bubble.left") : symbol));
    }
    return rows;
}

QStringList MenubarSettingsModel::allowedIds() const
{
    QStringList allowed{casualId(), translationId()};
    if (m_conversations)
        for (int i = 0; i < m_conversations->rowCount(); ++i)
            if (const QString id = idText(*m_conversations->objectAt<StoredConversation>(i)); !id.isEmpty())
                allowed << id;
    return allowed;
}

void MenubarSettingsModel::prune()
{
    // In stored order, each id once: an id stored twice would need two
    // switches off to leave.
    const QStringList allowed = allowedIds();
    // For example, "casual", a deleted conversation's id, "casual" leaves one "casual", at its
    // first place.
    std::vector<QString> kept;
    QSet<QString> seen;
    for (const QString &id : m_ids.value()) {
        if (allowed.contains(id) && !seen.contains(id)) {
            seen.insert(id);
            kept.push_back(id);
        }
    }
    m_ids.setValue(kept);
}

void MenubarSettingsModel::unregister(const QString &id)
{
    Q_EMIT m_events.shouldUnregisterHotKey(id);
}

void MenubarSettingsModel::setInMenuBar(const QString &id, bool on)
{
    std::vector<QString> ids = m_ids.value();
    if (on) {
        if (!id.isEmpty()) {
            // Added without looking for an earlier copy: prune() below removes the second one, so
            // switching on an id already present keeps its place.
            ids.push_back(id);
            m_ids.setValue(ids);
        }
    } else if (std::erase(ids, id) > 0) {
        m_ids.setValue(ids);
        MenuBarKeyBindings bindings = m_bindings.value();
        // The hot key is released only if a binding was really removed, and after the bindings are
        // stored, so a listener reading them no longer finds it.
        if (bindings.remove(id)) {
            m_bindings.setValue(bindings);
            unregister(id);
        }
    }
    prune();
    Q_EMIT changed();
}

void MenubarSettingsModel::setKeyCombo(const QString &id, const QString &comboText)
{
    MenuBarKeyBindings bindings = m_bindings.value();
    if (comboText.isEmpty()) {
        if (bindings.remove(id)) {
            m_bindings.setValue(bindings);
            unregister(id);
        }
        Q_EMIT changed();
        return;
    }
    const auto combo = KeyCombo::fromText(comboText);
    // Text that is no combination changes nothing and announces nothing.
    if (!combo)
        return;
    const ConversationKeyBinding binding{id, combo};
    // Must be asked before put(), after which the id is found in either case.
    const bool existed = bindings.find(id) != nullptr;
    bindings.put(binding);
    if (existed) {
        m_bindings.setValue(bindings);
        // The old key is released before the new one is announced under the same id; in the other
        // order the release could take the new key away.
        unregister(id);
        Q_EMIT m_events.shouldRegisterKeybinding(binding);
    } else {
        // A first binding has no older key to release. Here the announcement precedes the write,
        // so a directly connected listener must use the binding it is handed, as the settings do
        // not hold it yet.
        Q_EMIT m_events.shouldRegisterKeybinding(binding);
        m_bindings.setValue(bindings);
    }
    Q_EMIT changed();
}

} // namespace velmora
