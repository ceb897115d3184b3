#pragma once

// The tabbed settings window's tabs and which one is shown. Its tab values
// are a type of their own: a switch request counts only when every entry of
// its details is one of them (the sidebar window's page names, which the rest
// of the application posts, change nothing here). The window takes a fixed
// size per tab.

#include <QObject>
#include <QSize>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class NotificationBus;

class SettingsScreenTabs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::SettingsScreenTabs::SettingsTab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY
                   selectedTabChanged)
    // [{tab, label, icon, screen}] in the order of the tab bar.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QSize contentSize READ contentSize NOTIFY selectedTabChanged)
    // The keyboard page sits at the top of its frame; the others are centred.
    Q_PROPERTY(bool alignTop READ alignTop NOTIFY selectedTabChanged)

public:
    enum class SettingsTab { general, subscription, integrations, menubar, tts, autoComplete, mcp };
    Q_ENUM(SettingsTab)

    // Listens on the application's bus.
    explicit SettingsScreenTabs(QObject *parent = nullptr);
    // sandboxed leaves the keyboard tab out; chinaTimeZone makes General taller.
    SettingsScreenTabs(NotificationBus *bus, bool sandboxed, bool chinaTimeZone, QObject *parent = nullptr);

    SettingsTab selectedTab() const { return m_selected; }
    void setSelectedTab(SettingsTab tab);
    QVariantList tabs() const;
    QSize contentSize() const { return contentSize(m_selected, m_chinaTimeZone); }
    bool alignTop() const { return m_selected == SettingsTab::autoComplete; }

    static QSize contentSize(SettingsTab tab, bool chinaTimeZone);
    // The acceptance rule of a switch request: details that are a map whose
    // every value is a SettingsTab, with one under "tab".
    Q_INVOKABLE void handleUpdate(const QVariant &details);

Q_SIGNALS:
    void selectedTabChanged();

private:
    bool m_sandboxed = false;
    bool m_chinaTimeZone = false;
    SettingsTab m_selected = SettingsTab::general;
};

} // namespace velmora
