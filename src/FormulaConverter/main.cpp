// velmora-formula-converter: TeX to SVG in a process of its own. The
// application starts it when it meets its first formula, writes it formulas
// on its standard input and reads their SVG back from its standard output, in
// order (see FormulaConverterProtocol.h). MathJax runs here in a QJSEngine
// that compiles hot scripts to machine code: a conversion that runs away is
// ended by the application killing this process, never by interrupting the
// script engine (Qt 6.4's compiled code can crash when interrupted), and
// whatever happens here cannot take the application down or hold up its
// window.
#include "FormulaConverter/FormulaConverterProtocol.h"
#include "WholeIO/WholeIO.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>

#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>

using namespace velmora;

namespace {

bool writeAll(int fd, const QByteArray &bytes)
{
    return writeWhole(fd, bytes.constData(), size_t(bytes.size()));
}

// The next request, or nothing at the end of the input.
std::optional<FormulaConverterProtocol::Frame> readFrame()
{
    char header[FormulaConverterProtocol::kHeaderSize];
    if (!readWhole(STDIN_FILENO, header, sizeof header))
        return std::nullopt;
    const auto [kind, size] = FormulaConverterProtocol::header(QByteArrayView(header, sizeof header));
    if (size > FormulaConverterProtocol::kMaxFrame)
        return std::nullopt;
    QByteArray payload(qsizetype(size), Qt::Uninitialized);
    if (!readWhole(STDIN_FILENO, payload.data(), size))
        return std::nullopt;
    return FormulaConverterProtocol::Frame{kind, std::move(payload)};
}

bool isBareTypeError(const QJSValue &result)
{
    return result.isError() && result.errorType() == QJSValue::TypeError
        && result.property(QStringLiteral("message")).toString() == QLatin1String("Type error");
}

} // namespace

int main(int argc, char **argv)
{
    // Ends with the application, even in the middle of a long conversion.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Hot scripts compiled to machine code, whatever the application chose
    // for its own QML (it interprets; the variable reaches this process
    // through its environment). Qt reads it when the first engine is made.
    qunsetenv("QV4_FORCE_INTERPRETER");
    QCoreApplication app(argc, argv);
    // The bundle draws harmless "used before its declaration" notes from the
    // script compiler.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qml.compiler=false"));

    namespace Protocol = FormulaConverterProtocol;
    QJSEngine engine;
    QJSValue convert;
    QString loadError;
    const QString path = QStringLiteral(":/velmora/mathjax/tex-svg.mjs");
    if (!QFile::exists(path)) {
        loadError = QStringLiteral("The formula converter is missing from the build");
    } else {
        const QJSValue loaded = engine.importModule(path);
        // An exception thrown while the module runs is not returned: the
        // entry point is then missing.
        convert = engine.globalObject().property(QStringLiteral("velmoraTexToSvg"));
        if (loaded.isError())
            loadError = QStringLiteral("The formula converter did not load: ") + loaded.toString();
        else if (!convert.isCallable())
            loadError = QStringLiteral("The formula converter has no entry point");
    }
    if (!loadError.isEmpty()) {
        writeAll(STDOUT_FILENO, Protocol::frame(Protocol::LoadFailed, loadError.toUtf8()));
        return EXIT_FAILURE;
    }
    // Loading the bundle (its parse, its compilation, the module's first
    // run) leaves about half of the process's memory free in the C heap and
    // in the engine's own: given back before the first formula, it is not
    // held for as long as the converter runs.
    engine.collectGarbage();
    malloc_trim(0);
    if (!writeAll(STDOUT_FILENO, Protocol::frame(Protocol::Ready, {})))
        return EXIT_FAILURE;

    while (const std::optional<Protocol::Frame> request = readFrame()) {
        if (request->kind != Protocol::Formula)
            return EXIT_FAILURE;
        const QString formula = QString::fromUtf8(request->payload);
        QJSValue result = convert.call({formula});
        // Qt 6.4's engine, caching a property write of strict code the first
        // time that write runs, reports it as failed when an inherited setter
        // did it by adding a property to the object (the value is written):
        // the script throws a bare "Type error" there, once, and that write
        // takes the engine's general path from then on. The conversion is run
        // again; each retry has left one such write behind, and the converter
        // has only a few of them.
        for (int retry = 0; retry < 16 && isBareTypeError(result); ++retry)
            result = convert.call({formula});
        QByteArray reply;
        if (result.isError())
            reply = Protocol::frame(Protocol::Error, result.toString().toUtf8());
        else if (!result.isString())
            reply = Protocol::frame(Protocol::Error, QByteArrayLiteral("The converter returned no text"));
        else
            reply = Protocol::frame(Protocol::Svg, result.toString().toUtf8());
        if (!writeAll(STDOUT_FILENO, reply))
            return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
