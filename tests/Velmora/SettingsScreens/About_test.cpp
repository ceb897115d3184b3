#include "Velmora/SettingsScreens/ApplicationVersion.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QScopeGuard>

using namespace velmora;

// About names the application and its version, as a desktop's About does.
TEST(AboutScreen, ShowsTheNameAndTheVersion)
{
    const QString version = QCoreApplication::applicationVersion();
    const QVariant build = qApp->property("buildVersion");
    const auto restore = qScopeGuard([&] {
        QCoreApplication::setApplicationVersion(version);
        qApp->setProperty("buildVersion", build);
    });
    struct Case {
        const char *version;
        QVariant build;
        const char *shown;
    };
    const Case cases[] = {
        {"1.2.3", QStringLiteral("45"), "Version 1.2.3 (45)"},
        {"1.2.3", QVariant(), "Version 1.2.3"},
        {"", QVariant(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        QCoreApplication::setApplicationVersion(QString::fromLatin1(c.version));
        qApp->setProperty("buildVersion", c.build);
        QmlHarness h;
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/SettingsScreens/AboutScreen.qml")), {},
                           QSize(360, 220)))
            << h.errors().toStdString();
        EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("aboutName"))->property("text").toString(), QStringLiteral("Velmora"));
        auto *shown = h.find<QQuickItem>(QStringLiteral("aboutVersion"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->property("text").toString(), QString::fromUtf8(c.shown));
        EXPECT_EQ(shown->isVisible(), *c.shown != '\0');
    }
}
