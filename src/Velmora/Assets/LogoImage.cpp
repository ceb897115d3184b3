/*
 * Loads an SVG logo from the resources by name and paints it in a chosen colour. setName() reads
 * the file once into m_svg, and paint() then parses and draws those bytes on each repaint.
 */
#include "Velmora/Assets/LogoImage.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace velmora::assets {

LogoImage::LogoImage(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QString LogoImage::resourcePath(const QString &name)
{
    const QString prefix = QStringLiteral("providers/");
    if (!name.startsWith(prefix) || name.contains(QLatin1String("..")))
        return {};
    return QStringLiteral(":/velmora/gallery/") + name + QStringLiteral(".svg");
}

void LogoImage::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    // Emptied before loading, so a name without a readable file leaves found() false and nothing
    // painted.
    m_svg.clear();
    QFile file(resourcePath(name));
    if (file.open(QIODevice::ReadOnly))
        m_svg = file.readAll();
    // Sent only after loading, because found notifies through this signal too.
    Q_EMIT nameChanged();
    update();
}

void LogoImage::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void LogoImage::render(QPainter &painter, const QByteArray &svg, const QColor &color, const QRectF &target)
{
    QByteArray data = svg;
    // Replaced in the text before parsing; HexRgb carries no alpha, so black becomes "#000000".
    data.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(data);
    if (!renderer.isValid())
        return;
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter, target);
}

void LogoImage::paint(QPainter *painter)
{
    if (m_svg.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    render(*painter, m_svg, m_color, boundingRect());
}

} // namespace velmora::assets
