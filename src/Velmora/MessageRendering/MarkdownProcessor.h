#pragma once

// A text pass of the Markdown parser: preprocess rewrites the Markdown text
// before it is parsed, postprocess the styled result after rendering.
//
// A streamed reply is processed in pieces cut at line starts (see
// IncrementalMarkdownRenderer); a pass that needs to know something of the text
// before a piece keeps it in the TextContinuation handed from piece to piece.

#include "Velmora/AppShell/AttributedString.h"

#include <QString>

#include <array>

namespace velmora {

struct TextContinuation {
    // Runs of three backticks in the text before the piece, as each of the four
    // formula passes saw it.
    std::array<qsizetype, 4> fenceRuns{};
    // Set by a pass when the piece ends inside a construct that text after it
    // could still complete (the piece's result would then change).
    bool open = false;
};

class MarkdownProcessor {
public:
    virtual ~MarkdownProcessor() = default;

    // The whole text.
    QString preprocess(const QString &text) const
    {
        TextContinuation fresh;
        return preprocess(text, fresh);
    }
    // A piece of a longer text that starts at a line start; continuation holds
    // what the pass learnt of the text before and is updated for the next piece.
    virtual QString preprocess(const QString &text, TextContinuation &continuation) const = 0;
    virtual AttributedString postprocess(const AttributedString &text) const { return text; }
};

} // namespace velmora
