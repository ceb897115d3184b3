#pragma once

// Where screens announce menu-bar changes: the chat screen sends its
// conversation after changing its icon, the menu-bar settings page a key
// binding it recorded and the ids whose hot key must go. The application
// forwards them to its menu-bar items.
// Main thread.

#include "Velmora/AppShell/KeyCombo.h"

#include <QObject>

namespace velmora {

class StoredConversation;

class AppEvents : public QObject {
    Q_OBJECT
public:
    explicit AppEvents(QObject *parent = nullptr) : QObject(parent) {}
    static AppEvents &shared();

Q_SIGNALS:
    void shouldUpdateMenubar(velmora::StoredConversation *conversation);
    void shouldRegisterKeybinding(const velmora::ConversationKeyBinding &binding);
    void shouldUnregisterHotKey(const QString &id);
};

} // namespace velmora
