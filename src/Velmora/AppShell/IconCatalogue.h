#pragma once

// The application's icons, addressed by system symbol names ("trash",
// "speaker.wave.2", "a.circle"). Each name resolves through our own table to an
// SVG of an open-licensed icon set compiled into the resources; names of the
// form "<letter or digit>.circle" / ".square" (also ".fill", up to two
// characters) are drawn here. No platform artwork is shipped.

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmora {

class IconCatalogue {
public:
    // Whether the catalogue can draw the symbol; an empty or unknown name is not.
    static bool contains(const QString &symbolName);

    // The SVG of the symbol drawn in color, empty when the symbol is unknown.
    static QByteArray svg(const QString &symbolName, const QColor &color = Qt::black);
    // A null image or icon when the symbol is unknown.
    static QImage image(const QString &symbolName, const QSize &size, const QColor &color = Qt::black);
    static QIcon icon(const QString &symbolName, const QColor &color = Qt::black);
    // The filled variant ("<name>.fill") when there is one, else the plain
    // symbol, else nothing.
    static std::optional<QIcon> systemSymbolPreferFilled(const QString &symbolName, const QColor &color = Qt::black);

    // Every name of the table (the drawn letter forms aside), sorted.
    static QStringList tableSymbolNames();

    // Reads the table and draws a symbol once, on any thread: the first
    // window's symbols are drawn while it is built, and would otherwise wait
    // for the table and for the drawing's one-time set-up.
    static void prepare();
    // Reads the files of the symbols the first main window shows, one after
    // the other while goOn() says so, before the window is made: its first
    // drawing of each then takes the symbol read so, and later drawings read
    // the file as before. Called on the thread that makes the window, whose
    // allocator then reuses the memory once the window has drawn them.
    static void readFirstWindowSymbols(const std::function<bool()> &goOn);
};

} // namespace velmora
