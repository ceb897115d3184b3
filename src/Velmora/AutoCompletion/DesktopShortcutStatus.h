#pragma once

// What a settings page says about one global action's shortcut in this
// session. On X11 Velmora hears the keys itself: nothing to say. Where the
// desktop portal binds shortcuts (KDE on Wayland): what the desktop bound it
// to, that it bound it to no key, or that it did not bind it. Where nothing
// binds shortcuts for applications (GNOME 43 on Wayland): the command to bind
// to a key instead (`velmora shortcut <id>`), and on GNOME where to do that.
// A desktop that did not bind the shortcut gets the command too.

#include "DesktopIntegration/GlobalShortcutsPortal.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

class DesktopShortcutStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "dictation", "quick-access", "result-window" or "suggestions".
    Q_PROPERTY(QString action READ action WRITE setAction NOTIFY changed)
    // Whether the page shows anything.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool showsCommand READ showsCommand NOTIFY changed)
    Q_PROPERTY(QString command READ command NOTIFY changed)
    Q_PROPERTY(QString howTo READ howTo NOTIFY changed)
    // For previews and tests, in place of the session: {session: "x11" |
    // "portal" | "none", state: "binding" | "bound" | "failed", trigger:
    // the desktop's keys (bound; empty for none; absent: not bound),
    // desktop: the XDG_CURRENT_DESKTOP value}.
    Q_PROPERTY(QVariantMap preview READ preview WRITE setPreview NOTIFY changed)

public:
    explicit DesktopShortcutStatus(QObject *parent = nullptr);

    enum class Session { x11, portal, none };

    QString action() const { return m_action; }
    void setAction(const QString &action);
    QVariantMap preview() const { return m_preview; }
    void setPreview(const QVariantMap &preview);

    bool shown() const;
    QString text() const;
    bool showsCommand() const;
    QString command() const;
    QString howTo() const;

    Q_INVOKABLE void copyCommand() const;

Q_SIGNALS:
    void changed();

private:
    Session session() const;
    GlobalShortcutsPortal::State portalState() const;
    // What the desktop bound: none when it did not bind the shortcut.
    std::optional<QString> trigger() const;
    QString desktop() const;
    QString description() const;

    QString m_action;
    QVariantMap m_preview;
};

} // namespace velmora
