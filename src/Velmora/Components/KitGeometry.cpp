/*
 * Lets QML call the kit's plain layout and text functions. The methods hand their arguments on,
 * converting loosely typed ones first, and return a plain value or, for a struct, a map of named
 * entries. The object keeps no state, so the caller holds values such as the last reported height
 * and passes them in.
 */
#include "Velmora/Components/KitGeometry.h"

#include "Velmora/Components/ShapeGeometry.h"

namespace velmora {

QVariantMap KitGeometry::progressRing(qreal contentWidth, qreal contentHeight, qreal strokeWidth, qreal padding,
                                      const QVariant &progress) const
{
    std::optional<qreal> fraction;
    // QML's undefined arrives as an invalid variant and null as a null one; both leave fraction
    // empty. A 0 is passed on as a real fraction.
    if (progress.isValid() && !progress.isNull())
        fraction = progress.toReal();
    const auto g = progressRingGeometry({contentWidth, contentHeight}, strokeWidth, padding, fraction);
    // QML reads these keys by name; a renamed one gives undefined there, with no compile error.
    return {{QStringLiteral("inset"), g.inset},
            {QStringLiteral("circle"), g.circle},
            {QStringLiteral("startDegrees"), g.startDegrees},
            {QStringLiteral("spanDegrees"), g.spanDegrees}};
}

QVariantMap KitGeometry::drawerBars(const QRectF &rect, qreal barThicknessRatio, qreal longBarInsetRatio,
                                    qreal shortBarInsetRatio, qreal barCornerRadius) const
{
    const auto bars = drawerIconBars(rect, barThicknessRatio, longBarInsetRatio, shortBarInsetRatio, barCornerRadius);
    return {{QStringLiteral("longBar"), bars.longBar},
            {QStringLiteral("shortBar"), bars.shortBar},
            {QStringLiteral("cornerRadius"), bars.cornerRadius}};
}

qreal KitGeometry::shimmerBrightness(qreal phase, qreal width, qreal waveWidth, qreal intensity) const
{
    // The namespace is needed: the bare name finds this method first, which would call itself
    // without end.
    return velmora::shimmerBrightness(phase, width, waveWidth, intensity);
}

QVariantMap KitGeometry::growingField(int reserveLines, int maxGrowLines, qreal lineHeight, qreal usedTextHeight,
                                      qreal insetTop, qreal insetBottom) const
{
    const auto h = growingFieldHeights(reserveLines, maxGrowLines, lineHeight, usedTextHeight, insetTop, insetBottom);
    return {{QStringLiteral("lineHeight"), h.lineHeight},       {QStringLiteral("minHeight"), h.minHeight},
            {QStringLiteral("maxHeight"), h.maxHeight},         {QStringLiteral("textHeight"), h.textHeight},
            {QStringLiteral("visibleHeight"), h.visibleHeight}, {QStringLiteral("showsScroller"), h.showsScroller},
            {QStringLiteral("total"), h.total}};
}

bool KitGeometry::heightChanged(qreal lastReported, qreal total) const
{
    return growingFieldHeightChanged(lastReported, total);
}

int KitGeometry::returnKeyAction(int submitKey, int key, int modifiers, bool composing) const
{
    // The casts check no range, so submitKey must be a SubmitKeyKind value. The result compares
    // directly with ReturnAction, whose values are taken from ReturnKeyAction.
    return int(velmora::returnKeyAction(SubmitKey(submitKey), key, Qt::KeyboardModifiers(modifiers), composing));
}

qreal KitGeometry::scrollingTextHeight(int maxLines, qreal lineHeight, qreal lineSpacing) const
{
    return scrollingTextAreaHeight(maxLines, lineHeight, lineSpacing);
}

QString KitGeometry::scrollingTextShown(const QString &text, bool removeLineBreak) const
{
    return velmora::scrollingTextShown(text, removeLineBreak);
}

} // namespace velmora
