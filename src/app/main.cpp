#include "Velmora/Entry/CommandLine.h"

#include "BuildNumber.h"

#include <QCoreApplication>
#include <QVariant>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    // Read back by the version text and the support mail.
    app.setProperty("buildVersion", QStringLiteral(VELMORA_BUILD_NUMBER));
    return velmora::runCommandLine(app, QCoreApplication::arguments());
}
