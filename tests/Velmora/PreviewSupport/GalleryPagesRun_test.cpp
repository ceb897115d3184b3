// Every page of the gallery, of every section, opens offscreen, runs for
// 300 ms with its timers and streams going, draws, and closes, without a QML
// warning and without a single request leaving the machine; and every text it
// looks up is one the interface's catalogue has under the context asked for
// (any other shows in English in every language).
#include "GalleryPages.h"
#include "Velmora/PreviewSupport/PreviewScope.h"

#include "support/CatalogueLookups.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace velmora;

namespace {

std::vector<std::string> previewPages()
{
    return test::galleryPages([](const char *) { return true; });
}

QStringList *g_warnings = nullptr;
QtMessageHandler g_previous = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_warnings && type >= QtWarningMsg && (message.contains("qrc:/") || message.contains(".qml")))
        g_warnings->append(message);
    g_previous(type, context, message);
}

// Stands where the preview scope sends every request for another host, and
// counts who came.
class RequestTrap {
public:
    RequestTrap()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    requests.append(QString::fromUtf8(head.left(head.indexOf('\n'))));
                    socket->abort();
                });
                ++connections;
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    QTcpServer server;
    int connections = 0;
    QStringList requests;
};

class PreviewPage : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        scope = new preview::PreviewScope;
        trap = new RequestTrap;
        preview::PreviewScope::routeRequestsTo(trap->url());
    }
    static void TearDownTestSuite()
    {
        delete trap;
        trap = nullptr;
        delete scope;
        scope = nullptr;
    }
    static preview::PreviewScope *scope;
    static RequestTrap *trap;
};

preview::PreviewScope *PreviewPage::scope = nullptr;
RequestTrap *PreviewPage::trap = nullptr;

} // namespace

TEST_P(PreviewPage, OpensRunsDrawsAndClosesSendingNothing)
{
    const gallery::PageEntry *entry = test::galleryPage(GetParam());
    ASSERT_NE(entry, nullptr);
    QStringList warnings;
    g_warnings = &warnings;
    g_previous = qInstallMessageHandler(keepWarnings);
    test::CatalogueLookups lookups;
    {
        QmlHarness h;
        ASSERT_TRUE(h.load(QUrl(QString::fromUtf8(entry->url)))) << h.errors().toStdString();
        QDeadlineTimer running(300);
        while (!running.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QImage shot = h.grab();
        EXPECT_FALSE(shot.isNull());
        EXPECT_GT(shot.width(), 0);
    }
    // What the closed page left behind (deferred deletes, ended streams) runs too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    qInstallMessageHandler(g_previous);
    g_warnings = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(lookups.missing(), QStringList()) << lookups.missing().join('\n').toStdString();
    EXPECT_EQ(trap->connections, 0) << trap->requests.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Gallery, PreviewPage, ::testing::ValuesIn(previewPages()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return test::testNameOf(info.param); });
