// MCP server configurations pasted by the user: any text gives servers or an
// MCPConfigParserError with a message. Every server has a transport, and the
// settings made of it are JSON text that reads back.
#include "Foundation/Json.h"
#include "Velmora/Tools/MCPConfigParser.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const MCPConfigParser parser;
    try {
        for (const auto &[name, server] : parser.parse(text)) {
            if (parser.transportType(server).isEmpty() && !server.contains("type"))
                std::abort();
            if (const std::optional<QString> settings = parser.parseServer(server)) {
                if (!json::parse(settings->toUtf8()).is_object())
                    std::abort();
            }
        }
    } catch (const MCPConfigParserError &e) {
        if (e.message().isEmpty())
            std::abort();
    }
    return 0;
}
