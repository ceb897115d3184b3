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

TEST(QmlEngineSetup, ReadsImportsAheadAndReportsAnUnknownModule)
{
    QQmlEngine engine;
    setUpQmlEngine(engine);
    EXPECT_EQ(readQmlImports(engine, {QStringLiteral("QtQuick"), QStringLiteral("QtQuick.Layouts"),
                                      QStringLiteral("Velmora.Theme")}),
              QString());
    EXPECT_THAT(readQmlImports(engine, {QStringLiteral("QtQuick"), QStringLiteral("No.Such.Module")}).toStdString(),
                testing::HasSubstr("No.Such.Module"));

    // A file with those imports then compiles as before.
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Layouts\nimport Velmora.Theme\n"
                      "ColumnLayout { property color tint: Theme.textPrimary }\n",
                      QUrl(QStringLiteral("qrc:/test/Imports.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("tint").value<QColor>(), Theme::instance().textPrimary());
}
