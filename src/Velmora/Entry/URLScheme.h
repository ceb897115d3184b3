#pragma once

#include "Foundation/Error.h"

#include <QString>

#include <optional>
#include <variant>

namespace velmora {

// Parses links of the application's own scheme. Three outcomes that callers
// tell apart: an action, no action (not one of our forms), or a ParseError (a
// recognised form that lacks a required query item). The scheme itself is not
// examined here; the entry that receives links from outside checks it.
class URLScheme {
public:
    struct Instant {
        std::optional<QString> message;
        bool operator==(const Instant &) const = default;
    };
    struct Conversation {
        QString reference; // never empty
        std::optional<QString> message;
        bool operator==(const Conversation &) const = default;
    };
    struct JoinTeam {
        QString domain;
        QString token;
        bool operator==(const JoinTeam &) const = default;
    };
    struct KeyboardVoiceInputParams {
        QString taskId; // never empty
        std::optional<QString> model;
        std::optional<QString> providerId;
        bool operator==(const KeyboardVoiceInputParams &) const = default;
    };
    using Action = std::variant<Instant, Conversation, JoinTeam, KeyboardVoiceInputParams>;

    class ParseError : public Error {
    public:
        using Error::Error;
        QString localizedDescription() const { return message(); }
    };

    // Takes the link as text so that the host keeps its case: hosts compare exactly.
    std::optional<Action> parse(const QString &url) const;

    // The invitation link that parse reads back as JoinTeam{domain, token}.
    static QString teamInvitation(const QString &domain, const QString &token);
};

} // namespace velmora
