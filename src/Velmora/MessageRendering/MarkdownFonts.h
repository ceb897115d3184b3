#pragma once

// The two font families of rendered text and the few measurements the
// renderer takes of them (list markers, cap and x-height). Sizes are pixels.

#include "Velmora/AppShell/AttributedString.h"

#include <QFont>
#include <QString>

namespace velmora {

class MarkdownFonts {
public:
    // Empty families mean the system's general and fixed-pitch fonts.
    MarkdownFonts(QString family = {}, QString monoFamily = {});

    const QString &family() const { return m_family; }
    const QString &monoFamily() const { return m_monoFamily; }

    QFont font(const TextFont &font) const;
    // Width of text set in font (cached per process).
    double width(const QString &text, const TextFont &font) const;
    // Of the regular body font at pixelSize.
    double capHeight(double pixelSize) const;
    double xHeight(double pixelSize) const;

    // The fonts message text is rendered with; the theme sets them.
    static MarkdownFonts standard();
    static void setStandard(const MarkdownFonts &fonts);

    bool operator==(const MarkdownFonts &) const = default;

private:
    double measure(const TextFont &font, int what, const QString &text) const;

    QString m_family;
    QString m_monoFamily;
};

} // namespace velmora
