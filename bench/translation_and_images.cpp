// The translation and image generation screens' real QML under the offscreen
// platform (software renderer). A timed driver, not a Google Benchmark.
//
// translate: four models stream their translations at 100 tokens/s each from
//            a local OpenAI-compatible server into the translation screen;
//            per frame, the main thread's CPU time without the scene graph's
//            sync and render ("work") and with them ("all"). Target: work
//            under 4 ms.
// counter:   the input's character counter at 100,000 characters of ASCII,
//            CJK and emoji text, and of texts where no character stands on
//            its own: flags, skin-toned emoji, joined emoji, combining marks,
//            and scripts whose clusters follow rules of their own (Devanagari,
//            Thai, Arabic): the cost of one keystroke at the end, in the middle
//            (and two code units further, inside a flag or a joined emoji) and
//            at the start (the text set, the count read). Target: under 1 ms.
// images:    a store of 1,000 generations (one 512-pixel picture each): the
//            wall time from creating the image screen to its first frame
//            with rows, then the list scrolled from its end to its top (older
//            pages load on the way), 400 px a frame; main-thread CPU per
//            frame, rendering included. Targets: open under 100 ms, every
//            frame under 16 ms.
//
//   build/bench/bench_translation_and_images [translate] [counter] [images]
#include "Velmora/ConversationState/ChatFixture.h"
#include "Velmora/ImageGeneration/ImageGenerationViewModel.h"
#include "Velmora/Persistence/StoredFile.h"
#include "Velmora/Persistence/StoredImage.h"
#include "Velmora/Translation/TranslationViewModel.h"
#include "LLMClients/Graphemes.h"

#include "support/qml/QmlHarness.h"

#include "FrameMeter.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::bench;

namespace {

void translateFigures()
{
    ChatFixture chat;
    // Four models of the scripted provider, each streaming 400 tokens at 100/s.
    const QStringList models{"alpha", "beta", "gamma", "delta"};
    chat.server.setHandler([](const RecordedRequest &request) {
        const QByteArray model = QByteArray::fromStdString(requestJson(request).value("model", std::string()));
        QList<QByteArray> events;
        for (int i = 0; i < 400; ++i)
            events.append(sseChunk(textDelta(i % 12 == 11 ? QStringLiteral(" Satz.\n") : QStringLiteral(" Wort%1").arg(i)),
                                   nullptr, model));
        events.append(sseChunk("", "stop", model));
        events.append("[DONE]");
        return HttpScript::sse(events, 10);
    });
    TranslationServices services;
    services.shared = chat.suites.shared.get();
    services.userSettings = &chat.settings;
    services.loadRouter = chat.services().loadRouter;
    auto *vm = new TranslationViewModel(services);
    for (const QString &model : models)
        vm->toggleModel(TranslationModelWithProvider{chat.providerId, model});
    vm->setInputText(QStringLiteral("Good morning! Could you send me the slides from yesterday's meeting?"));

    QmlHarness h;
    if (!h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Translation/TranslationScreen.qml")),
                {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(vm)}}, QSize(1000, 900))) {
        std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
        std::exit(1);
    }
    h.settle();
    FrameMeter meter(h.window());
    bool finished = false;
    QObject::connect(vm, &TranslationViewModel::translationFinished, [&] { finished = true; });
    vm->startTranslation();
    // Keep frames coming as a visible window does while its content changes.
    spinUntil([&] { return finished; }, std::chrono::seconds(30));
    std::printf("translate, 4 models at 100 tokens/s: %zu frames; work per frame p50 %.2f ms, p95 %.2f ms, max %.2f ms "
                "(target < 4); all p95 %.2f ms, max %.2f ms\n",
                meter.work.values.size(), meter.work.at(0.5), meter.work.at(0.95), meter.work.max(), meter.all.at(0.95),
                meter.all.max());
    meter.printWorst("translate", true);
    h.loadData("import QtQuick\nItem {}");
    delete vm;
}

// A text of `count` user-perceived characters made of the words given, in turn.
QString textOf(const QStringList &words, qsizetype count)
{
    QString text;
    qsizetype characters = 0;
    for (qsizetype i = 0; characters < count; ++i) {
        const QString &word = words[i % words.size()];
        const qsizetype length = characterCount(word);
        if (characters + length > count) {
            // The first characters of the last word.
            const QString rest = afterCharacters(word, count - characters);
            text += word.first(word.size() - rest.size());
            break;
        }
        text += word;
        characters += length;
    }
    return text;
}

void counterFigures()
{
    ChatFixture chat;
    TranslationServices services;
    services.shared = chat.suites.shared.get();
    services.userSettings = &chat.settings;
    const std::pair<const char *, QString> texts[] = {
        {"ASCII", textOf({QStringLiteral("plain words, "), QStringLiteral("more of them. ")}, 100'000)},
        {"CJK", textOf({QStringLiteral("今日は良い天気ですね。"), QStringLiteral("我们明天见，"), QStringLiteral("한국어 문장. ")}, 100'000)},
        {"emoji", textOf({QStringLiteral("👋🏽"), QStringLiteral("😀"), QStringLiteral("👨‍👩‍👧"), QStringLiteral("🇩🇪"),
                          QStringLiteral("❤️"), QStringLiteral(" ")},
                         100'000)},
        {"flags", textOf({QStringLiteral("🇩🇪"), QStringLiteral("🇫🇷"), QStringLiteral("🇯🇵"), QStringLiteral("🇧🇷")}, 100'000)},
        {"skin-toned emoji", textOf({QStringLiteral("👋🏽"), QStringLiteral("👍🏿"), QStringLiteral("🙌🏻")}, 100'000)},
        {"joined emoji", textOf({QStringLiteral("👨‍👩‍👧"), QStringLiteral("🏳️‍🌈"), QStringLiteral("👩🏽‍💻")}, 100'000)},
        {"combining marks", textOf({QStringLiteral("e\u0301"), QStringLiteral("a\u0308"), QStringLiteral("o\u0302\u0323")}, 100'000)},
        {"Devanagari", textOf({QStringLiteral("नमस्ते "), QStringLiteral("दुनिया "), QStringLiteral("क्षत्रिय ")}, 100'000)},
        {"Thai", textOf({QStringLiteral("สวัสดีครับ"), QStringLiteral("ภาษาไทย ")}, 100'000)},
        {"Arabic", textOf({QStringLiteral("مرحبا "), QStringLiteral("بالعالم ")}, 100'000)},
    };
    for (const auto &[name, original] : texts) {
        TranslationViewModel vm(services);
        // The text arrives as one paste; the keystrokes after it are measured.
        const QString text = original;
        const double pasteStart = threadCpuMs();
        vm.setInputText(text);
        (void)vm.characterCount();
        const double paste = threadCpuMs() - pasteStart;
        // Typing a character at the end, in the middle and at the start, then
        // deleting it: the text set and the count read, for each keystroke.
        Figures costs;
        for (int i = 0; i < 400; ++i) {
            const qsizetype at = i % 4 == 0 ? text.size() : i % 4 == 1 ? text.size() / 2 : i % 4 == 2 ? text.size() / 2 + 2 : 0;
            // The editor's own copy of its text is not the counter's: made before the clock starts.
            QString typed = text;
            typed.insert(at, i % 2 ? QStringLiteral("a") : QStringLiteral("字"));
            double start = threadCpuMs();
            vm.setInputText(typed);
            volatile int count = vm.characterCount();
            costs.values.push_back(threadCpuMs() - start);
            start = threadCpuMs();
            vm.setInputText(text);
            count = vm.characterCount();
            (void)count;
            costs.values.push_back(threadCpuMs() - start);
        }
        std::printf("counter, 100,000 characters of %s text: paste counted in %.2f ms; per keystroke (end, middle, two code units on, start) "
                    "p50 %.3f ms, max %.3f ms (target < 1)\n",
                    name, paste, costs.at(0.5), costs.max());
    }
}

// A 512-pixel PNG of coloured noise: about as large as a generated picture.
QByteArray picture(int seed)
{
    QImage image(512, 512, QImage::Format_RGB32);
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = qRgb(int(state >> 24), (x + seed * 40) & 255, (y * 2) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void imageFigures()
{
    StoreFixture store{StoreKind::File};
    ManagedObjectContext &context = store.context();
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 16; ++i)
        pictures.push_back(picture(i));
    for (int i = 0; i < 1000; ++i) {
        auto row = context.insertNew<StoredImage>();
        row->setId(QUuid::createUuid());
        row->setCreatedAt(1'700'000'000 + i * 60);
        row->setRole(QStringLiteral("images"));
        row->setPrompt(QStringLiteral("picture %1").arg(i));
        row->setParams(QStringLiteral(R"({"model":"dall-e-3","prompt":"picture %1"})").arg(i));
        auto file = context.insertNew<StoredFile>();
        file->setId(QUuid::createUuid());
        file->setData(pictures[size_t(i) % pictures.size()]);
        file->setIndex(0);
        file->setImage(row);
        if (i % 100 == 99)
            context.save();
    }
    context.save();
    ImageGenerationServices services;
    services.context = &context;
    services.loadRouter = [] { return LLMRouter(QList<LLMProvider>()); };
    auto *vm = new ImageGenerationViewModel(services);

    QmlHarness h;
    // In the application the kit's and the chat's types are loaded long before
    // this screen opens: open it once over an empty store first.
    StoreFixture empty{StoreKind::Memory};
    ImageGenerationServices none = services;
    none.context = &empty.context();
    auto *warm = new ImageGenerationViewModel(none);
    h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ImageGeneration/ImageGenerationScreen.qml")),
           {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(warm)}}, QSize(1100, 900));
    h.waitForFrame();
    h.loadData("import QtQuick\nItem {}");
    delete warm;

    QElapsedTimer clock;
    clock.start();
    if (!h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ImageGeneration/ImageGenerationScreen.qml")),
                {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(vm)}}, QSize(1100, 900))) {
        std::fprintf(stderr, "%s\n", qPrintable(h.errors()));
        std::exit(1);
    }
    h.waitForFrame();
    const double opened = double(clock.nsecsElapsed()) / 1e6;
    spinFor(std::chrono::milliseconds(600)); // the first scroll settles
    auto *list = h.find<QQuickItem>(QStringLiteral("history"));
    if (!list) {
        std::fprintf(stderr, "no history list\n");
        std::exit(1);
    }
    FrameMeter meter(h.window());
    int frames = 0;
    // The frames in which an older page came in, by their place in the meter.
    std::vector<size_t> arrivals;
    int rows = vm->rowCount();
    while (frames < 4000) {
        const qreal top = list->property("originY").toReal();
        const qreal y = list->property("contentY").toReal();
        if (y <= top + 0.5 && !vm->canLoadPrevious())
            break;
        list->setProperty("contentY", std::max(top, y - 400));
        h.waitForFrame();
        // The application's event loop deletes the rows that left the view on
        // its next pass; this loop of processEvents() calls would keep them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++frames;
        if (vm->rowCount() != rows && !meter.all.values.empty())
            arrivals.push_back(meter.all.values.size() - 1);
        rows = vm->rowCount();
    }
    Figures arriving, others;
    for (size_t i = 0; i < meter.all.values.size(); ++i) {
        const bool arrival = std::any_of(arrivals.begin(), arrivals.end(), [&](size_t at) { return i >= at && i <= at + 1; });
        (arrival ? arriving : others).values.push_back(meter.all.values[i]);
    }
    std::printf("images, 1,000 generations: open %.1f ms (target < 100); scroll to the top, %d frames, %d rows loaded: "
                "per frame p50 %.2f ms, p95 %.2f ms, max %.2f ms (target < 16)\n",
                opened, frames, vm->rowCount(), meter.all.at(0.5), meter.all.at(0.95), meter.all.max());
    std::printf("images: the frames a page came in (and the next): max %.2f ms; the other frames: p95 %.2f ms, max %.2f ms\n",
                arriving.max(), others.at(0.95), others.max());
    meter.printWorst("images");
    h.loadData("import QtQuick\nItem {}");
    delete vm;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList groups = QCoreApplication::arguments().mid(1);
    if (groups.isEmpty())
        groups = {QStringLiteral("translate"), QStringLiteral("counter"), QStringLiteral("images")};
    if (groups.contains(QStringLiteral("translate")))
        translateFigures();
    if (groups.contains(QStringLiteral("counter")))
        counterFigures();
    if (groups.contains(QStringLiteral("images")))
        imageFigures();
    return 0;
}
