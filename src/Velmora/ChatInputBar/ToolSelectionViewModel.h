#pragma once

// The tool choice as a form: a collapsible section of switches per provider
// group, the MCP servers that cannot be used, and help. Switching a provider
// on follows the same rule as the tool menu (it prepares itself first; a
// failure leaves it off and is reported through errorOccurred). Which
// sections are collapsed lasts as long as the view.

#include "Velmora/ChatInputBar/Binding.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ToolService;

class ToolSelectionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with a selection and a tool registry")
    // [{title, providers: [{id, name, selected}]}] in menu order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    // [{id, name, reason}] of the unreadable servers.
    Q_PROPERTY(QVariantList unavailable READ unavailable NOTIFY sectionsChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY sectionsChanged)
    // The displayed names of the collapsed sections.
    Q_PROPERTY(QStringList collapsedGroups READ collapsedGroups NOTIFY collapsedGroupsChanged)

public:
    ToolSelectionViewModel(Binding<QSet<QUuid>> selection, ToolService &service, QObject *parent = nullptr);

    QVariantList sections() const;
    QVariantList unavailable() const;
    bool empty() const;
    QStringList collapsedGroups() const { return m_collapsedGroups; }

    // Off at once; on once the provider has prepared itself.
    Q_INVOKABLE void setSelected(const QString &providerId, bool on);
    Q_INVOKABLE void setCollapsed(const QString &group, bool collapsed);
    Q_INVOKABLE void showHelp() { Q_EMIT helpRequested(); }

    // The selection changed elsewhere.
    void selectionChanged() { Q_EMIT sectionsChanged(); }

Q_SIGNALS:
    void sectionsChanged();
    void collapsedGroupsChanged();
    void errorOccurred(const QString &message);
    void helpRequested();

private:
    Binding<QSet<QUuid>> m_selection;
    ToolService &m_service;
    QStringList m_collapsedGroups;
};

} // namespace velmora
