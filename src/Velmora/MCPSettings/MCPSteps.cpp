/*
 * Supplies the sample configuration as fixed text and puts whatever text the caller passes on the
 * system clipboard, doing nothing when the application has no clipboard object.
 */
#include "Velmora/MCPSettings/MCPSteps.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmora {

QString MCPSteps::sampleConfiguration()
{
    return QStringLiteral("\"mcpServers\": {\n"
                          "  \"fetch\": {\n"
                          "    \"command\": \"pipx\",\n"
                          "    \"args\": [\"run\", \"mcp-server-fetch\"]\n"
                          "  }\n"
                          "}");
}

void MCPSteps::copy(const QString &code) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(code, QClipboard::Clipboard);
}

} // namespace velmora
