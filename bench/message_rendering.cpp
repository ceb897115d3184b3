// Message rendering: a whole message rendered, one token appended to a
// streamed reply, a cached formula, and highlighting a long code block.
// Run on one core: taskset -c 0 build/bench/bench_message_rendering
#include "Velmora/MessageRendering/CodeHighlighter.h"
#include "Velmora/MessageRendering/FormulaEngine.h"
#include "Velmora/MessageRendering/IncrementalMarkdownRenderer.h"
#include "Velmora/MessageRendering/LatexImageCache.h"
#include "Velmora/MessageRendering/LatexProcessor.h"
#include "Velmora/MessageRendering/MarkdownParser.h"
#include "Velmora/MessageRendering/MessageBlockModel.h"
#include "Velmora/MessageRendering/StyledTextDocument.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QEventLoop>
#include <QTextDocument>
#include <QGuiApplication>
#include <QTimer>

#include <optional>

using namespace velmora;

namespace {

// A reply as models write them: headings, paragraphs with inline styles,
// links, code spans and formulas, lists, quotes, tables, code in three
// languages and displayed formulas.
QString mixedMessage(qsizetype bytes)
{
    const QString parts[] = {
        QStringLiteral("## Section %1\n\nThe **quick** brown fox jumps over the *lazy* dog, see "
                       "[the docs](https://example.com/docs/%1) and `config.yaml` for details; "
                       "the energy is $E = mc^2$ and the sum \\(\\sum_i x_i\\) converges.\n\n"),
        QStringLiteral("- First point with some explanation of the idea\n- Second point\n  - nested detail %1\n"
                       "  - another nested detail\n- Third point with **emphasis**\n\n"),
        QStringLiteral("```python\ndef handler(event, context):\n    items = [x * 2 for x in event[\"items\"]]\n"
                       "    return {\"count\": len(items), \"id\": %1}\n```\n\n"),
        QStringLiteral("> A quoted remark that spans a line and mentions *something* notable.\n\n"),
        QStringLiteral("| Name | Value | Note |\n|------|------:|------|\n| alpha | %1 | first |\n"
                       "| beta | 2.5 | second |\n| gamma | 42 | third |\n\n"),
        QStringLiteral("1. Install the package\n2. Run `make build`\n3. Check the output of step %1\n\n"),
        QStringLiteral("```cpp\n#include <vector>\nint main() {\n    std::vector<int> v{1, 2, %1};\n"
                       "    return static_cast<int>(v.size());\n}\n```\n\n"),
        QStringLiteral("$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$\n\n"),
        QStringLiteral("```js\nconst total = items.reduce((sum, x) => sum + x.price, 0);\nconsole.log(total, %1);\n```\n\n"),
        QStringLiteral("Plain paragraph number %1 closes this part with a sentence that is long enough to wrap "
                       "onto a second line in a chat window of ordinary width.\n\n"),
    };
    QString out;
    for (int i = 0; out.size() < bytes; ++i)
        out += parts[i % std::size(parts)].contains(QStringLiteral("%1")) ? parts[i % std::size(parts)].arg(i)
                                                                          : parts[i % std::size(parts)];
    return out;
}

// The application's formula cache with every formula of the messages
// converted, as after the first display.
LatexImageCache &formulas()
{
    static LatexImageCache *cache = [] {
        auto *engine = new FormulaEngine;
        auto *c = new LatexImageCache(engine, std::make_unique<SvgStore>(std::nullopt, MemoryConfig{}));
        const QStringList needed = {QStringLiteral("E = mc^2"), QStringLiteral("\\sum_i x_i"),
                                    QStringLiteral("\\int_0^1 x^2\\,dx = \\frac{1}{3}\n"),
                                    QStringLiteral("\\int_0^1 x^2\\,dx = \\frac{1}{3}")};
        int waiting = 0;
        QEventLoop loop;
        QObject::connect(c, &LatexImageCache::formulaReady, &loop, [&] {
            if (--waiting == 0)
                loop.quit();
        });
        for (const QString &f : needed) {
            if (c->lookup(f).status == FormulaSource::Status::Pending)
                ++waiting;
        }
        if (waiting > 0)
            loop.exec();
        return c;
    }();
    return *cache;
}

void fullRender(benchmark::State &state, qsizetype bytes)
{
    const QString text = mixedMessage(bytes);
    const MarkdownParser parser(&formulas());
    for (auto _ : state) {
        AttributedString s = parser.parse(text, 14, false);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

} // namespace

static void BM_FullRender10KB(benchmark::State &state)
{
    fullRender(state, 10 * 1024);
}
BENCHMARK(BM_FullRender10KB)->Unit(benchmark::kMillisecond);

static void BM_FullRender50KB(benchmark::State &state)
{
    fullRender(state, 50 * 1024);
}
BENCHMARK(BM_FullRender50KB)->Unit(benchmark::kMillisecond);

// What a reply opens before its first 200 characters; the rest of it is
// mixedMessage. Each of these once made every later refresh parse the reply
// from where it stood.
static QString opening(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("A stray `<sup>` tag, and a note <sup>that never closes.\n\n");
    case 2: return QStringLiteral("A short \\[x\\] formula, and an open \\[ bracket.\n\n");
    case 3: return QStringLiteral("$$\n\nTwo dollars alone, then $$a$$ inline.\n\n");
    case 4: return QStringLiteral("- ```bash\n  echo hi\n  ```\n\n```python\nprint(1)\n\nprint(2)\n```\n\n");
    case 5: return QStringLiteral("<div>\n<!-- note -->\n</div>\n\nSome <span>inline</span> HTML <br>.\n\n");
    default: return {};
    }
}

static const char *const kOpenings[] = {"plain", "sup", "bracket", "dollars", "fences", "html"};

// The texts of a reply as it grows by a token (four characters) at a time,
// from at on, made ahead in batches so that copying them is not counted.
class GrowingText {
public:
    GrowingText(QString whole, qsizetype from) : m_whole(std::move(whole)), m_at(from) {}
    const QString &next(benchmark::State &state)
    {
        if (m_next == m_batch.size()) {
            state.PauseTiming();
            m_batch.clear();
            for (int i = 0; i < 64; ++i)
                m_batch.append(m_whole.left(m_at += 4));
            m_next = 0;
            state.ResumeTiming();
        }
        return m_batch[m_next++];
    }
    qsizetype at() const { return m_at - (m_batch.size() - m_next) * 4; }

private:
    QString m_whole;
    qsizetype m_at;
    QList<QString> m_batch;
    qsizetype m_next = 0;
};

// One token appended to a reply of state.range(1) KB that has been rendered
// as it grew, for the opening state.range(0). The cost must not grow with the
// reply: the figures at 12 and 50 KB are the same.
static void BM_AppendToken(benchmark::State &state)
{
    const qsizetype size = state.range(1) * 1024;
    const QString whole = opening(int(state.range(0))) + mixedMessage(size + 8 * 1024);
    const MarkdownParser parser(&formulas());
    IncrementalMarkdownRenderer renderer(parser, 14, false);
    std::optional<GrowingText> text;
    auto restart = [&] {
        renderer = IncrementalMarkdownRenderer(parser, 14, false);
        // Grown there as a stream does, in steps.
        for (qsizetype s = 0; s < size; s += 256)
            renderer.update(whole.left(s), true);
        renderer.update(whole.left(size), true);
        text.emplace(whole, size);
    };
    restart();
    for (auto _ : state) {
        if (text->at() >= size + 4 * 1024) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(renderer.update(text->next(state), true));
    }
    state.SetLabel(kOpenings[state.range(0)]);
}
BENCHMARK(BM_AppendToken)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {12, 50}})->Unit(benchmark::kMicrosecond);

// The same token as a message view takes it: rendering, the model's blocks,
// and the last block's document written and laid out at 680 pixels (the
// text view's part of the work; its drawing is the scene graph's).
static void BM_AppendTokenThroughMessageView(benchmark::State &state)
{
    const qsizetype size = state.range(0) * 1024;
    const QString whole = mixedMessage(size + 8 * 1024);
    const MarkdownParser parser(&formulas());
    const TextPalette palette{Qt::black, Qt::black, Qt::blue, Qt::gray, Qt::gray, false, 1};
    std::unique_ptr<MessageBlockModel> model;
    std::unique_ptr<QTextDocument> document;
    std::unique_ptr<StyledTextWriter> writer;
    std::optional<GrowingText> text;
    auto show = [&](const QString &markdown) {
        model->setMarkdown(markdown);
        model->renderNow();
        writer->write(model->text(model->count() - 1), palette);
        document->documentLayout()->documentSize();
        // Highlighted code arriving from the thread pool is taken in as well.
        QCoreApplication::processEvents();
    };
    auto start = [&] {
        model = std::make_unique<MessageBlockModel>(parser, nullptr);
        document = std::make_unique<QTextDocument>();
        document->setDocumentMargin(0);
        document->setTextWidth(680);
        writer = std::make_unique<StyledTextWriter>(*document, MarkdownFonts(), &formulas());
        for (qsizetype s = 256; s < size; s += 256)
            show(whole.left(s));
        show(whole.left(size));
        text.emplace(whole, size);
    };
    start();
    for (auto _ : state) {
        if (text->at() >= size + 4 * 1024) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
        show(text->next(state));
    }
}
BENCHMARK(BM_AppendTokenThroughMessageView)->Arg(12)->Arg(50)->Unit(benchmark::kMicrosecond);

// One token appended to a reply that is one paragraph of state.range(0) KB:
// the growing block itself is as long as the reply. The paragraph is cut as
// it grows (a stored one rendered whole, then streamed on, is cut too), so
// the figure at 200 KB is the figure at 12 KB.
static void BM_AppendTokenToOneParagraph(benchmark::State &state)
{
    const qsizetype size = state.range(0) * 1024;
    QString whole;
    for (int i = 0; whole.size() < size + 8 * 1024; ++i)
        whole += QStringLiteral("Sentence %1 of a paragraph that does not end, with *some* `code` and a $x_%1$ formula. ")
                     .arg(i);
    const MarkdownParser parser(&formulas());
    IncrementalMarkdownRenderer renderer(parser, 14, false);
    std::optional<GrowingText> text;
    auto restart = [&] {
        renderer = IncrementalMarkdownRenderer(parser, 14, false);
        renderer.update(whole.left(size));
        text.emplace(whole, size);
    };
    restart();
    for (auto _ : state) {
        if (text->at() >= size + 4 * 1024) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(renderer.update(text->next(state), true));
    }
}
BENCHMARK(BM_AppendTokenToOneParagraph)->Arg(12)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// A formula seen before: its size, its image and the tint it is drawn in.
static void BM_CachedFormula(benchmark::State &state)
{
    LatexImageCache &cache = formulas();
    const QString formula = QStringLiteral("\\sum_i x_i");
    const SVGGeometry g = cache.lookup(formula).geometry;
    const QSizeF size(g.width * 7, g.height * 7);
    cache.image(formula, size, 2);
    for (auto _ : state) {
        const FormulaSource::Lookup found = cache.lookup(formula);
        QImage image = LatexImageCache::tinted(cache.image(formula, size, 2), QColor(30, 30, 30));
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_CachedFormula)->Unit(benchmark::kMicrosecond);

static void BM_Highlight2000Lines(benchmark::State &state)
{
    QString code;
    for (int i = 0; i < 2000; ++i) {
        switch (i % 4) {
        case 0: code += QStringLiteral("func compute%1(value: Int) -> Double {\n").arg(i); break;
        case 1: code += QStringLiteral("    let scaled = Double(value) * 1.5e3 // scale %1\n").arg(i); break;
        case 2: code += QStringLiteral("    return self.base.offset(\"label\", scaled) + .zero\n"); break;
        default: code += QStringLiteral("}\n"); break;
        }
    }
    const CodeHighlighter highlighter(13);
    for (auto _ : state) {
        AttributedString s = highlighter.highlight(code);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * code.size());
}
BENCHMARK(BM_Highlight2000Lines)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
