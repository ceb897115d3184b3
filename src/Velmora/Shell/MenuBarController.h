#pragma once

// The menu-bar conversations: one status item per id the user pinned
// ("translation" for the translation screen, "casual" for the casual chat,
// else a conversation's upper-case UUID text), each opening its popup (400 by
// 500; the translation popup 620 by 500) on a click or on its global key
// combination. Items follow the stored list "menuBarConversations"; hot keys
// follow "menuBarKeyBindings": a changed combination takes effect at once, and
// the combination of an id that leaves the menu bar is released.

#include "Velmora/AppShell/MenuBarKeyBindings.h"
#include "Velmora/Preferences/SettingsBacked.h"
#include "Velmora/Shell/StatusItem.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <map>
#include <memory>

namespace velmora {

class HotKeyRegistry;
class ManagedObjectContext;
class SettingsStore;

class MenuBarController : public QObject {
    Q_OBJECT
public:
    // Makes the popup of an id (not shown).
    using PopupFactory = std::function<QQuickWindow *(const QString &id, const QString &title)>;

    MenuBarController(ManagedObjectContext &context, SettingsStore &shared, StatusItemFactory makeItem,
                      HotKeyRegistry &hotKeys, PopupFactory makePopup, QObject *parent = nullptr);
    ~MenuBarController() override;

    bool isMenuBarConversation(const QString &id) const;
    void syncMenuBarItems();
    // Registers (or re-registers) the hot key of one binding.
    void registerHotKey(const ConversationKeyBinding &binding);
    // Every stored binding; combinations no longer stored are released.
    void registerStoredHotKeys();
    // Releases the combination of an id; nothing when it holds none.
    void unregisterHotKey(const QString &id);
    void updateMenuBarIcon(const QString &id, const QString &systemIcon, const QString &title);
    // Opens the popup of id, or closes it when it is open.
    void togglePopover(const QString &id);

    QStringList itemIds() const;
    // Whether the application stays when its last window closes: only while
    // it has menu-bar items and the desktop shows them (a status area), or
    // the process would go on with no window and no icon to come back through.
    bool keepsApplicationRunning() const;
    // Whether the desktop has a status area; QSystemTrayIcon's answer by default.
    void setTrayAvailable(std::function<bool()> available) { m_trayAvailable = std::move(available); }
    StatusItem *item(const QString &id) const;
    QQuickWindow *popup(const QString &id) const;
    // The combination registered for an id.
    std::optional<KeyCombo> registeredCombo(const QString &id) const;

    static QString translationId() { return QStringLiteral("translation"); }
    static QString casualId() { return QStringLiteral("casual"); }

Q_SIGNALS:
    void popupToggled(const QString &id, bool shown);

private:
    struct Bar {
        std::unique_ptr<StatusItem> item;
        QPointer<QQuickWindow> popup;
        QString title;
    };
    void ensureConversationItem(const QString &id);
    void ensureTranslationItem();
    void setItemImage(Bar &bar, const QString &symbol, const QString &description);
    void place(QQuickWindow &popup, const StatusItem &item) const;
    std::vector<QString> storedIds() const;

    ManagedObjectContext &m_context;
    StatusItemFactory m_makeItem;
    HotKeyRegistry &m_hotKeys;
    PopupFactory m_makePopup;
    SettingsBacked<std::vector<QString>> m_ids;
    SettingsBacked<MenuBarKeyBindings> m_bindings;
    std::map<QString, Bar> m_bars;
    QHash<QString, KeyCombo> m_registered;
    std::function<bool()> m_trayAvailable;
};

} // namespace velmora
