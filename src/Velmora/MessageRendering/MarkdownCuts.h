#pragma once

// Text helpers of IncrementalMarkdownRenderer: the blank lines a growing text
// may be cut after, the lines the parser counts, and the bracketed texts that
// link reference definitions and the links that use them are made of.

#include <QList>
#include <QString>

namespace velmora::markdowncuts {

// The positions just after each blank line (spaces, tabs and carriage returns
// only, ended by a line feed), in order. A text pass never rewrites across
// one, so the text before such a position processes on its own.
QList<qsizetype> afterBlankLines(QStringView text);

// The line endings of text as the Markdown parser counts lines: a line feed,
// a carriage return, or the two together.
int lineEndings(QStringView text);

// A bracketed text that may be a link label: the characters between an
// unescaped "[" and the next unescaped "]", with no bracket and no blank line
// between them and at most 999 characters. definition: the "]" is followed by
// ":", as in a link reference definition.
struct Bracketed {
    qsizetype start = 0; // of the text, after "["
    qsizetype end = 0;   // of the text, at "]"
    bool definition = false;
};
QList<Bracketed> bracketedTexts(QStringView text);

// The label as a key to compare labels by: its white space collapsed and,
// when it is ASCII only, lower-cased as the parser does. A label with other
// characters folds in ways this does not follow: its key is anyLabel(), which
// stands for every label.
QString labelKey(QStringView label);
const QString &anyLabel();
// The ways the parser may read a bracketed text as a label, on one line
// (line breaks become spaces, which compare the same): as it stands, and,
// when it goes over lines, without the quote markers that start them (inside
// a block quote they are not part of the label).
QStringList labelReadings(QStringView label);

// A link reference definition of label for url, on one line.
QString definitionLine(const QString &label, const QString &url);

} // namespace velmora::markdowncuts
