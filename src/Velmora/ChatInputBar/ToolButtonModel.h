#pragma once

// The tool control of the input bar: which tool providers of the registry the
// model may call in the conversation's next requests. Its menu lists the
// providers by group as checkable rows, the MCP servers whose configuration
// is unreadable under "Unavailable MCP", and a help row.
//
// Turning a provider on first lets it prepare itself (a permission prompt);
// a failure is shown in the alert and leaves it off. The window remembers the
// selection and restores it each time the button comes on screen; when the
// registry has not loaded yet, the restore waits for its first load instead of
// dropping every remembered id.

#include "Velmora/ChatInputBar/Binding.h"
#include "Velmora/MCPSettings/ToolProvidersModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QVariantList>

namespace velmora {

class SceneStorage;
class ToolService;

class ToolButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by BottomBarModel")
    // [{title, providers: [{id, name, selected}]}] in menu order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY menuChanged)
    // [{id, name, reason}] of the unreadable servers.
    Q_PROPERTY(QVariantList unavailable READ unavailable NOTIFY menuChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY menuChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY menuChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY alertChanged)
    Q_PROPERTY(bool showAlert READ showAlert WRITE setShowAlert NOTIFY alertChanged)
    Q_PROPERTY(bool showHelp READ showHelp WRITE setShowHelp NOTIFY showHelpChanged)

public:
    ToolButtonModel(Binding<QSet<QUuid>> selection, ToolService &service, SceneStorage &scene,
                    QObject *parent = nullptr);

    QVariantList sections() const;
    QVariantList unavailable() const;
    bool empty() const;
    bool hasSelection() const { return !m_selection.get().isEmpty(); }
    QString errorMessage() const { return m_errorMessage; }
    bool showAlert() const { return m_showAlert; }
    void setShowAlert(bool show);
    bool showHelp() const { return m_showHelp; }
    void setShowHelp(bool show);
    // The registry's providers now, for the help sheet (owned by the caller,
    // JavaScript in QML).
    Q_INVOKABLE velmora::ToolProvidersModel *helpProviders() const;
    QString savedToolIDs() const;

    // Off at once; on once the provider has prepared itself.
    Q_INVOKABLE void toggle(const QString &providerId);

    // The canonical ids joined by ",", sorted; "" for none.
    static QString savedText(const QSet<QUuid> &ids);

    void appear();
    // The conversation's selection changed (here or elsewhere).
    void selectionChanged();

    // The window's storage the choices are kept in (the bar moved to
    // another window, or learnt which window it is in).
    void setScene(SceneStorage &scene) { m_scene = &scene; }

Q_SIGNALS:
    void menuChanged();
    void alertChanged();
    void showHelpChanged();

private:
    void restore();
    void registryChanged();

    Binding<QSet<QUuid>> m_selection;
    ToolService &m_service;
    SceneStorage *m_scene;
    bool m_appeared = false;
    bool m_restoreWaitsForRegistry = false;
    QString m_errorMessage;
    bool m_showAlert = false;
    bool m_showHelp = false;
};

} // namespace velmora
