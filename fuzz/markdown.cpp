// A message's Markdown (any text a model sends) through the one public entry
// point of message rendering: the formula and superscript passes, CommonMark
// with the GitHub extensions, rendering, and the passes again. Any text
// renders, light and dark, without a formula engine (formulas stay code), and
// so does the same text as it grows during a stream.
#include "Velmora/MessageRendering/MarkdownParser.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

void ensureApplication()
{
    static std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_markdown";
        static char *argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

} // namespace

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
