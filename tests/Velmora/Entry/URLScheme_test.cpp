#include "Foundation/Error.h"
#include "Velmora/Entry/LinkActions.h"
#include "Velmora/Entry/URLScheme.h"

#include <gtest/gtest.h>

using namespace velmora;
using Action = URLScheme::Action;

namespace {

struct Case {
    const char *url;
    std::optional<Action> action; // expected action when error is empty
    const char *error = nullptr;
};

std::optional<QString> none() { return std::nullopt; }
std::optional<QString> text(const char *t) { return QString::fromUtf8(t); }

} // namespace

TEST(URLScheme, ParsesEveryForm)
{
    const Case cases[] = {
        {"velmora://conversations/Work?message=Hi", URLScheme::Conversation{"Work", text("Hi")}},
        {"velmora://conversations/Work", std::nullopt},
        {"velmora://conversations?x=1", URLScheme::Instant{none()}},
        {"velmora://conversations/?message=Hi", URLScheme::Instant{text("Hi")}},
        {"velmora://conversations/a/b/?message=", URLScheme::Conversation{"a/b", text("")}},
        {"velmora://conversations/My%20Chat?message=Hello%20there",
         URLScheme::Conversation{"My Chat", text("Hello there")}},
        {"velmora://conversations?message", URLScheme::Instant{none()}},
        {"velmora://conversations?message=a&message=b", URLScheme::Instant{text("a")}},
        {"velmora://conversations?", URLScheme::Instant{none()}}, // an empty query is still a query part
        {"velmora://conversations///?message=x", URLScheme::Instant{text("x")}},
        {"velmora://team/join?domain=d", std::nullopt, "token is required"},
        {"velmora://team/join?token=t", std::nullopt, "domain is required"},
        {"velmora://team/join?token&token=t&domain=d", std::nullopt, "token is required"},
        {"velmora://team/join?token=&domain=", URLScheme::JoinTeam{"", ""}},
        {"velmora://team/join?token=t%2B1&domain=example.com", URLScheme::JoinTeam{"example.com", "t+1"}},
        {"velmora://team/members?token=t&domain=d", std::nullopt},
        {"velmora://team/join", std::nullopt},
        {"velmora://keyboard/voice-input?id=&model=m", std::nullopt, "id is required"},
        {"velmora://keyboard/voice-input?model=m", std::nullopt, "id is required"},
        {"velmora://keyboard/voice-input?id=42", URLScheme::KeyboardVoiceInputParams{"42", none(), none()}},
        {"velmora://keyboard/voice-input?id=42&model=m&providerId=p",
         URLScheme::KeyboardVoiceInputParams{"42", text("m"), text("p")}},
        {"velmora://keyboard/other?id=42", std::nullopt},
        {"velmora://settings?x=1", std::nullopt},
        // Hosts compare exactly: an upper-case host is not ours.
        {"velmora://TEAM/join?token=t&domain=d", std::nullopt},
        {"velmora://Conversations?message=Hi", std::nullopt},
        // The parser does not look at the scheme; the outside entry does.
        {"other://team/join?token=t&domain=d", URLScheme::JoinTeam{"d", "t"}},
        {"velmora:conversations?message=x", std::nullopt}, // no host
        // The scheme is the start of the text: a "://" further on is no authority.
        {"velmora:conversations?next=x://team/join?token=t&domain=d", std::nullopt},
        {"velmora:x/y://conversations?message=x", std::nullopt},
        {"velmora/x://conversations?message=x", std::nullopt},
        {"not a url at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        if (c.error) {
            try {
                URLScheme().parse(QString::fromUtf8(c.url));
                ADD_FAILURE() << "expected an error";
            } catch (const URLScheme::ParseError &e) {
                EXPECT_EQ(e.localizedDescription(), QString::fromUtf8(c.error));
            }
        } else {
            EXPECT_EQ(URLScheme().parse(QString::fromUtf8(c.url)), c.action);
        }
    }
}

// An invitation made here reads back as the same domain and token, whatever
// characters they hold.
TEST(URLScheme, TeamInvitationsReadBackAsTheyWereMade)
{
    for (const auto &[domain, token] : {std::pair{"https://team.example:8443/v", "a+b/c=d&e f"},
                                        std::pair{"http://127.0.0.1:80", "t\xc3\xa9%25"}}) {
        const URLScheme::JoinTeam team{QString::fromUtf8(domain), QString::fromUtf8(token)};
        EXPECT_EQ(URLScheme().parse(URLScheme::teamInvitation(team.domain, team.token)),
                  std::optional<URLScheme::Action>(team));
    }
}

// A team invitation names its server plainly: no user information that makes
// one host read as another, and scheme, host and port shown as they are used.
TEST(TeamLinks, ServerAddressesAreRefusedOrShownPlainly)
{
    for (const char *address : {"https://velmora.app@evil.example/", "velmora.app@evil.example",
                                "https://user:pass@team.example", "http://team.example", "ftp://team.example",
                                "https://", ""}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(LinkActions::teamServerAddress(QString::fromUtf8(address)), Error);
    }
    const struct {
        const char *address;
        const char *shown;
    } shown[] = {
        {"team.example", "https://team.example:443"},
        {"https://team.example:8443/velmora/", "https://team.example:8443/velmora/"},
        {"https://b\xc3\xbc" "cher.example", "https://xn--bcher-kva.example:443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"}, // this machine: nothing crosses the network
    };
    for (const auto &c : shown) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(LinkActions::plainServerText(LinkActions::teamServerAddress(QString::fromUtf8(c.address))),
                  QString::fromUtf8(c.shown));
    }
}
