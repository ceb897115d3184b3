#include "Velmora/Theme/QmlEngineSetup.h"
#include "Velmora/Theme/Theme.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace velmora;

TEST(QmlEngineSetup, PreloadsThePluginsOfInstalledModulesAndLibrariesAndSkipsTheOthers)
{
    const QString layouts =
        QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + QStringLiteral("/QtQuick/Layouts/libqquicklayoutsplugin.so");
    const QString sqlite = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/sqldrivers/libqsqlite.so");
    ASSERT_TRUE(QFile::exists(layouts));
    ASSERT_TRUE(QFile::exists(sqlite));
    // An unknown module, one without a plugin of its own and a missing
    // library come first: the next ones are still loaded.
    preloadLibrariesInBackground({QStringLiteral("No.Such.Module"), QStringLiteral("QtQml"),
                                  QStringLiteral("QtQuick.Layouts")},
                                 {QStringLiteral("libno-such-library.so.0"), sqlite})
        .reset(); // waits for the thread
    EXPECT_TRUE(QPluginLoader(layouts).isLoaded());
    EXPECT_TRUE(QLibrary(sqlite).isLoaded());
}

// The loading thread of an engine stops at every module with a plugin until
// the engine's thread has set the plugin up: answering it between other work,
// without the event loop, lets a window's files load meanwhile.
TEST(QmlEngineSetup, AnswersTheLoadingThreadOutsideTheEventLoop)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Window.qml"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport QtQuick.Layouts\nimport Velmora.Theme\n"
                   "ColumnLayout { property color tint: Theme.textPrimary }\n");
    }
    QQmlEngine engine;
    setUpQmlEngine(engine);
    QQmlComponent component(&engine, QUrl::fromLocalFile(path), QQmlComponent::Asynchronous);
    for (int i = 0; i < 5000 && component.isLoading(); ++i) {
        answerLoadingThread();
        QThread::msleep(1);
    }
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("tint").value<QColor>(), Theme::instance().textPrimary());
}
