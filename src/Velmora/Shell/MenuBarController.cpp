/*
 * Keeps status-area icons, their popups and their hot keys in step with two shared settings: the
 * list of conversation ids and the key bindings. A change of the list updates the items and then
 * the keys; a change of the bindings touches the keys alone. Clicks and hot keys both lead to
 * togglePopover(). The constructor only connects, so syncMenuBarItems() must be called once to
 * show what is already stored.
 */
#include "Velmora/Shell/MenuBarController.h"

#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Shell/HotKeyRegistry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

namespace velmora {

MenuBarController::MenuBarController(ManagedObjectContext &context, SettingsStore &shared, StatusItemFactory makeItem,
                                     HotKeyRegistry &hotKeys, PopupFactory makePopup, QObject *parent)
    : QObject(parent),
      m_context(context),
      m_makeItem(std::move(makeItem)),
      m_hotKeys(hotKeys),
      m_makePopup(std::move(makePopup)),
      m_ids({}, QStringLiteral("menuBarConversations"), &shared),
      m_bindings({}, QStringLiteral("menuBarKeyBindings"), &shared)
{
    connect(&shared, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == m_ids.key())
            syncMenuBarItems();
        else if (key == m_bindings.key())
            registerStoredHotKeys();
    });
}

MenuBarController::~MenuBarController()
{
    // The registered handlers capture this, so they have to leave the registry, which must still
    // exist here, before the controller goes.
    for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it)
        m_hotKeys.unregisterHotKey(it.key());
    for (auto &[id, bar] : m_bars)
        delete bar.popup.data();
}

bool MenuBarController::keepsApplicationRunning() const
{
    // Counts the items made, not the ids stored. Without a status area the icons could not be
    // reached, so the answer is then false even when items exist.
    if (itemIds().isEmpty())
        return false;
    return m_trayAvailable ? m_trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

std::vector<QString> MenuBarController::storedIds() const
{
    return m_ids.value();
}

bool MenuBarController::isMenuBarConversation(const QString &id) const
{
    const auto ids = storedIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

QStringList MenuBarController::itemIds() const
{
    QStringList ids;
    for (const auto &[id, bar] : m_bars)
        ids << id;
    return ids;
}

StatusItem *MenuBarController::item(const QString &id) const
{
    const auto it = m_bars.find(id);
    return it == m_bars.end() ? nullptr : it->second.item.get();
}

QQuickWindow *MenuBarController::popup(const QString &id) const
{
    const auto it = m_bars.find(id);
    return it == m_bars.end() ? nullptr : it->second.popup.data();
}

std::optional<KeyCombo> MenuBarController::registeredCombo(const QString &id) const
{
    const auto it = m_registered.constFind(id);
    return it == m_registered.cend() ? std::nullopt : std::optional<KeyCombo>(*it);
}

void MenuBarController::setItemImage(Bar &bar, const QString &symbol, const QString &description)
{
    // Kept because the popup is made later, on the first toggle, and is given this title.
    bar.title = description;
    bar.item->setImage(symbol.isEmpty() ? QStringLiteral("bubble.left") : symbol, description);
}

void MenuBarController::syncMenuBarItems()
{
    const auto ids = storedIds();
    for (const QString &id : ids) {
        if (id == translationId())
            ensureTranslationItem();
        else
            ensureConversationItem(id);
    }
    // Items no longer listed leave the status area, and their keys are released.
    for (auto it = m_bars.begin(); it != m_bars.end();) {
        if (std::find(ids.begin(), ids.end(), it->first) == ids.end()) {
            m_hotKeys.unregisterHotKey(it->first);
            m_registered.remove(it->first);
            delete it->second.popup.data();
            // erase() returns the next entry, so the iterator moves on by hand only in the other
            // branch. The key is released first because it->first is gone afterwards.
            it = m_bars.erase(it);
        } else {
            ++it;
        }
    }
    // Runs after the items are settled: a binding stored for an id that was not listed before can
    // take its key now.
    registerStoredHotKeys();
}

// Also refreshes an existing item, so each sync picks up a changed icon or title. An id without a
// stored conversation still gets an item, with the default symbol.
void MenuBarController::ensureConversationItem(const QString &id)
{
    const auto conversation = StoredConversation::withId(m_context, QUuid::fromString(id));
    const QString icon = conversation ? conversation->systemIcon().value_or(QString()) : QString();
    QString title = conversation ? StoredConversation::shownTitle(conversation->title().value_or(QString())) : QString();
    if (id == casualId())
        title = tr("Casual Chat");
    auto it = m_bars.find(id);
    if (it == m_bars.end()) {
        Bar bar;
        bar.item = m_makeItem();
        connect(bar.item.get(), &StatusItem::activated, this, [this, id] { togglePopover(id); });
        it = m_bars.emplace(id, std::move(bar)).first;
    }
    setItemImage(it->second, icon, title);
}

void MenuBarController::ensureTranslationItem()
{
    if (m_bars.contains(translationId()))
        return; // never refreshed
    Bar bar;
    bar.item = m_makeItem();
    connect(bar.item.get(), &StatusItem::activated, this, [this] { togglePopover(translationId()); });
    setItemImage(bar, QStringLiteral("arrow.up.arrow.down.circle.fill"), tr("Translation"));
    m_bars.emplace(translationId(), std::move(bar));
}

void MenuBarController::updateMenuBarIcon(const QString &id, const QString &systemIcon, const QString &title)
{
    auto it = m_bars.find(id);
    if (it != m_bars.end())
        setItemImage(it->second, systemIcon, title);
}

// Brings the key of one id in line with its binding. An unchanged combination returns early, which
// avoids giving up a grab only to ask for it again.
void MenuBarController::registerHotKey(const ConversationKeyBinding &binding)
{
    const QString &id = binding.conversationID;
    const auto current = registeredCombo(id);
    if (!binding.keyCombo || !isMenuBarConversation(id)) {
        // A cleared combination, or an id not in the menu bar, holds no key.
        if (current) {
            m_hotKeys.unregisterHotKey(id);
            m_registered.remove(id);
        }
        return;
    }
    if (current == binding.keyCombo)
        return;
    // The old combination goes first, as the registry refuses an id that is already taken.
    if (current) {
        m_hotKeys.unregisterHotKey(id);
        m_registered.remove(id);
    }
    // Recorded only on success, so a refused combination is tried again on the next pass over the
    // bindings.
    if (m_hotKeys.registerHotKey(id, *binding.keyCombo, [this, id] {
            if (m_bars.contains(id))
                togglePopover(id);
        }))
        m_registered.insert(id, *binding.keyCombo);
}

void MenuBarController::registerStoredHotKeys()
{
    const auto bindings = m_bindings.value().bindings;
    QSet<QString> stored;
    for (const ConversationKeyBinding &binding : bindings) {
        stored.insert(binding.conversationID);
        registerHotKey(binding);
    }
    // Releases keys whose binding has vanished: with A and B registered and only A stored, B goes.
    // keys() returns a copy, so removing entries does not disturb the loop.
    for (const QString &id : m_registered.keys()) {
        if (!stored.contains(id)) {
            m_hotKeys.unregisterHotKey(id);
            m_registered.remove(id);
        }
    }
}

void MenuBarController::unregisterHotKey(const QString &id)
{
    if (m_registered.remove(id) > 0)
        m_hotKeys.unregisterHotKey(id);
}

void MenuBarController::place(QQuickWindow &popup, const StatusItem &item) const
{
    // Below (or above) the icon when the desktop says where it is, else at the pointer.
    const QRect icon = item.geometry();
    const QPoint anchor = icon.isValid() ? icon.center() : QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    int x = anchor.x() - popup.width() / 2;
    int y = icon.isValid() ? icon.bottom() + 4 : anchor.y() + 8;
    // Flips above when there is no room below. With an icon from 1040 to 1079 and a popup 600
    // high, y starts at 1083, passes the bottom of a 1080-pixel area and becomes 1040 - 600 - 4 =
    // 436.
    if (y + popup.height() > area.bottom())
        y = (icon.isValid() ? icon.top() : anchor.y()) - popup.height() - 4;
    // std::clamp needs its lower bound not to exceed the upper one. The inner max ensures that for
    // a popup larger than the area, which then starts at the left or top edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - popup.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - popup.height()));
    popup.setPosition(x, y);
}

void MenuBarController::togglePopover(const QString &id)
{
    auto it = m_bars.find(id);
    if (it == m_bars.end())
        return;
    Bar &bar = it->second;
    if (bar.popup && bar.popup->isVisible()) {
        bar.popup->hide();
        Q_EMIT popupToggled(id, false);
        return;
    }
    // A popup hidden earlier is reused. If the factory gives none, nothing is shown and no signal
    // is sent.
    if (!bar.popup && m_makePopup)
        bar.popup = m_makePopup(id, bar.title);
    if (!bar.popup)
        return;
    // Placed on every showing, before show(), because the icon or pointer may have moved since the
    // last time.
    place(*bar.popup, *bar.item);
    bar.popup->show();
    bar.popup->raise();
    bar.popup->requestActivate();
    Q_EMIT popupToggled(id, true);
}

} // namespace velmora
