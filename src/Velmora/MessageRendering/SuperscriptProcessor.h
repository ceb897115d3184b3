#pragma once

// Rewrites every "<sup>…</sup>" pair into the reference link "[… ](//ref)",
// which the renderer draws as raised small text without a link. Works on the
// raw text: it does not know Markdown, so pairs inside code are rewritten too.

#include "Velmora/MessageRendering/MarkdownProcessor.h"

namespace velmora {

class SuperscriptProcessor final : public MarkdownProcessor {
public:
    using MarkdownProcessor::preprocess;
    QString preprocess(const QString &text, TextContinuation &continuation) const override;
};

} // namespace velmora
