#pragma once

// The kit's numbers for QML: the geometry of the drawn shapes, the shimmer's
// brightness, the text views' sizes and Return keys, and the citation rules.
// Each is one of the plain functions of ShapeGeometry, TextFieldMetrics and
// CitationLinks, so what the views draw is what the tests check.

#include "Velmora/Components/TextFieldMetrics.h"

#include <QObject>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class KitGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum SubmitKeyKind { Enter = int(SubmitKey::enter), CommandEnter = int(SubmitKey::commandEnter) };
    Q_ENUM(SubmitKeyKind)
    enum ReturnAction {
        Submit = int(ReturnKeyAction::submit),
        InsertNewline = int(ReturnKeyAction::insertNewline),
        Swallow = int(ReturnKeyAction::swallow),
        PassThrough = int(ReturnKeyAction::passThrough),
    };
    Q_ENUM(ReturnAction)

    using QObject::QObject;

    // {inset, circle, startDegrees, spanDegrees}; progress null or undefined for the spinner.
    Q_INVOKABLE QVariantMap progressRing(qreal contentWidth, qreal contentHeight, qreal strokeWidth, qreal padding,
                                         const QVariant &progress) const;
    // {longBar, shortBar, cornerRadius}
    Q_INVOKABLE QVariantMap drawerBars(const QRectF &rect, qreal barThicknessRatio, qreal longBarInsetRatio,
                                       qreal shortBarInsetRatio, qreal barCornerRadius) const;
    Q_INVOKABLE qreal shimmerBrightness(qreal phase, qreal width, qreal waveWidth, qreal intensity) const;

    // {lineHeight, minHeight, maxHeight, textHeight, visibleHeight, showsScroller, total}
    Q_INVOKABLE QVariantMap growingField(int reserveLines, int maxGrowLines, qreal lineHeight, qreal usedTextHeight,
                                         qreal insetTop, qreal insetBottom) const;
    Q_INVOKABLE bool heightChanged(qreal lastReported, qreal total) const;
    Q_INVOKABLE int returnKeyAction(int submitKey, int key, int modifiers, bool composing) const;

    Q_INVOKABLE qreal scrollingTextHeight(int maxLines, qreal lineHeight, qreal lineSpacing) const;
    Q_INVOKABLE QString scrollingTextShown(const QString &text, bool removeLineBreak) const;
};

} // namespace velmora
