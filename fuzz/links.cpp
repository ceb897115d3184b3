// Links from outside (the command line, the bus, the desktop's URL handler):
// any text parses to an action, to nothing, or fails with the parser's error;
// a team server address is refused or is https without user information.
#include "Velmora/Entry/LinkActions.h"
#include "Velmora/Entry/URLScheme.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        if (const auto action = URLScheme().parse(text)) {
            if (const auto *team = std::get_if<URLScheme::JoinTeam>(&*action)) {
                try {
                    const QUrl server = LinkActions::teamServerAddress(team->domain);
                    if (server.scheme() != QLatin1String("https") || !server.userInfo().isEmpty()
                        || server.host().isEmpty())
                        std::abort();
                    (void)LinkActions::plainServerText(server);
                } catch (const Error &) {
                }
            }
        }
    } catch (const URLScheme::ParseError &) {
    }
    try {
        (void)LinkActions::plainServerText(LinkActions::teamServerAddress(text));
    } catch (const Error &) {
    }
    return 0;
}
