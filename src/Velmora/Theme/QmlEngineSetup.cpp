#include "Velmora/Theme/QmlEngineSetup.h"

#include "Velmora/Theme/AccessiblePress.h"
#include "Velmora/Theme/ColorSchemeWatcher.h"
#include "Velmora/Theme/FrameIncubationController.h"
#include "Velmora/Theme/KeyboardFocus.h"
#include "Velmora/Theme/SecretFieldAccessible.h"
#include "Velmora/Theme/SymbolImageProvider.h"
#include "Velmora/Theme/Theme.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>
#include <QQmlEngine>
#include <QQuickStyle>

#include <algorithm>

#include <dlfcn.h>

namespace velmora {

void setUpQmlEngine(QQmlEngine &engine, const QmlEngineOptions &options)
{
    // Qt Quick Controls' Basic style: plain enough to take our colours everywhere.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(styled);
    installAccessiblePress();
    installKeyboardFocus();
    installSecretFieldAccessible();

    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    // Asynchronous creation (rows beyond a list's view, asynchronous loaders)
    // takes about 2 ms after each frame: a frame lasts 16 ms at 60 Hz, and
    // the frame's own work comes first.
    engine.setIncubationController(new FrameIncubationController(2, &engine));

    if (options.followDesktopAppearance)
        followDesktopAppearance();
}

void followDesktopAppearance()
{
    static ColorSchemeWatcher *watcher = new ColorSchemeWatcher(Theme::instance(), QCoreApplication::instance());
    Q_UNUSED(watcher);
}

namespace {

// The text of the sidebar and the chat, the section labels (medium), the
// headline (semibold) and the sidebar's and the welcome sheet's titles
// (bold). Not 17 px at the normal weight: a launch with a provider sets no
// text in it, and each face costs the main thread about a millisecond.
constexpr std::pair<int, QFont::Weight> kFirstFrameFaces[] = {
    {13, QFont::Normal}, {12, QFont::Normal}, {11, QFont::Normal},  {15, QFont::Normal},
    {12, QFont::Medium}, {13, QFont::DemiBold}, {17, QFont::Bold}};

} // namespace

void loadFirstFrameFonts(QThread *fontWarmUp)
{
    // The warm-up holds the font database while it fills it: the first face
    // would wait for it without answering the loading thread, which then
    // stops at its next import of a module with a plugin.
    if (fontWarmUp) {
        while (!fontWarmUp->wait(QDeadlineTimer(std::chrono::microseconds(250))))
            answerLoadingThread();
    }
    const Theme &theme = Theme::instance();
    for (const auto &[pixelSize, weight] : kFirstFrameFaces) {
        QFontMetricsF(theme.font(pixelSize, weight)).height();
        answerLoadingThread();
    }
}

void prepareFirstFrameText(int fieldFontSize, const QQmlComponent *windowFiles)
{
    const Theme &theme = Theme::instance();
    // What the window's text sets: the printable ASCII and the ellipsis of
    // an elided title. Text elsewhere in Unicode reads its glyphs as before.
    QString line;
    for (char16_t c = u' '; c <= u'~'; ++c)
        line.append(QChar(c));
    line.append(QChar(0x2026));
    // Laid out as Qt Quick lays out a Text: with the design metrics.
    QTextOption option;
    option.setUseDesignMetrics(true);
    const auto shape = [&](const QFont &font) {
        if (!windowFiles || !windowFiles->isLoading())
            return false;
        QTextLayout layout(line, font);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        answerLoadingThread();
        return true;
    };
    // The message field's face first: the window's objects set it up as they are made.
    if (!shape(theme.font(fieldFontSize)))
        return;
    for (const auto &[pixelSize, weight] : kFirstFrameFaces)
        if (!shape(theme.font(pixelSize, weight)))
            return;
}

void answerLoadingThread()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
}

void interpretQmlScripts()
{
    if (!qEnvironmentVariableIsSet("QV4_FORCE_INTERPRETER") && !qEnvironmentVariableIsSet("QV4_JIT_CALL_THRESHOLD"))
        qputenv("QV4_FORCE_INTERPRETER", "1");
}

void loadMessageFonts(qreal pixelSize)
{
    const Theme &theme = Theme::instance();
    // The engines alone. Shaping a word with each as well, which reads the
    // shaper's tables, would take 2 ms more off the first open but keep
    // 0.2 MB more while the application idles.
    // As the code block's header sets its language.
    const qreal label = std::max<qreal>(8, pixelSize - 2);
    for (const QFont &font : {theme.font(pixelSize), theme.font(pixelSize, QFont::Bold), theme.monoFont(pixelSize),
                              theme.monoFont(label, QFont::DemiBold)})
        QFontMetricsF(font).height();
}

void JoinThread::operator()(QThread *thread) const
{
    thread->wait();
    delete thread;
}

namespace {

// The thread of readFontConfigurationInBackground() until the font warm-up takes it.
JoinedThread &fontConfigurationReading()
{
    static JoinedThread thread;
    return thread;
}

} // namespace

void readFontConfigurationInBackground()
{
    // Looked up in the process: Qt's font database loads the library, and
    // this needs nothing else from it.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init || fontConfigurationReading())
        return;
    QThread *thread = QThread::create(init);
    thread->start();
    fontConfigurationReading().reset(thread);
}

JoinedThread warmUpFontsInBackground()
{
    // Filling the font database, and the lists of fallback families that the
    // interface and code fonts resolve through (a generic name such as "Sans
    // Serif" or "monospace" always does), are shared by every thread and
    // guarded by Qt's font database lock. The font engines this loads are per
    // thread and go with the thread: the main thread still loads its own.
    // The interface font comes first, as the first window waits for it; the
    // code font's list would otherwise be made when the first chat opens.
    const Theme &theme = Theme::instance(); // the Theme belongs to this thread
    QThread *thread = QThread::create([families = QStringList{theme.fontFamily(), theme.monoFontFamily()},
                                       configuration = std::shared_ptr<QThread>(std::move(fontConfigurationReading()))] {
        if (configuration)
            configuration->wait();
        for (const QString &family : families) {
            QFont font(family);
            font.setPixelSize(13);
            QFontMetricsF(font).height();
        }
    });
    thread->start();
    return JoinedThread(thread);
}

JoinedThread preloadLibrariesInBackground(const QStringList &qmlModules, const QStringList &libraries)
{
    const QString imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    QThread *thread = QThread::create([qmlModules, libraries, imports] {
        // A plugin's loader is kept for the process: the engine's loader, or
        // the SQL driver's, that asks for the same plugin next finds it loaded
        // and its entry point resolved. Without it they load it again, which
        // waits for the dynamic linker's lock while this thread loads the next
        // library.
        const auto loadPlugin = [](const QString &path) {
            auto *plugin = new QPluginLoader(path);
            if (plugin->load())
                return true;
            delete plugin;
            return false;
        };
        // The libraries first: the launch wants the SQL driver as soon as the
        // engine's loading thread wants its first plugin.
        for (const QString &name : libraries)
            if (!loadPlugin(name))
                QLibrary(name).load(); // not a plugin: the library stays loaded all the same
        for (const QString &uri : qmlModules) {
            const QDir folder(imports + QLatin1Char('/') + QString(uri).replace(QLatin1Char('.'), QLatin1Char('/')));
            QFile qmldir(folder.filePath(QStringLiteral("qmldir")));
            if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            // "plugin <name>" or "optional plugin <name>": lib<name>.so in the module's folder.
            while (!qmldir.atEnd()) {
                QList<QByteArray> words = qmldir.readLine().simplified().split(' ');
                if (words.size() > 2 && words.first() == "optional")
                    words.removeFirst();
                if (words.size() < 2 || words.first() != "plugin")
                    continue;
                loadPlugin(folder.filePath(QLatin1String("lib") + QString::fromUtf8(words.at(1)) + QLatin1String(".so")));
                break;
            }
        }
    });
    thread->start();
    return JoinedThread(thread);
}

} // namespace velmora
