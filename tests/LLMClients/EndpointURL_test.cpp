/*
 * Pins down how makeEndpointURL builds a request address from a base, an optional override and an
 * endpoint path. Tables cover the joined results and the port rules, and single tests cover scheme
 * case, encoding and bases that cannot be used. Bad input is reported by a thrown OpenAIError, so
 * those tests catch it and compare the message as well as the fact that it was thrown. No state
 * passes from one case to the next.
 */
#include "LLMClients/EndpointURL.h"
#include "OpenAISDK/OpenAIError.h"
#include "Printers.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(EndpointURL, Joins)
{
    struct Case {
        const char *base;
        // An absent, blank or unparsable override leaves the base as it is. A usable one replaces
        // scheme, host, port and login: with "other-host", both :8443 and user:pw@ disappear. The
        // base path survives unless the override has a path of its own, and a lone "/" does not
        // count as one.
        std::optional<const char *> override;
        // The path may bring a query and a fragment. Queries are joined with the base's first, so
        // ?a=1 and ?v=1 give ?a=1&v=1, while a fragment on the path replaces the base's. A "?"
        // after "#" belongs to the fragment.
        const char *path;
        const char *expected;
    };
    // Blanks around base and path are trimmed, and a missing scheme becomes https. Slashes around
    // the base path shrink to one in front and none behind, but extra ones in the endpoint path
    // stay: "//v1//" with "//models" gives "/v1//models".
    const Case cases[] = {
        {"  api-host/api/ \n", std::nullopt, "/chat/completions", "https://api-host/api/chat/completions"},
        {"api-host/api/", std::nullopt, "chat/completions", "https://api-host/api/chat/completions"},
        {"https://api-host", std::nullopt, "models", "https://api-host/models"},
        {"https://api-host/", std::nullopt, "models", "https://api-host/models"},
        {"https://api-host/api", std::nullopt, "", "https://api-host/api"},
        {"https://api-host/api/", std::nullopt, "", "https://api-host/api"},
        {"https://api-host", std::nullopt, "", "https://api-host"},
        {"https://api-host/api", std::nullopt, "models/", "https://api-host/api/models/"},
        {"https://api-host//v1//", std::nullopt, "//models", "https://api-host/v1//models"},
        {"http://localhost:11434/v1", std::nullopt, " /chat/completions ", "http://localhost:11434/v1/chat/completions"},
        // Queries and fragments of the endpoint path.
        {"https://api-host", std::nullopt, "models?v=1", "https://api-host/models?v=1"},
        {"https://api-host/?a=1", std::nullopt, "models?v=1", "https://api-host/models?a=1&v=1"},
        {"https://api-host/p?a=1#top", std::nullopt, "models", "https://api-host/p/models?a=1#top"},
        {"https://api-host", std::nullopt, "x#f", "https://api-host/x#f"},
        {"https://api-host", std::nullopt, "a#b?c", "https://api-host/a#b?c"},
        {"https://api-host#old", std::nullopt, "x#new", "https://api-host/x#new"},
        {"https://api-host", std::nullopt, "x?#", "https://api-host/x"},
        // Overrides.
        {"https://api-host/api", "proxy-host:8080", "", "https://proxy-host:8080/api"},
        {"https://api-host/api", "http://proxy-host/openai/", "", "http://proxy-host/openai"},
        {"https://api-host:8443/v1", "other-host", "models", "https://other-host/v1/models"},
        {"https://user:pw@api-host/v1", "other-host", "", "https://other-host/v1"},
        {"https://api-host/v1", "   ", "models", "https://api-host/v1/models"},
        {"https://api-host/v1", "http://[broken", "models", "https://api-host/v1/models"},
        {"https://api-host/v1", "https://proxy/", "models", "https://proxy/v1/models"},
        // A scheme in capitals is a scheme in an override too, not a host named "https".
        {"https://api-host/v1", "HTTPS://proxy-host", "models", "https://proxy-host/v1/models"},
        {"https://api-host/v1", "Http://proxy-host:8080/openai", "models", "http://proxy-host:8080/openai/models"},
    };
    for (const auto &c : cases) {
        const std::optional<QString> override = c.override ? std::optional(QString::fromUtf8(*c.override)) : std::nullopt;
        QUrl url;
        // The URL is declared outside because the macro runs its statement in a block of its own.
        ASSERT_NO_THROW(url = makeEndpointURL(QString::fromUtf8(c.base), override, QString::fromUtf8(c.path))) << c.base;
        // The fully encoded form keeps a login, so the row with user:pw would fail if it were
        // carried over to the override's host.
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.expected))
            << c.base << " + " << c.override.value_or("") << " + " << c.path;
    }
}

TEST(EndpointURL, SchemeCaseIsRespected)
{
    const QUrl url = makeEndpointURL(QStringLiteral("HTTP://api-host"), std::nullopt, QStringLiteral("/models"));
    EXPECT_EQ(url.scheme().toLower(), QStringLiteral("http"));
    EXPECT_EQ(url.host(), QStringLiteral("api-host"));
    EXPECT_EQ(url.path(), QStringLiteral("/models"));
}

TEST(EndpointURL, PathTextIsEncoded)
{
    // The base is taken as already encoded, so its %20 must not turn into %2520. The path is taken
    // as plain text: the blank becomes %20 and ü its two UTF-8 bytes.
    const QUrl url = makeEndpointURL(QStringLiteral("https://h/base%20path"), std::nullopt, QStringLiteral("a b/ü"));
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), QStringLiteral("https://h/base%20path/a%20b/%C3%BC"));
}

TEST(EndpointURL, UnusableBaseFails)
{
    // A blank inside the base path is an error, although one inside the endpoint path is encoded.
    // The last base opens an IPv6 bracket and never closes it.
    for (const char *base : {"", "   \n", "https://bad host", "https://h/base path", "https://[::1"}) {
        try {
            makeEndpointURL(QString::fromUtf8(base), std::nullopt, QStringLiteral("/models"));
            // Without this line a base that is accepted by mistake would pass unnoticed.
            ADD_FAILURE() << "no error for " << base;
        } catch (const OpenAIError &e) {
            EXPECT_TRUE(e == OpenAIError::urlError()) << base;
            EXPECT_EQ(e.message(), QStringLiteral("Invalid domain"));
        }
    }
}

// A port that is no port is said as a port, in the base or in the override;
// a usable port, or none, is no fault.
TEST(EndpointURL, APortThatIsNoPortIsSaidAsAPort)
{
    // Colons inside a login or an IPv6 address mark no port: "user:pw@host" has none, while
    // "[::1]:65536" has one just past the limit. The upper bound is inclusive, so 65535 passes.
    const struct {
        const char *base;
        // Unlike an unparsable override, which is ignored, an override with a bad port is an
        // error.
        const char *override;
        const char *port; // the port said, or nothing when the address is fine
    } cases[] = {
        {"http://host:99999", nullptr, "99999"},
        {"localhost:0/v1", nullptr, "0"},
        {"https://user:pw@host:80a/v1", nullptr, "80a"},
        {"https://[::1]:65536/", nullptr, "65536"},
        {"https://api.example.org", "proxy.example.org:123456", "123456"},
        {"http://127.0.0.1:65535/v1", nullptr, nullptr},
        {"https://[::1]:8080", nullptr, nullptr},
        {"https://user:pw@host/v1", nullptr, nullptr},
        {"localhost:11434", "other:8080", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.base);
        const std::optional<QString> override = c.override ? std::optional(QString::fromUtf8(c.override)) : std::nullopt;
        try {
            makeEndpointURL(QString::fromUtf8(c.base), override, QStringLiteral("/models"));
            EXPECT_EQ(c.port, nullptr) << "no error";
        } catch (const OpenAIError &e) {
            // Stops a row that should have passed and shows the message it got instead. The
            // comparison below is exact, so the message quotes the port alone and not the host or
            // login.
            ASSERT_NE(c.port, nullptr) << e.message().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("Invalid port \"%1\": a port is a number from 1 to 65535")
                                       .arg(QString::fromUtf8(c.port)));
        }
    }
}
