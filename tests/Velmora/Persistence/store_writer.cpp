// Writes messages of the conversation argv[2] into the store at argv[1] in a
// loop and prints the number of each message whose save returned, one per line. The durability test kills it
// at random moments and then looks for every number it printed.

#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/SecretStore.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    velmora::InMemorySecretStore secrets;
    velmora::PersistenceController controller(QString::fromLocal8Bit(argv[1]), &secrets);
    velmora::MessageManager messages(controller.viewContext());
    const QUuid chat = QUuid::fromString(QString::fromLatin1(argv[2]));
    for (long n = 0;; ++n) {
        messages.createMessage(velmora::ChatMessage::Role::user, QStringLiteral("message %1").arg(n), std::nullopt,
                               chat, true);
        std::printf("%ld\n", n);
        std::fflush(stdout);
    }
}
