#pragma once

// The size styled text takes when laid out at a width, as the text views lay
// it out (the same document form, no margins). Sizes of text views are kept
// in the size cache of the application shell (memory, and on disk under the
// user's cache folder, keyed by a digest): a conversation opened again is not
// measured again. The key holds the text, the width, the fonts and the size of
// every run, so a changed font size is measured afresh.

#include "Velmora/MessageRendering/MarkdownFonts.h"
#include "Velmora/MessageRendering/StyledText.h"

#include <QSizeF>

namespace velmora {

class TextGeometry {
public:
    static TextGeometry &shared();

    // Laid out now; logs a line when it took longer than 0.1 seconds.
    QSizeF measureSize(const StyledText &text, qreal width, const MarkdownFonts &fonts = MarkdownFonts::standard());
    // Through the size cache.
    QSizeF cachedSize(const StyledText &text, qreal width, const MarkdownFonts &fonts = MarkdownFonts::standard());

    static QString cacheKey(const StyledText &text, qreal width, const MarkdownFonts &fonts);
};

} // namespace velmora
