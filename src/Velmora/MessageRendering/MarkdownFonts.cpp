/*
 * Turns the renderer's font descriptions into Qt fonts and measures text in them. Each object
 * holds just two family names; the standard fonts and the table of measurements are shared by the
 * whole process under one mutex. The width and height methods all go through measure(), which
 * looks in the table before it asks Qt.
 */
#include "Velmora/MessageRendering/MarkdownFonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>

#include <mutex>

namespace velmora {

namespace {

// The value becomes part of the table key, which keeps the cap height and x-height of one font
// apart.
enum Measure { Width, CapHeight, XHeight };

std::mutex g_mutex;
// Both objects are created on first use with g_mutex held, and are not deleted.
MarkdownFonts *g_standard = nullptr;
QHash<QString, double> *g_measures = nullptr;

} // namespace

MarkdownFonts::MarkdownFonts(QString family, QString monoFamily)
    : m_family(std::move(family)), m_monoFamily(std::move(monoFamily))
{
    // Empty names are resolved here, so fonts made with defaults compare equal to fonts that name
    // the same system families. Qt's font database needs the GUI application to exist by then.
    if (m_family.isEmpty())
        m_family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (m_monoFamily.isEmpty())
        m_monoFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QFont MarkdownFonts::font(const TextFont &f) const
{
    // No style hint for code: the family is the desktop's fixed font already,
    // and a hint would make Qt resolve that family's fallbacks a second time
    // apart from the code views', which name the same family without one.
    QFont out(f.family == FontFamily::Monospace ? m_monoFamily : m_family);
    // Whole pixels: a point size would depend on the screen's logical DPI.
    out.setPixelSize(std::max(1, qRound(f.pixelSize)));
    out.setBold(f.bold);
    out.setItalic(f.italic);
    return out;
}

double MarkdownFonts::measure(const TextFont &f, int what, const QString &text) const
{
    // The family name is in the key, so new standard fonts need no clearing of the table. The text
    // is filled in last: a later arg() would replace a marker such as "%1" inside it.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(f.family == FontFamily::Monospace ? m_monoFamily : m_family)
                            .arg(f.pixelSize)
                            .arg(int(f.bold))
                            .arg(int(f.italic))
                            .arg(what)
                            .arg(text);
    {
        std::lock_guard lock(g_mutex);
        if (!g_measures)
            g_measures = new QHash<QString, double>;
        auto it = g_measures->constFind(key);
        if (it != g_measures->cend())
            return *it;
    }
    // Measured without the lock. Two threads may both measure a missing key; the second insert
    // then just overwrites the first.
    const QFontMetricsF metrics(font(f));
    double value = 0;
    switch (what) {
    case Width: value = metrics.horizontalAdvance(text); break;
    case CapHeight: value = metrics.capHeight(); break;
    default: value = metrics.xHeight(); break;
    }
    std::lock_guard lock(g_mutex);
    // Emptied as a whole before the insert, which bounds the table at 4097 entries.
    if (g_measures->size() > 4096)
        g_measures->clear();
    g_measures->insert(key, value);
    return value;
}

double MarkdownFonts::width(const QString &text, const TextFont &font) const
{
    return measure(font, Width, text);
}

double MarkdownFonts::capHeight(double pixelSize) const
{
    return measure(TextFont{FontFamily::Body, pixelSize, false, false}, CapHeight, {});
}

double MarkdownFonts::xHeight(double pixelSize) const
{
    return measure(TextFont{FontFamily::Body, pixelSize, false, false}, XHeight, {});
}

MarkdownFonts MarkdownFonts::standard()
{
    std::lock_guard lock(g_mutex);
    if (!g_standard)
        g_standard = new MarkdownFonts;
    // Returns a copy made under the lock, so a later setStandard() does not change fonts already
    // handed out.
    return *g_standard;
}

void MarkdownFonts::setStandard(const MarkdownFonts &fonts)
{
    std::lock_guard lock(g_mutex);
    if (!g_standard)
        g_standard = new MarkdownFonts(fonts);
    else
        *g_standard = fonts;
}

} // namespace velmora
