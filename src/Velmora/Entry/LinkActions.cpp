/*
 * Turns a parsed link into a signal for the user interface, which does the visible work. A
 * conversation is first looked up in the store, and a team's address is checked by
 * teamServerAddress before the offer goes out.
 */
#include "Velmora/Entry/LinkActions.h"

#include "Foundation/Error.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredConversation.h"

namespace velmora {

LinkActions::LinkActions(ManagedObjectContext &context, QObject *parent) : QObject(parent), m_context(context) {}

void LinkActions::handle(const URLScheme::Action &action)
{
    if (const auto *instant = std::get_if<URLScheme::Instant>(&action)) {
        Q_EMIT casualChatRequested(instant->message);
    } else if (const auto *conversation = std::get_if<URLScheme::Conversation>(&action)) {
        // The reference is a title or an id, as the help screen documents.
        std::shared_ptr<StoredConversation> match;
        for (const auto &row : m_context.fetch<StoredConversation>(StoredConversation::fetchRequest())) {
            // A title must match exactly, an id in any case but without braces. The first row that
            // fits either way ends the search.
            if (row->title() == conversation->reference
                || (row->id() && row->id()->toString(QUuid::WithoutBraces).compare(conversation->reference,
                                                                                   Qt::CaseInsensitive) == 0)) {
                match = row;
                break;
            }
        }
        // A row found by title may lack an id, which the signal needs, so it counts as not found.
        if (!match || !match->id())
            throw Error(QStringLiteral("No conversation found."));
        Q_EMIT conversationRequested(*match->id(), conversation->message);
    } else if (const auto *team = std::get_if<URLScheme::JoinTeam>(&action)) {
        Q_EMIT teamJoinOffered(teamServerAddress(team->domain), team->token);
    }
    // Keyboard voice-input links only bring the application up.
}

} // namespace velmora
