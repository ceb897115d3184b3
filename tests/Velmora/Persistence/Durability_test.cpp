// A writer process killed with SIGKILL at random moments never leaves a store
// that fails to open or check, and never loses a message whose save returned.

#include "Velmora/Persistence/Database.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/SecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>

#include <random>
#include <set>

#include <signal.h>

using namespace velmora;

TEST(Durability, SurvivesSigkillAtRandomMoments)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("Velmora.sqlite"));
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> whileOpening(0, 60);
    std::uniform_int_distribution<int> whileWriting(0, 25);
    InMemorySecretStore secrets;
    qint64 totalReported = 0;

    for (int run = 0; run < 50; ++run) {
        const QUuid chat = QUuid::createUuid();
        QProcess writer;
        writer.start(QStringLiteral(STORE_WRITER_PATH), {path, chat.toString(QUuid::WithoutBraces)});
        ASSERT_TRUE(writer.waitForStarted()) << writer.errorString().toStdString();
        // Most kills land among the saves; every fifth may land while the
        // store is being created or opened.
        QElapsedTimer clock;
        clock.start();
        int wait = whileOpening(random);
        if (run % 5 != 0) {
            ASSERT_TRUE(writer.waitForReadyRead(10000)) << "the writer saved nothing";
            clock.restart();
            wait = whileWriting(random);
        }
        while (clock.elapsed() < wait)
            writer.waitForReadyRead(1);
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished());
        const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');

        PersistenceController controller(path, &secrets);
        QSqlQuery check(controller.viewContext().database().connection());
        ASSERT_TRUE(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
        ASSERT_EQ(check.value(0).toString(), QStringLiteral("ok")) << "run " << run;
        check.finish();

        FetchRequest request = StoredMessage::fetchRequest();
        request.predicate = Predicate::equal("chatId", chat);
        std::set<QString> stored;
        for (const auto &message : controller.viewContext().fetch<StoredMessage>(request))
            stored.insert(message->content().value_or(QString()));
        // The last line may be cut off by the kill; only whole lines were reported.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            ++totalReported;
            ASSERT_TRUE(stored.count(QStringLiteral("message %1").arg(QString::fromLatin1(lines[i]))))
                << "run " << run << ": message " << lines[i].toStdString() << " was reported saved but is missing";
        }
    }
    EXPECT_GT(totalReported, 0) << "the writer never got to save anything";
    RecordProperty("reported", int(totalReported));
}
