#pragma once

// The one grammar that colours every code block, whatever language the block
// names: a C-family language with the comment, string and directive forms of
// the common scripting languages, sorted into nine token kinds. A pure
// function; safe on any thread.

#include <QList>
#include <QStringView>

namespace velmora {

enum class CodeTokenKind : quint8 {
    Keyword,
    String,
    Type,
    Call,
    Number,
    Comment,
    Property,
    DotAccess,
    Preprocessing,
};

struct CodeToken {
    qsizetype start = 0;
    qsizetype length = 0;
    CodeTokenKind kind = CodeTokenKind::Keyword;
    bool operator==(const CodeToken &) const = default;
};

// The tokens of code in text order; text between them is plain.
QList<CodeToken> tokenizeCode(QStringView code);

} // namespace velmora
