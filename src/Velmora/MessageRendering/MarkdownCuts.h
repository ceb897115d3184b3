#pragma once

// Where a growing Markdown text can be cut so that the part before the cut
// parses to the same top-level blocks whatever text follows. Used by
// IncrementalMarkdownRenderer, which keeps the rendering of the part before
// the last cut and renders only what follows it again.

#include <QList>
#include <QString>

namespace velmora::markdowncuts {

// The starts of the lines of text that may begin a new top-level block, in
// order: such a line follows a blank line, it is complete (ends with a line
// feed), it starts with a character other than a space or tab, and it starts
// no list item unless the lines before the blank one cannot be a list (an
// item could continue that list).
QList<qsizetype> candidates(QStringView text);

// The blocks that a blank line does not close and that are open at the end of
// the (preprocessed) text scanned so far: a fenced code block, or an HTML
// block of the kinds that run until their end marker.
struct OpenBlocks {
    QChar fenceChar;
    qsizetype fenceLength = 0;
    QString htmlEnd;
    bool none() const { return fenceLength == 0 && htmlEnd.isEmpty(); }
};
// Scans text, which continues the text that open describes, line by line.
void scan(QStringView text, OpenBlocks &open);

// True when text may hold a link reference definition, which changes the
// links of the whole document wherever it stands.
bool mayDefineLinkReference(QStringView text);

} // namespace velmora::markdowncuts
