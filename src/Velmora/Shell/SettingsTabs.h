#pragma once

// The pages of the settings window and which one is selected. Other windows
// switch the page through the updateSettingsTab announcement (the tab's name,
// for example "providers"); unknown names change nothing. Inside a sandbox
// the Keyboard page (typing into other applications) is not offered.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class NotificationBus;

class SettingsTabs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    // [{tab, label, symbol, shortcut, group}] in sidebar order; group "" or "Cloud".
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(bool sandboxed READ sandboxed CONSTANT)
    // The type name of the selected page's screen, for the screen directory.
    Q_PROPERTY(QString screenName READ screenName NOTIFY selectedTabChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectedTabChanged)

public:
    explicit SettingsTabs(QObject *parent = nullptr);
    SettingsTabs(NotificationBus &bus, bool sandboxed, QObject *parent = nullptr);

    QString selectedTab() const { return m_selected; }
    // The page a window opens on, or another window asks for.
    void setSelectedTab(const QString &tab);
    // The page the user picks in the window.
    Q_INVOKABLE void choose(const QString &tab);
    QVariantList rows() const;
    QStringList tabNames() const;
    bool sandboxed() const { return m_sandboxed; }
    QString screenName() const;
    QString title() const;

Q_SIGNALS:
    void selectedTabChanged();

private:
    bool offers(const char *tab) const;

    bool select(const QString &tab);

    bool m_sandboxed = false;
    QString m_selected = QStringLiteral("general");
    // The page last asked for by a window, and whether the user picked
    // another since: the announcement of that request comes a moment after
    // the window opened on it.
    QString m_requested = m_selected;
    bool m_chosenSinceRequest = false;
};

} // namespace velmora
