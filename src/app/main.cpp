#include "Foundation/HeapRelease.h"
#include "Foundation/InterfaceLanguage.h"
#include "Foundation/StartupMemory.h"
#include "Velmora/Entry/CommandLine.h"
#include "Velmora/Shell/DesktopLaunch.h"
#include "Velmora/Theme/QmlEngineSetup.h"

#include "BuildNumber.h"

#include <QApplication>
#include <QCoreApplication>
#include <QVariant>

#include <cstring>

namespace {

// The commands that answer in the terminal need no windows.
bool isTerminalCommand(int argc, char **argv)
{
    if (argc < 2)
        return false;
    for (const char *command : {"chat", "dictate", "shortcut", "--help", "-h", "--version"})
        if (std::strcmp(argv[1], command) == 0)
            return true;
    return false;
}

void describe(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    // Read back by the version text and the support mail.
    app.setProperty("buildVersion", QStringLiteral(VELMORA_BUILD_NUMBER));
    velmora::installInterfaceLanguage();
}

} // namespace

int main(int argc, char **argv)
{
    velmora::startupmemory::releaseRelocationTables();
    if (isTerminalCommand(argc, argv) || !velmora::hasDisplay()) {
        // Without a display the instance serves the session bus only.
        QCoreApplication app(argc, argv);
        describe(app);
        return velmora::runCommandLine(app, QCoreApplication::arguments());
    }
    // Before any thread starts: the allocator's settings hold for the heaps made after.
    velmora::heaprelease::tuneAllocator();
    // Before the first engine, and before any thread runs: setting the
    // environment while another thread reads it can leave that thread
    // reading freed memory (the session bus's library reads it directly).
    velmora::interpretQmlScripts();
    // While the application object connects to the display: the first
    // window's text needs the font configuration read.
    velmora::readFontConfigurationInBackground();
    QApplication app(argc, argv);
    describe(app);
    return velmora::runDesktopApplication(app, QCoreApplication::arguments());
}
