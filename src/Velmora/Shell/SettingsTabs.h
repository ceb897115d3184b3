#pragma once

// The pages of the settings window and which one is selected. Other windows
// switch the page through the updateSettingsTab announcement (the tab's name,
// for example "providers"); unknown names change nothing.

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
    // The type name of the selected page's screen, for the screen directory.
    Q_PROPERTY(QString screenName READ screenName NOTIFY selectedTabChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectedTabChanged)

public:
    explicit SettingsTabs(QObject *parent = nullptr);
    SettingsTabs(NotificationBus &bus, QObject *parent = nullptr);

    QString selectedTab() const { return m_selected; }
    void setSelectedTab(const QString &tab);
    static QVariantList rows();
    static QStringList tabNames();
    QString screenName() const;
    QString title() const;

Q_SIGNALS:
    void selectedTabChanged();

private:
    QString m_selected = QStringLiteral("general");
};

} // namespace velmora
