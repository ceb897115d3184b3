#pragma once

// The sizing and key rules of the kit's text views, as plain functions:
// the auto-growing field sizes itself in whole lines and submits on Return or
// on Ctrl-Return; the scrolling text view shows at most a number of lines.

#include <QString>

#include <Qt>

namespace velmora {

// Which key press submits an auto-growing field. On this platform the
// Command key of the design is Ctrl.
enum class SubmitKey { enter, commandEnter };

struct GrowingFieldHeights {
    qreal lineHeight = 0;
    qreal minHeight = 0;     // reserved lines
    qreal maxHeight = 0;     // lines the field grows to
    qreal textHeight = 0;    // height of the text view (all of the text, at least the reserve)
    qreal visibleHeight = 0; // height of the scrolling area
    bool showsScroller = false;
    qreal total = 0; // visible height plus the top and bottom insets
};

// usedTextHeight: the height the laid-out text takes (0 for an empty text,
// which still counts as one line). Fewer than one reserved line counts as
// one; a grow limit below the reserve counts as the reserve.
GrowingFieldHeights growingFieldHeights(int reserveLines, int maxGrowLines, qreal lineHeight,
                                        qreal usedTextHeight, qreal insetTop, qreal insetBottom);

// Whether a new total height is worth reporting: changes of half a point or
// less are not, so that rounding never starts a layout loop.
inline bool growingFieldHeightChanged(qreal lastReported, qreal total)
{
    return lastReported < 0 || total - lastReported > 0.5 || lastReported - total > 0.5;
}

enum class ReturnKeyAction {
    submit,        // call the submit action; insert nothing
    insertNewline, // let the field insert a line break
    swallow,       // nothing at all (Ctrl-Return when Return submits)
    passThrough,   // not a Return press, or an input method is composing: default handling
};

ReturnKeyAction returnKeyAction(SubmitKey submitKey, int key, Qt::KeyboardModifiers modifiers,
                                bool composing = false);

// The scrolling text view: the height of maxLines lines (at least one) of
// lineHeight with lineSpacing between them, and the text shown (line feeds
// as blanks when asked).
qreal scrollingTextAreaHeight(int maxLines, qreal lineHeight, qreal lineSpacing);
QString scrollingTextShown(const QString &text, bool removeLineBreak);

} // namespace velmora
