/*
 * Turns a failed decode of a server reply into one translated sentence for the user, chosen by who
 * sent it and by whether the body was JSON at all, while the decoder's own message goes to the
 * debug log.
 */
#include "Velmora/Accounts/AccountsJson.h"

#include "Foundation/Logger.h"
#include "Velmora/Accounts/TeamSupport.h"

#include <QCoreApplication>

namespace velmora::accounts {

namespace {

struct AccountsTexts {
    Q_DECLARE_TR_FUNCTIONS(Accounts)
};

} // namespace

QString unreadableReplyText(ReplySender sender, const DecodingError &error)
{
    // Kinds other than DataCorrupted, such as the TypeMismatch that listFromJson throws, count as
    // JSON of an unexpected form.
    const bool notJson = error.kind() == DecodingError::Kind::DataCorrupted;
    const bool team = sender == ReplySender::teamServer;
    VLOG_DEBUG(logger(), QStringLiteral("%1 reply could not be read: %2")
                             .arg(team ? QStringLiteral("A team server's") : QStringLiteral("The cloud's"),
                                  error.message()));
    if (team)
        return notJson ? AccountsTexts::tr("The team server sent a reply that is not valid JSON.")
                       : AccountsTexts::tr("The team server sent a reply that is not what Velmora expected.");
    return notJson ? AccountsTexts::tr("The cloud sent a reply that is not valid JSON.")
                   : AccountsTexts::tr("The cloud sent a reply that is not what Velmora expected.");
}

} // namespace velmora::accounts
