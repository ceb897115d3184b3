#pragma once

// `image://symbol/<name>?color=<rrggbb>`: a system symbol of the icon catalogue
// drawn in one colour at the size asked for (QML's Image asks at the device
// pixel ratio). An unknown name draws a dashed box with a question mark, so a
// missing icon is seen on screen instead of leaving a hole.

#include <QColor>
#include <QQuickImageProvider>

namespace velmora {

class SymbolImageProvider : public QQuickImageProvider {
public:
    SymbolImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    struct Request {
        QString name;
        QColor color;
    };
    // Splits "<name>?color=<hex>" (the hex with or without '#'); black without a
    // valid colour.
    static Request parse(const QString &id);
    static QImage fallback(const QSize &size, const QColor &color);

    static constexpr int kDefaultSize = 16;
};

} // namespace velmora
