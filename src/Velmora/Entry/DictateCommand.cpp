/*
 * Runs one `velmora dictate` command on the Qt event loop. dictateCommand reads the options, then
 * either sends a stop or cancel to a dictation already running (runControl) or starts one of its
 * own (runStart). In the second case the client's stream events feed a Dictation, which prints the
 * text and settles the exit status, while signals and Enter arrive through socket notifiers and
 * lead to runCancel and runStop. The first ending recorded in Dictation wins and later ones are
 * ignored.
 */
#include "Velmora/Entry/DictateCommand.h"

#include "Foundation/Error.h"
#include "Velmora/Entry/CommandOptions.h"
#include "Velmora/Entry/TerminalText.h"
#include "Velmora/VoiceInput/KeyboardVoiceInputClient.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace velmora {

namespace {

// Read end, then write end. Global because a signal handler gets no context of its own through
// which to reach the pipe.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // A signal handler may call write but must not allocate or call into Qt, so it only leaves a
    // byte that wakes the event loop.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

void printFailure(const QString &text)
{
    QTextStream(stderr) << terminalExcerpt(text) << Qt::endl;
}

const char *const dictateUsage =
    "usage: velmora dictate [--model MODEL] [--provider ID] | --stop | --cancel\n"
    "\n"
    "Starts a dictation in the running Velmora (opening it when it is not running): its window shows\n"
    "the dictation, and the text is printed as it is recognized. On a terminal Enter finishes the\n"
    "recording; elsewhere only the final text is printed. Ctrl+C abandons it. Exit status: 0 with\n"
    "the text printed, 1 on a failure, 130 when abandoned.\n"
    "\n"
    "  --model MODEL    the transcription model (else the one of the voice-input settings)\n"
    "  --provider ID    the provider that serves it\n"
    "  --stop           finishes the dictation another command started\n"
    "  --cancel         abandons it\n"
    "  -h, --help       shows this text\n";

int terminalColumns()
{
    // The ioctl fails when standard output is no terminal, and some terminals report a width of 0;
    // both fall back to 80.
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// One dictation from its start to its printed end.
class Dictation {
public:
    Dictation(QCoreApplication &app, KeyboardVoiceInputClient &client) : m_app(app)
    {
        m_tty = isatty(STDOUT_FILENO);
        // The callbacks hold this object's address, so it must stay in place while the client can
        // still deliver events.
        client.onEvent = [this](const SSEClientEvent &event) { handle(event); };
        client.onStreamError = [this](std::exception_ptr error) { fail(errorMessage(error)); };
        client.onStreamClosed = [this] { fail(QStringLiteral("Velmora closed the dictation before it ended.")); };
    }

    void handle(const SSEClientEvent &event)
    {
        if (const auto *partial = std::get_if<SSEClientEvent::Partial>(&event.value)) {
            show(partial->text);
        } else if (const auto *final = std::get_if<SSEClientEvent::Final>(&event.value)) {
            m_final = final->text;
            show(final->text);
        } else if (const auto *failure = std::get_if<SSEClientEvent::Failure>(&event.value)) {
            // Only kept here: the command goes on until Done arrives, and finish then reports it
            // as a failure.
            m_failure = failure->message;
        } else if (std::holds_alternative<SSEClientEvent::Done>(event.value)) {
            finish();
        }
    }

    // The growing text on the terminal's line: as much of its end as fits.
    void show(const QString &text)
    {
        if (!m_tty)
            return;
        // Line breaks and runs of spaces become single spaces, because "\r\033[K" clears just the
        // line the cursor is on.
        QString line = terminalText(text).simplified();
        // One column stays free so that the line does not wrap. At 80 columns the width is 79, and
        // a longer text becomes "…" plus its last 78 characters.
        const int width = terminalColumns() - 1;
        if (line.size() > width)
            line = QStringLiteral("…") + line.right(width - 1);
        QByteArray out = "\r\033[K";
        out += line.toUtf8();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
    }

    void finish()
    {
        if (m_ended)
            return;
        // m_ended must still be false at this point, or fail would return without printing
        // anything.
        if (m_failure)
            return fail(*m_failure);
        m_ended = true;
        m_status = 0;
        // On a terminal the partial text is wiped first, so the final text takes its place.
        QByteArray out = m_tty ? QByteArray("\r\033[K") : QByteArray();
        appendTerminalText(m_final, out);
        // A reader of the text (`velmora dictate | xdotool type --file -`)
        // gets it alone: a line break would end up typed as a Return.
        if (m_tty)
            out += '\n';
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
        m_app.exit(0);
    }

    // Ends the command with a failure, unless it has already ended. The partial text is wiped and
    // flushed before the message is printed, since both may share a terminal line. An empty
    // message ends it silently, as abandoning does.
    void fail(const QString &message, int status = 1)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_status = status;
        if (m_tty)
            std::fputs("\r\033[K", stdout);
        std::fflush(stdout);
        if (!message.isEmpty())
            printFailure(message);
        m_app.exit(status);
    }

    bool ended() const { return m_ended; }
    int status() const { return m_status; }

private:
    QCoreApplication &m_app;
    bool m_tty = false;
    int m_status = 1;
    // Set once, by finish or fail, and not cleared again. It also tells dictateCommand that
    // everything was over before the event loop began.
    bool m_ended = false;
    QString m_final;
    std::optional<QString> m_failure;
};

// The strings and the stop token are taken by value because the coroutine can go on after the call
// that began it has returned. client and dictation are references and have to stay alive while it
// runs.
QCoro::Task<> runStart(KeyboardVoiceInputClient &client, Dictation &dictation, std::optional<QString> model,
                       std::optional<QString> providerId, std::stop_token stop)
{
    try {
        co_await client.start(std::move(model), std::move(providerId), [](const QUrl &link) {
            // The application opens with the link (or hands it to its running instance). It
            // gets none of this command's output: a script reading the text would otherwise
            // wait for the application to end, and read what it prints.
            QProcess application;
            application.setProgram(QCoreApplication::applicationFilePath());
            application.setArguments({QString::fromUtf8(link.toEncoded())});
            application.setStandardInputFile(QProcess::nullDevice());
            application.setStandardOutputFile(QProcess::nullDevice());
            application.setStandardErrorFile(QProcess::nullDevice());
            // Detached, so the application keeps running after this QProcess and the command
            // itself are gone.
            application.startDetached();
        }, stop);
        // The hint goes to standard error, which leaves standard output to the text alone.
        if (isatty(STDERR_FILENO) && isatty(STDIN_FILENO))
            QTextStream(stderr) << "Listening. Enter finishes, Ctrl+C abandons." << Qt::endl;
    } catch (const Cancelled &) {
        // The wait was ended through the stop token. When the signal code has already recorded the
        // ending, this call does nothing.
        dictation.fail({}, 130);
    } catch (...) {
        dictation.fail(errorMessage(std::current_exception()));
    }
}

QCoro::Task<> runStop(KeyboardVoiceInputClient &client, Dictation &dictation)
{
    try {
        co_await client.stop();
    } catch (...) {
        dictation.fail(errorMessage(std::current_exception()));
    }
}

QCoro::Task<> runCancel(QCoreApplication &app, KeyboardVoiceInputClient &client)
{
    // Errors are dropped, so the command ends with 130 whether or not the cancel got through.
    try {
        co_await client.cancel();
    } catch (...) {
    }
    app.exit(130);
}

// --stop and --cancel: the task whose id the running dictation stored.
QCoro::Task<> runControl(QCoreApplication &app, KeyboardVoiceInputClient &client, bool cancel, int *status)
{
    *status = 1;
    try {
        const std::optional<QString> task = KeyboardSharedSettings::shared().requestID();
        if (!task || task->isEmpty())
            throw Error(QStringLiteral("No dictation is running."));
        // stop and cancel take no id, so this new client is given the stored one first.
        co_await client.resume(*task);
        if (cancel)
            co_await client.cancel();
        else
            co_await client.stop();
        *status = 0;
    } catch (...) {
        printFailure(errorMessage(std::current_exception()));
    }
    app.exit(*status);
}

} // namespace

int dictateCommand(QCoreApplication &app, const QStringList &args)
{
    const CommandOptions options = readCommandOptions(
        args, {{"--model", "the model"}, {"--provider", "the provider's id"}, {"--stop", nullptr}, {"--cancel", nullptr}},
        dictateUsage, false);
    // This asks whether a status is set, not whether it is nonzero: the 0 of --help ends the
    // command too.
    if (options.exitStatus)
        return *options.exitStatus;
    const std::optional<QString> model = options.value("--model"), providerId = options.value("--provider");
    const bool stop = options.has("--stop"), cancel = options.has("--cancel");
    // given is keyed by name, so "--stop --cancel" counts 2 and is refused, while "--stop --stop"
    // counts 1 and passes.
    if ((stop || cancel) && options.given.size() > 1)
        return commandLineMistake(QStringLiteral("--stop and --cancel take no other option."), dictateUsage);

    KeyboardVoiceInputClient client(KeyboardSharedSettings::shared());
    if (stop || cancel) {
        int status = 1;
        auto task = runControl(app, client, cancel, &status);
        // The coroutine may finish without ever suspending. Its app.exit then came before exec and
        // has no effect, so entering the loop would wait for an exit that is already past.
        if (task.isReady())
            return status;
        return app.exec();
    }

    Dictation dictation(app, client);
    std::stop_source stopWaiting;
    // Ctrl+C and SIGTERM abandon the dictation (in the event loop, not the handler).
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    QSocketNotifier signals(g_signalPipe[0], QSocketNotifier::Read);
    bool cancelling = false;
    QObject::connect(&signals, &QSocketNotifier::activated, [&] {
        char bytes[16];
        // Drains the pipe, so several signals are handled as one. The loop ends because the pipe
        // is non-blocking and read fails once it is empty.
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (cancelling || dictation.ended())
            return;
        cancelling = true;
        // Reaches a start that is still waiting. The cancel below is for a dictation that already
        // has its task and streams; without them there is nothing to cancel and the command ends
        // here.
        stopWaiting.request_stop();
        if (client.taskId() && client.hasStreams())
            runCancel(app, client);
        else
            dictation.fail({}, 130);
    });
    // On a terminal, Enter (or the end of input) finishes the recording.
    std::unique_ptr<QSocketNotifier> input;
    if (isatty(STDIN_FILENO)) {
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
            char bytes[256];
            const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
            // A count of 0 is the end of input and finishes the recording just as a line feed
            // does; other input is thrown away.
            if (count > 0 && !std::memchr(bytes, '\n', size_t(count)))
                return;
            // At the end of input the descriptor stays readable, so an enabled notifier would fire
            // again and again.
            input->setEnabled(false);
            if (client.hasStreams())
                runStop(client, dictation);
        });
    }
    runStart(client, dictation, model, providerId, stopWaiting.get_token());
    // As with runControl, an ending reached before exec would be lost to the loop, so the recorded
    // status is returned directly.
    const int status = dictation.ended() ? dictation.status() : app.exec();
    // From here on nobody reads the pipe, so the signals get back their default effect of ending
    // the process.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return status;
}

} // namespace velmora
