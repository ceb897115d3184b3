// A message's Markdown (any text a model sends) through the one public entry
// point of message rendering: the formula and superscript passes, CommonMark
// with the GitHub extensions, rendering, and the passes again. Any text
// renders, light and dark, without a formula engine (formulas stay code), and
// so does the same text as it grows during a stream.
#include "Velmora/MessageRendering/MarkdownParser.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

// The application lives as long as the process, as in libFuzzer's own runs,
// which never end it: destroyed among the statics at exit it would go after
// Qt's per-thread storage, and take the font caches kept there with it
// unfreed.
void ensureApplication()
{
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_markdown";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

} // namespace

// Fontconfig keeps what it loads for the fonts measured here, unreachable.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ensureApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const MarkdownParser parser(nullptr);
    QStringList pending;
    (void)parser.parse(text, 14, false, &pending);
    (void)parser.parse(text.left(text.size() / 2), 17, true);
    return 0;
}
