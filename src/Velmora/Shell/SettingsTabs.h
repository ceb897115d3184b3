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
    void setSelectedTab(const QString &tab);
    QVariantList rows() const;
    QStringList tabNames() const;
    bool sandboxed() const { return m_sandboxed; }
    QString screenName() const;
    QString title() const;

Q_SIGNALS:
    void selectedTabChanged();

private:
    bool offers(const char *tab) const;

    bool m_sandboxed = false;
    QString m_selected = QStringLiteral("general");
};

} // namespace velmora
