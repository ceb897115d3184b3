#pragma once

// Fills the rendered-text cache of the message views ahead of time, so that a
// page of replies appears at its final height. The message renderer registers
// one; with none registered nothing is prerendered.

#include <QString>

namespace velmora {

class MarkdownPrerenderer {
public:
    virtual ~MarkdownPrerenderer() = default;

    // Renders markdown for the given appearance and font size into the cache;
    // the result itself is not needed. Main thread.
    virtual void prerender(const QString &markdown, bool darkAppearance, double fontSize) = 0;

    // The registered renderer; null when there is none.
    static MarkdownPrerenderer *registered();
    // Registers renderer (nullptr unregisters). The caller keeps ownership and
    // unregisters it before destroying it.
    static void setRegistered(MarkdownPrerenderer *renderer);
};

} // namespace velmora
