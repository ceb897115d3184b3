#pragma once

// The application's presence on the session bus: one running instance owns the
// name; later launches hand their work to it instead of starting a second one.

#include "Velmora/AutoCompletion/DesktopShortcuts.h"
#include "Velmora/Entry/URLScheme.h"

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QDBusConnection;

namespace velmora {

namespace InstanceBus {
inline const QString serviceName = QStringLiteral("app.velmora.Velmora");
inline const QString objectPath = QStringLiteral("/app/velmora/Velmora");
inline const QString interfaceName = QStringLiteral("app.velmora.Velmora");
inline const QString errorName = QStringLiteral("app.velmora.Velmora.Error");

// True when text is a link of our own scheme. Links reach us from any program,
// so a link of another scheme is refused here, before it is parsed.
bool isOwnSchemeLink(const QString &text);

// Asks the running instance, if any, to open link. Returns false when no
// instance answers (the caller then becomes the instance). Throws Error with
// the instance's reply when it refused the link.
bool forwardLink(const QDBusConnection &bus, const QString &link);
// Asks the running instance, if any, to bring up a window. False when no
// instance answers.
bool activate(const QDBusConnection &bus);
// Asks the running instance, if any, to do a global action as a press of its
// shortcut would. False when no instance answers; throws Error when it refused.
bool pressShortcut(const QDBusConnection &bus, const QString &id);
} // namespace InstanceBus

// Exported on the session bus by the running instance.
//   Chat(text, prompt) -> reply   the chat action; an empty prompt means none, an empty text is refused
//   OpenURL(link)                 a link of the velmora scheme
//   Activate()                    bring up a window
//   Shortcut(id)                  a global action, as a press and release of its shortcut
//                                 ("dictation", "quick-access", "result-window", "suggestions")
class InstanceService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.velmora.Velmora")

public:
    using ChatHandler = std::function<QCoro::Task<QString>(std::optional<QString> text, std::optional<QString> prompt)>;
    using LinkHandler = std::function<void(const URLScheme::Action &action)>;

    InstanceService(ChatHandler chat, LinkHandler link, QObject *parent = nullptr);

    // Exports the object and takes the service name. False when another
    // instance already holds the name.
    bool registerOn(QDBusConnection bus);

    // The same checks the bus method makes; throws Error with a readable text.
    void openLink(const QString &link);

    // The desktop instance takes checked links as text, and bring-up requests.
    void setLinkTextHandler(std::function<void(const QString &link)> handler) { m_linkText = std::move(handler); }
    void setActivateHandler(std::function<void()> handler) { m_activate = std::move(handler); }
    // What a global action's command does here.
    void setShortcutHandler(std::function<void(DesktopShortcuts::Action)> handler) { m_shortcut = std::move(handler); }

public Q_SLOTS:
    QString Chat(const QString &text, const QString &prompt);
    void OpenURL(const QString &link);
    void Activate();
    void Shortcut(const QString &id);

private:
    ChatHandler m_chat;
    LinkHandler m_link;
    std::function<void(const QString &)> m_linkText;
    std::function<void()> m_activate;
    std::function<void(DesktopShortcuts::Action)> m_shortcut;
};

} // namespace velmora
