// A Qt window the desktop tests type into: a one-line field, a password field
// and a multi-line editor. Every change of a field is printed as one JSON line
// ({"event": "text", "field": ..., "text": ..., "caret": ...}); commands come as
// JSON lines on standard input (see gtk_text_target.py, which speaks the same):
// focus, set, caret, select, quit. Positions are in UTF-16 units, as Qt counts.
// With TARGET_QUIET set it reports no text (benchmarks writing into large fields);
// with TARGET_MENU_BAR set the window has a menu bar, which Alt pressed and
// released alone puts into keyboard mode, as in most Qt applications; with
// TARGET_PANEL set the fields are inside a panel.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// Compact JSON holds no line breaks, so one object is exactly one line. The flush is needed
// because stdout into a pipe is block buffered, and a reader waiting for an event would otherwise
// not see it.
void say(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(qEnvironmentVariable("TARGET_TITLE", QStringLiteral("velmora-qt-target")));
    auto *layout = new QVBoxLayout(&window);
    // With TARGET_PANEL the fields are in a panel of their own, as a
    // browser's are in its page.
    QVBoxLayout *fields = layout;
    if (qEnvironmentVariableIsSet("TARGET_PANEL")) {
        auto *panel = new QWidget;
        layout->addWidget(panel);
        fields = new QVBoxLayout(panel);
    }
    auto *line = new QLineEdit;
    auto *password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    auto *multi = new QPlainTextEdit;
    fields->addWidget(line);
    fields->addWidget(password);
    fields->addWidget(multi);
    if (qEnvironmentVariableIsSet("TARGET_MENU_BAR")) {
        auto *menus = new QMenuBar;
        QMenu *file = menus->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("&New"));
        file->addAction(QStringLiteral("&Quit"), &app, &QApplication::quit);
        QMenu *edit = menus->addMenu(QStringLiteral("&Edit"));
        edit->addAction(QStringLiteral("Select &All"), multi, &QPlainTextEdit::selectAll);
        layout->setMenuBar(menus);
    }
    window.resize(500, 300);
    window.move(560, 40);

    const bool quiet = qEnvironmentVariableIsSet("TARGET_QUIET");
    auto report = [&](const QString &field) {
        if (quiet)
            return;
        QString text;
        int caret = 0;
        if (field == QLatin1String("multi")) {
            text = multi->toPlainText();
            caret = multi->textCursor().position();
        } else {
            QLineEdit *edit = field == QLatin1String("line") ? line : password;
            text = edit->text();
            caret = edit->cursorPosition();
        }
        say({{"event", "text"}, {"field", field}, {"text", text}, {"caret", caret}});
    };
    QObject::connect(line, &QLineEdit::textChanged, [&] { report(QStringLiteral("line")); });
    QObject::connect(password, &QLineEdit::textChanged, [&] { report(QStringLiteral("password")); });
    QObject::connect(multi, &QPlainTextEdit::textChanged, [&] { report(QStringLiteral("multi")); });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QJsonObject request = QJsonDocument::fromJson(pending.left(end)).object();
            pending.remove(0, end + 1);
            const QString cmd = request.value(QStringLiteral("cmd")).toString();
            const QString field = request.value(QStringLiteral("field")).toString(QStringLiteral("line"));
            QWidget *widget = field == QLatin1String("multi") ? static_cast<QWidget *>(multi)
                              : field == QLatin1String("password") ? static_cast<QWidget *>(password)
                                                                    : static_cast<QWidget *>(line);
            if (cmd == QLatin1String("quit")) {
                app.quit();
                return;
            }
            if (cmd == QLatin1String("stall")) {
                // Busy, as a browser loading a page on a loaded machine is: the
                // bus's calls wait for the main thread.
                say({{"event", "done"}, {"cmd", cmd}});
                ::usleep(useconds_t(request.value(QStringLiteral("ms")).toInt()) * 1000);
                continue;
            }
            if (cmd == QLatin1String("focus")) {
                window.activateWindow();
                window.raise();
                widget->setFocus(Qt::OtherFocusReason);
            } else if (cmd == QLatin1String("set")) {
                const QString text = request.value(QStringLiteral("text")).toString();
                if (widget == multi)
                    multi->setPlainText(text);
                else
                    static_cast<QLineEdit *>(widget)->setText(text);
            } else if (cmd == QLatin1String("caret") || cmd == QLatin1String("select")) {
                const int start = request.value(QStringLiteral("pos")).toInt(request.value(QStringLiteral("start")).toInt());
                const int end = request.value(QStringLiteral("end")).toInt(start);
                if (widget == multi) {
                    QTextCursor cursor = multi->textCursor();
                    cursor.setPosition(start);
                    cursor.setPosition(end, QTextCursor::KeepAnchor);
                    multi->setTextCursor(cursor);
                } else {
                    static_cast<QLineEdit *>(widget)->setSelection(start, end - start);
                    if (start == end)
                        static_cast<QLineEdit *>(widget)->setCursorPosition(start);
                }
            }
            say({{"event", "done"}, {"cmd", cmd}});
        }
    });

    window.show();
    say({{"event", "ready"}, {"pid", qint64(QCoreApplication::applicationPid())}});
    return app.exec();
}
