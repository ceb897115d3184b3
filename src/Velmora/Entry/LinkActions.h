#pragma once

// What the running instance does with a link. A link never acts for the user
// by itself: a linked message is placed for the user to send, and a team
// invitation is only offered for confirmation, showing the server in full.

#include "Velmora/Entry/URLScheme.h"

#include <QObject>
#include <QUrl>
#include <QUuid>

#include <functional>

namespace velmora {

class ManagedObjectContext;

class LinkActions : public QObject {
    Q_OBJECT
public:
    explicit LinkActions(ManagedObjectContext &context, QObject *parent = nullptr);

    // Throws Error with a readable text when the link names nothing usable.
    void handle(const URLScheme::Action &action);

    // The https address of a team server named by a link: a bare host becomes
    // https://host; plain http is taken for this machine only; any other
    // scheme, and an address with user information
    // ("https://velmora.app@evil.example"), is refused.
    static QUrl teamServerAddress(const QString &domain);
    // How an offered server is shown: scheme, host (international names in
    // their ASCII form) and port, then the path if there is one.
    static QString plainServerText(const QUrl &server);

Q_SIGNALS:
    // The casual chat opens with draft in its input field (not sent).
    void casualChatRequested(const std::optional<QString> &draft);
    // The conversation opens with draft in its input field (not sent).
    void conversationRequested(const QUuid &conversationId, const std::optional<QString> &draft);
    // Joining needs the user's confirmation; nothing is joined here.
    void teamJoinOffered(const QUrl &server, const QString &token);

private:
    ManagedObjectContext &m_context;
};

} // namespace velmora
