#pragma once

// What the setup help shows: the commands that install the programs MCP
// servers are run with on this system (Debian's Node.js and npm, pipx; never
// a script piped into a shell), and a sample configuration to copy and import.
// "Copy" replaces the clipboard's content with one plain text.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class MCPSteps : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString npxInstallScript READ npxInstallScript CONSTANT)
    Q_PROPERTY(QString pipxInstallScript READ pipxInstallScript CONSTANT)
    Q_PROPERTY(QString sampleConfiguration READ sampleConfiguration CONSTANT)

public:
    using QObject::QObject;

    static QString npxInstallScript() { return QStringLiteral("sudo apt install nodejs npm"); }
    static QString pipxInstallScript() { return QStringLiteral("sudo apt install pipx"); }
    // A bare "mcpServers" fragment, as listings of servers give it.
    static QString sampleConfiguration();

    Q_INVOKABLE void copy(const QString &code) const;
};

} // namespace velmora
