#pragma once

// Highlighted code: the text of one code block in the monospaced font, every
// token in the colour role of its kind (CodeTokenizer) and the text between
// tokens in the plain code colour. The colours themselves come from the code
// theme of the appearance the view draws in (CodeTheme), so one result serves
// both appearances. Safe on any thread.

#include "Velmora/AppShell/AttributedString.h"
#include "Velmora/MessageRendering/CodeTokenizer.h"

#include <QColor>

namespace velmora {

class CodeHighlighter {
public:
    explicit CodeHighlighter(double fontSize) : m_fontSize(fontSize) {}

    double fontSize() const { return m_fontSize; }
    AttributedString highlight(const QString &code) const;

private:
    double m_fontSize;
};

TextColor colorRole(CodeTokenKind kind);

// The light and dark code themes: a colour for plain text, the background of
// code blocks, and the nine token kinds.
struct CodeTheme {
    QColor plain;
    QColor background;
    QColor keyword;
    QColor string;
    QColor type;
    QColor call;
    QColor number;
    QColor comment;
    QColor property;
    QColor dotAccess;
    QColor preprocessing;

    static const CodeTheme &light();
    static const CodeTheme &dark();
    static const CodeTheme &forAppearance(bool dark) { return dark ? CodeTheme::dark() : light(); }
    // The colour of a code role (CodePlain … CodePreprocessing); plain for any other role.
    QColor color(TextColor role) const;
};

} // namespace velmora
