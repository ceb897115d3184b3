// Acting in other applications, measured against the Qt target program of the
// tests (run under Xvfb with a private session bus, see bench/CMakeLists.txt):
//
// 1. The passive key listener: CPU per key event for keys nobody asked for and
//    for a key a subscriber wants, fed straight into the listener.
// 2. A 2,000-piece streamed reply written into a field of 1 KB and of 100 KB
//    through EditableText at an advancing position: time per piece.
// 3. From the model's first token leaving a local server to the text reported
//    by the target field (inline autocompletion end to end).
// 4. What reading a write back costs: a dictation's delivery over the bus with
//    and without its check, and a streamed answer's pieces written plainly and
//    through StreamedWrite (read back once per batch); the texts hold accents,
//    an emoji, CJK and a line break, which the check compares in the field's
//    own units.
#include "Median.h"
#include "support/ScriptedHttpServer.h"
#include "support/TextTargets.h"

#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/CheckedWrite.h"
#include "DesktopIntegration/GlobalKeyListener.h"
#include "DesktopIntegration/ReadBack.h"
#include "Foundation/Json.h"
#include "Velmora/AutoCompletion/AutoCompletionService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace velmora;
using bench::median;
using namespace std::chrono_literals;

namespace {

QTextStream out(stdout);

void keyListener()
{
    GlobalKeyListener &keys = GlobalKeyListener::shared();
    if (!keys.isAvailable()) {
        out << "key listener: no X11 session\n";
        return;
    }
    std::uint8_t letter = 0, ret = 0;
    for (int code = 8; code < 256; ++code) {
        if (keys.keysymOf(std::uint8_t(code)) == 'a')
            letter = std::uint8_t(code);
        if (keys.keysymOf(std::uint8_t(code)) == Keysym::Return)
            ret = std::uint8_t(code);
    }
    int seen = 0;
    auto subscription = keys.subscribe({Keysym::Return}, GlobalKeyListener::Scope::Everywhere,
                                       [&seen](const KeyEvent &) { ++seen; });
    constexpr int rounds = 2'000'000;
    for (const auto &[name, code] : {std::pair{"other key", letter}, std::pair{"candidate key", ret}}) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rounds; ++i)
            keys.handleRawKey(code, (i & 1) == 0);
        out << "key listener, " << name << ": " << double(clock.nsecsElapsed()) / rounds / 1000.0
            << " µs per event\n";
    }
    // A subscriber that leaves our own windows out asks the server where the focus is, for candidates only.
    auto others = keys.subscribe({Keysym::Return}, GlobalKeyListener::Scope::OtherApplications, [](const KeyEvent &) {});
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 20000; ++i)
        keys.handleRawKey(ret, (i & 1) == 0);
    out << "key listener, candidate key for other applications only: " << double(clock.nsecsElapsed()) / 20000 / 1000.0
        << " µs per event\n";
    out.flush();
}

void streamedInsertion(test::TextTarget &target)
{
    std::vector<double> perPiece;
    for (const int size : {1024, 100 * 1024}) {
        QString text;
        while (text.size() < size)
            text += QStringLiteral("A line of the document that is already there.\n");
        text.truncate(size);
        target.setText(QStringLiteral("multi"), text);
        target.focus(QStringLiteral("multi"));
        const std::optional<AccessibleElement> field = AccessibleElementHelper::focusedElement();
        if (!field) {
            out << "insertion: no focused field\n";
            return;
        }
        int position = field->characterCount().value_or(0) / 2;
        constexpr int pieces = 2000;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < pieces; ++i) {
            const QString piece = QStringLiteral("tok%1 ").arg(i % 10);
            AccessibleElementHelper::insertText(piece, *field, position);
            position += field->lengthOf(piece);
        }
        const double us = double(clock.nsecsElapsed()) / pieces / 1000.0;
        perPiece.push_back(us);
        out << "insertion into a " << size / 1024 << " KB field: " << us << " µs per piece\n";
        out.flush();
    }
    out << "insertion ratio 100 KB / 1 KB: " << perPiece[1] / perPiece[0] << "\n";
}

QByteArray delta(const char *content)
{
    Json chunk{{"id", "c"}, {"object", "chat.completion.chunk"}, {"created", 1}, {"model", "m"}};
    chunk["choices"] = Json::array({Json{{"index", 0}, {"delta", Json{{"content", content}}}}});
    return "data: " + json::dump(chunk) + "\n\n";
}

class NoWindows final : public AutoCompletionWindows {
public:
    std::unique_ptr<QObject> showLoadingWindow(const QRect &, std::function<void()>) override { return nullptr; }
    void showUnwrittenAnswer(const QRect &, const QString &, WriteOutcome) override {}
    void showUnreadableNotice(const QRect &) override {}
    void showCaretUnknownNotice(const QRect &) override {}
    void showFloatWindow(AutoCompletionFloatWindow &) override {}
    void closeFloatWindow() override {}
    bool isFloatWindowVisible() const override { return false; }
};

void firstToken(test::TextTarget &target)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("shared.sqlite")));
    PersistenceController store(true);
    NotificationBus bus;
    NoWindows windows;
    test::ScriptedHttpServer server;
    AutoCompletionService::Environment env;
    env.sharedDefaults = &settings;
    env.viewContext = &store.viewContext();
    env.bus = &bus;
    env.defaultModel = [] { return QStringLiteral("m"); };
    env.defaultProviderID = [] { return QString(); };
    env.loadRouter = [&server] {
        auto provider = LLMProviderSettings::compatible(
            LLMVendor::openaiCompatible,
            OpenAICompatibleSettings(QStringLiteral("Local"), LLMVendor::openaiCompatible, server.url("/v1").toString(),
                                     QStringLiteral("Authorization"), QStringLiteral("k"), QStringList{QStringLiteral("m")}));
        return LLMRouter(QList<LLMProvider>{LLMProvider{QUuid::createUuid(), provider}});
    };
    env.dataSharingConsented = [] { return true; };
    env.windows = &windows;
    AutoCompletionService service(env);

    std::vector<double> samples;
    for (int round = 0; round < 15; ++round) {
        target.setText(QStringLiteral("multi"), QStringLiteral("/chat hi\n"));
        target.focus(QStringLiteral("multi"));
        target.setCaret(QStringLiteral("multi"), 9);
        const std::optional<AccessibleElement> field = AccessibleElementHelper::focusedElement();
        if (!field)
            return;
        const QByteArray gate = "first" + QByteArray::number(round);
        server.enqueue(test::HttpScript()
                           .head(200, {{"Content-Type", "text/event-stream"}})
                           .waitForGate(gate)
                           .body(delta("Hello"))
                           .body("data: [DONE]\n\n"));
        auto run = service.runCompletion(*field, 9, {QStringLiteral("m"), std::nullopt, {ChatMessage::user(QStringLiteral("hi"))}});
        test::spinFor(100ms); // the request reaches the server and waits there
        QElapsedTimer clock;
        clock.start();
        server.openGate(gate);
        if (!target.waitForText(QStringLiteral("multi"), [](const QString &now) { return now.endsWith(QStringLiteral("Hello")); },
                                2s))
            continue;
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
        test::spinUntil([&] { return service.runningCount() == 0; });
    }
    out << "first token to the text in the field: median " << median(samples) << " ms, max "
        << (samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end())) << " ms (" << samples.size()
        << " runs)\n";
}

// The pieces of a streamed answer: words, with accents, an emoji and CJK now and then.
QString piece(int i)
{
    static const QStringList pieces = {QStringLiteral("tok "), QStringLiteral("Grüße "), QStringLiteral("😀 "),
                                       QStringLiteral("世界 "), QStringLiteral("ok ")};
    return pieces[i % pieces.size()];
}

void checkedWrites(test::TextTarget &target)
{
    QString document;
    while (document.size() < 4096)
        document += QStringLiteral("A line of the document that is already there.\n");
    const QString dictated = QStringLiteral("Grüße 😀 世界 — meet me at the station at half past four,\n"
                                            "and bring the tickets.");
    std::vector<double> plain, checked;
    for (int round = 0; round < 40; ++round) {
        target.setText(QStringLiteral("multi"), document);
        target.focus(QStringLiteral("multi"));
        target.setCaret(QStringLiteral("multi"), 100);
        const std::shared_ptr<FocusedField> field = FocusedField::now();
        if (!field->characterCount() || !field->offersEditableText()) {
            out << "checked writes: the field cannot be written over the bus\n";
            return;
        }
        QElapsedTimer clock;
        clock.start();
        if (round % 2 == 0) {
            // The write over the bus as it was before it was checked.
            AccessibleElementHelper::replaceSelection(dictated, field->element());
            plain.push_back(double(clock.nsecsElapsed()) / 1e6);
        } else {
            const WriteReport report = test::await(writeChecked(field, dictated));
            checked.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (report.outcome != WriteOutcome::landed)
                out << "checked writes: a delivery did not land\n";
        }
    }
    out << "dictation delivery over the bus: " << median(plain) << " ms written, " << median(checked)
        << " ms written and checked: the check adds " << median(checked) - median(plain) << " ms\n";

    std::vector<double> perPiece;
    for (const bool check : {false, true}) {
        target.setText(QStringLiteral("multi"), document);
        target.focus(QStringLiteral("multi"));
        target.setCaret(QStringLiteral("multi"), 100);
        const std::shared_ptr<FocusedField> field = FocusedField::now();
        constexpr int pieces = 2000;
        int position = 100;
        QElapsedTimer clock;
        clock.start();
        if (check) {
            const std::shared_ptr<StreamedWrite> writer = StreamedWrite::create(field, position);
            for (int i = 0; i < pieces; ++i)
                writer->append(piece(i));
            if (test::await(writer->finish()).outcome != WriteOutcome::landed)
                out << "checked writes: the streamed answer did not land\n";
        } else {
            for (int i = 0; i < pieces; ++i) {
                field->insertText(position, piece(i));
                position += TextUnits::lengthIn(field->guessedUnit(), piece(i));
                field->select(TextRange{position, 0});
            }
        }
        perPiece.push_back(double(clock.nsecsElapsed()) / pieces / 1000.0);
    }
    // The writes cost what the target takes to apply them, and vary by more
    // than the checks do: the checks' share is measured on its own, one read
    // back of a batch times the number of batches of an answer this long.
    const std::shared_ptr<FocusedField> field = FocusedField::now();
    QString batch;
    for (int i = 0; i < 5; ++i)
        batch += piece(i);
    ReadBack check(*field);
    std::vector<double> checks;
    int position = 100;
    for (int i = 0; i < 50; ++i) {
        // One batch's check: the field read before it (once per batch) and after it.
        QElapsedTimer clock;
        clock.start();
        const std::optional<FieldSnapshot> before = check.snapshotAt(TextRange{position, 0});
        qint64 spent = clock.nsecsElapsed();
        field->insertText(position, batch);
        position += check.lengthOf(batch);
        field->select(TextRange{position, 0});
        clock.start();
        if (!before || check.verdictNow(*before, batch) != ReadBack::Verdict::landed)
            out << "checked writes: a batch was not read back\n";
        spent += clock.nsecsElapsed();
        checks.push_back(double(spent) / 1000.0);
    }
    const double batches = perPiece[1] * 2000 / 1000.0 / double(StreamedWrite::checkInterval.count()) + 2;
    out << "streamed answer over the bus: " << perPiece[0] << " µs per piece written, " << perPiece[1]
        << " µs written and read back in batches; a batch's read back " << median(checks) << " µs, "
        << batches << " of them in 2,000 pieces: the check adds " << median(checks) * batches / 2000
        << " µs per piece\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    keyListener();
    if (!test::enableAccessibilityBus()) {
        out << "no accessibility bus: run inside dbus-run-session\n";
        return 1;
    }
    // The large field's target reports no text: printing 100 KB after every
    // piece would measure the target's output, not the insertion.
    test::TextTarget quiet(test::TextTarget::Toolkit::Qt);
    quiet.setQuiet(true);
    test::TextTarget target(test::TextTarget::Toolkit::Qt);
    if (!quiet.start() || !target.start()) {
        out << "the Qt target did not start\n";
        return 1;
    }
    streamedInsertion(quiet);
    firstToken(target);
    checkedWrites(quiet);
    return 0;
}
