#include "Velmora/ChatScreen/MessagePrerendering.h"

#include "Velmora/ConversationState/MarkdownPrerenderer.h"
#include "Velmora/MessageRendering/MarkdownCache.h"
#include "Velmora/MessageRendering/MessageBlockModel.h"
#include "Velmora/Theme/Theme.h"

namespace velmora {

namespace {

class CachePrerenderer final : public MarkdownPrerenderer {
public:
    void prerender(const QString &markdown, bool darkAppearance, double fontSize) override
    {
        // The views draw with the theme's appearance, which follows the
        // desktop's colour scheme before the palette the store looks at; a
        // rendering for the other one would never be read.
        Q_UNUSED(darkAppearance)
        const bool dark = Theme::instance().dark();
        MarkdownCache::shared().prerender(markdown, dark, fontSize);
        MessageBlockModel::highlightAhead(markdown, fontSize, dark);
    }
};

} // namespace

void installMessagePrerendering()
{
    static CachePrerenderer renderer;
    if (!MarkdownPrerenderer::registered())
        MarkdownPrerenderer::setRegistered(&renderer);
}

} // namespace velmora
