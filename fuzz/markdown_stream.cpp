// A model's reply rendered while it streams in: any text renders, and the
// rendering made piece by piece as the text grows is the rendering of the
// whole text, on the way and at the end. The input is the reply; where it is
// cut into arriving pieces follows from its bytes.
#include "Velmora/MessageRendering/IncrementalMarkdownRenderer.h"
#include "Velmora/MessageRendering/MarkdownParser.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

const MarkdownParser &parser()
{
    static int argc = 1;
    static char name[] = "fuzz_markdown_stream";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    // Formulas stay code: the converter is not part of this.
    static const MarkdownParser instance(nullptr, MarkdownFonts(QStringLiteral("DejaVu Sans"),
                                                                  QStringLiteral("DejaVu Sans Mono")));
    return instance;
}

} // namespace

// Fontconfig keeps what it loads for the fonts measured here, unreachable.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 8192)
        return 0;
    const MarkdownParser &markdown = parser();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    IncrementalMarkdownRenderer renderer(markdown, 14, false);
    std::uint32_t state = 2166136261u ^ std::uint32_t(size);
    qsizetype at = 0;
    int step = 0;
    while (at < text.size()) {
        state = state * 1664525u + 1013904223u + (at < qsizetype(size) ? data[at] : 0);
        at = std::min(text.size(), at + 1 + qsizetype((state >> 24) % 32));
        renderer.update(text.left(at));
        // On the way (every so many pieces: the whole parse costs as much as
        // the stream, and inputs are kilobytes long) and at the end.
        if ((++step % 16 == 0 || at == text.size())
            && !(renderer.attributedString() == markdown.parse(text.left(at), 14, false)))
            std::abort();
    }
    return 0;
}
