/*
 * Decides field heights and the meaning of a Return press from numbers and flags alone, with no
 * view or stored state involved. Callers pass measured text sizes or key data in and apply the
 * result themselves.
 */
#include "Velmora/Components/TextFieldMetrics.h"

#include <algorithm>

namespace velmora {

GrowingFieldHeights growingFieldHeights(int reserveLines, int maxGrowLines, qreal lineHeight,
                                        qreal usedTextHeight, qreal insetTop, qreal insetBottom)
{
    const int reserve = std::max(reserveLines, 1);
    const int grow = std::max(maxGrowLines, reserve);
    GrowingFieldHeights h;
    h.lineHeight = lineHeight;
    h.minHeight = reserve * lineHeight;
    h.maxHeight = grow * lineHeight;
    const qreal content = std::max(usedTextHeight, lineHeight);
    h.textHeight = std::max(content, h.minHeight);
    // With lines of 20, a reserve of 2 and a limit of 5, text of 130 shows 100 and scrolls, while
    // text of 20 still takes 40.
    h.visibleHeight = std::min(h.maxHeight, h.textHeight);
    h.showsScroller = content > h.maxHeight;
    h.total = h.visibleHeight + insetTop + insetBottom;
    return h;
}

ReturnKeyAction returnKeyAction(SubmitKey submitKey, int key, Qt::KeyboardModifiers modifiers, bool composing)
{
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || composing)
        return ReturnKeyAction::passThrough;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (submitKey == SubmitKey::commandEnter)
        return ctrl ? ReturnKeyAction::submit : ReturnKeyAction::insertNewline;
    // Tested before Shift and Alt, so Ctrl-Shift-Return is swallowed and inserts no line break.
    if (ctrl)
        return ReturnKeyAction::swallow;
    if (modifiers.testFlag(Qt::ShiftModifier) || modifiers.testFlag(Qt::AltModifier))
        return ReturnKeyAction::insertNewline;
    return ReturnKeyAction::submit;
}

qreal scrollingTextAreaHeight(int maxLines, qreal lineHeight, qreal lineSpacing)
{
    const int lines = std::max(maxLines, 1);
    // Spacing lies only between lines: 3 lines of 20 with spacing 4 make 68.
    return lines * lineHeight + (lines - 1) * lineSpacing;
}

QString scrollingTextShown(const QString &text, bool removeLineBreak)
{
    if (!removeLineBreak)
        return text;
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return shown;
}

} // namespace velmora
