#pragma once

// A text pass of the Markdown parser: preprocess rewrites the Markdown text
// before it is parsed, postprocess the styled result after rendering.
//
// A streamed reply is processed in pieces cut after blank lines (see
// IncrementalMarkdownRenderer). Every pass is local to the text between two
// blank lines (no rewrite reaches across one), so a piece processes as it does
// inside the whole text; what a pass needs to know of the text before a piece
// it keeps in the TextContinuation handed from piece to piece.

#include "Velmora/AppShell/AttributedString.h"

#include <QString>

#include <array>

namespace velmora {

struct TextContinuation {
    // Runs of three backticks in the text before the piece, as each of the four
    // formula passes saw it.
    std::array<qsizetype, 4> fenceRuns{};

    bool operator==(const TextContinuation &) const = default;
};

// Where text holds a blank line (a line of spaces, tabs and carriage returns
// only, between two line feeds) at or after from, before to: the position of
// the line feed that starts it, or -1. Text passes never rewrite across one.
inline qsizetype blankLineIn(QStringView text, qsizetype from, qsizetype to)
{
    to = std::min(to, text.size());
    for (qsizetype at = text.indexOf(u'\n', from); at >= 0 && at < to; at = text.indexOf(u'\n', at + 1)) {
        qsizetype i = at + 1;
        while (i < to && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r'))
            ++i;
        if (i < to && text[i] == u'\n')
            return at;
    }
    return -1;
}

class MarkdownProcessor {
public:
    virtual ~MarkdownProcessor() = default;

    // The whole text.
    QString preprocess(const QString &text) const
    {
        TextContinuation fresh;
        return preprocess(text, fresh);
    }
    // A piece of a longer text that starts after a blank line; continuation holds
    // what the pass learnt of the text before and is updated for the next piece.
    virtual QString preprocess(const QString &text, TextContinuation &continuation) const = 0;
    virtual AttributedString postprocess(const AttributedString &text) const { return text; }
};

} // namespace velmora
