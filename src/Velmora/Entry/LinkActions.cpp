#include "Velmora/Entry/LinkActions.h"

#include "Foundation/Error.h"
#include "Velmora/Persistence/CDConversation.h"
#include "Velmora/Persistence/ManagedObjectContext.h"

namespace velmora {

LinkActions::LinkActions(ManagedObjectContext &context, QObject *parent) : QObject(parent), m_context(context) {}

QUrl LinkActions::teamServerAddress(const QString &domain)
{
    const QString trimmed = domain.trimmed();
    QUrl url = trimmed.contains(QLatin1String("://")) ? QUrl(trimmed, QUrl::StrictMode)
                                                      : QUrl(QStringLiteral("https://") + trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw Error(QStringLiteral("The team server address is not valid."));
    if (url.scheme() != QLatin1String("https"))
        throw Error(QStringLiteral("A team server must be reached over https."));
    // "https://velmora.app@evil.example/" reads as one server and is another.
    if (!url.userInfo().isEmpty())
        throw Error(QStringLiteral("The team server address must not contain a user name or password."));
    return url;
}

QString LinkActions::plainServerText(const QUrl &server)
{
    // The host as it is looked up (an international name in its ASCII form),
    // and the port always: nothing of the address is left to guess.
    QString text = server.scheme() + QStringLiteral("://") + server.host(QUrl::FullyEncoded) + u':'
        + QString::number(server.port(server.scheme() == QLatin1String("https") ? 443 : 80));
    const QString path = server.path(QUrl::FullyEncoded);
    if (!path.isEmpty() && path != QLatin1String("/"))
        text += path;
    return text;
}

void LinkActions::handle(const URLScheme::Action &action)
{
    if (const auto *instant = std::get_if<URLScheme::Instant>(&action)) {
        Q_EMIT casualChatRequested(instant->message);
    } else if (const auto *conversation = std::get_if<URLScheme::Conversation>(&action)) {
        // The reference is a title or an id, as the help screen documents.
        std::shared_ptr<CDConversation> match;
        for (const auto &row : m_context.fetch<CDConversation>(CDConversation::fetchRequest())) {
            if (row->title() == conversation->reference
                || (row->id() && row->id()->toString(QUuid::WithoutBraces).compare(conversation->reference,
                                                                                   Qt::CaseInsensitive) == 0)) {
                match = row;
                break;
            }
        }
        if (!match || !match->id())
            throw Error(QStringLiteral("No conversation found."));
        Q_EMIT conversationRequested(*match->id(), conversation->message);
    } else if (const auto *team = std::get_if<URLScheme::JoinTeam>(&action)) {
        Q_EMIT teamJoinOffered(teamServerAddress(team->domain), team->token);
    }
    // Keyboard voice-input links only bring the application up.
}

} // namespace velmora
