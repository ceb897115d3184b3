// Where a formula's conversion goes, in the formula converter's own script
// engine: the converter's bundle loaded as FormulaEngine loads it, then the
// 1,000 distinct formulas of bench_long_replies' formula reply (500 inline,
// 500 displayed) and 500 distinct formulas of one symbol each, each converted
// once, in three phases:
//
//   compile    TeX parsed into MathJax's internal MathML tree
//   typeset    the same, then laid out into the SVG node tree
//   whole      the same, then written out as SVG text (what the application
//              converts and stores)
//
// The phase entry points are added to a copy of the bundle here only; the
// whole conversion is the application's own entry point. Prints the medians
// and the totals per shape, and, where Node is installed, the reply's
// formulas converted by the same bundle in Node's engine (formula_node.mjs).
//
//   build/bench/bench_formula_conversion
#include "Velmora/MessageRendering/FormulaEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double sum(const std::vector<double> &v)
{
    double s = 0;
    for (const double x : v)
        s += x;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString source = FormulaEngine::bundle();
    const QString entry = QStringLiteral("globalThis.velmoraTexToSvg=function(source){");
    if (!source.contains(entry)) {
        std::fprintf(stderr, "the bundle's entry point is not where this benchmark looks for it\n");
        return 1;
    }
    // STATE.COMPILED is 20 in MathJax 3: the conversion stops once the TeX is a MathML tree.
    source.replace(entry, QStringLiteral("globalThis.velmoraPhases={"
                                         "compile:function(s){html.convert(String(s),{display:true,em:16,ex:8,"
                                         "lineWidth:1e5,scale:1,end:20});return 0},"
                                         "typeset:function(s){html.convert(String(s),{display:true,em:16,ex:8,"
                                         "lineWidth:1e5,scale:1});return 0}};")
                              + entry);
    // Imported as the application imports it: a module from a file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tex-svg.mjs"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(source.toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "the bundle could not be written to %s\n", qPrintable(path));
        return 1;
    }
    file.close();
    QJSEngine engine;
    QElapsedTimer clock;
    clock.start();
    const QJSValue loaded = engine.importModule(path);
    const double loadMs = clock.nsecsElapsed() / 1e6;
    QJSValue whole = engine.globalObject().property(QStringLiteral("velmoraTexToSvg"));
    if (loaded.isError() || !whole.isCallable()) {
        std::fprintf(stderr, "the bundle did not load: %s\n", qPrintable(loaded.toString()));
        return 1;
    }
    QJSValue phases = engine.globalObject().property(QStringLiteral("velmoraPhases"));
    QJSValue compile = phases.property(QStringLiteral("compile"));
    QJSValue typeset = phases.property(QStringLiteral("typeset"));

    struct Shape {
        const char *name;
        QStringList formulas;
    };
    std::vector<Shape> shapes(3);
    shapes[0].name = "inline";
    shapes[1].name = "displayed";
    shapes[2].name = "one symbol";
    for (int i = 0; i < 500; ++i) {
        const QString n = QString::number(i);
        shapes[0].formulas << QStringLiteral("a_{%1} + \\sqrt{b^{%1}}").arg(n);
        shapes[1].formulas << QStringLiteral("\\int_0^{%1} x^{%1} \\, dx = \\frac{%1^{%1+1}}{%1+1}").arg(n);
        shapes[2].formulas << QStringLiteral("x_{%1}").arg(n);
    }
    // The engine's code warms up on formulas none of the shapes use.
    for (int i = 0; i < 50; ++i)
        whole.call({QStringLiteral("y^{%1}").arg(i)});

    std::printf("bundle loaded in %.0f ms\n", loadMs);
    int mismatches = 0;
    double all = 0;
    for (const Shape &shape : shapes) {
        std::vector<double> c, t, w;
        for (const QString &f : shape.formulas) {
            clock.restart();
            compile.call({f});
            c.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            typeset.call({f});
            t.push_back(clock.nsecsElapsed() / 1e6);
            clock.restart();
            const QString svg = whole.call({f}).toString();
            w.push_back(clock.nsecsElapsed() / 1e6);
            if (svg.isEmpty() || !svg.startsWith(QStringLiteral("<svg")))
                ++mismatches;
        }
        if (shape.name != shapes[2].name)
            all += sum(w);
        std::printf("%-10s per formula (median of %zu): compile %.2f ms, typeset %.2f ms, whole %.2f ms "
                    "(layout %.2f, writing the SVG %.2f); all %zu whole: %.0f ms\n",
                    shape.name, w.size(), median(c), median(t), median(w), median(t) - median(c),
                    median(w) - median(t), w.size(), sum(w));
    }
    std::printf("the reply's 1,000 formulas converted whole: %.0f ms on one thread\n", all);

    // The same bundle and formulas in Node's engine, where Node is installed:
    // what a script engine that compiles hot code to machine code makes of
    // this converter.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    QFile list(dir.filePath(QStringLiteral("formulas.txt")));
    if (!node.isEmpty() && list.open(QIODevice::WriteOnly)) {
        list.write((shapes[0].formulas + shapes[1].formulas).join(QLatin1Char('\n')).toUtf8());
        list.close();
        QProcess run;
        run.start(node, {QStringLiteral(VELMORA_FORMULA_NODE), path, list.fileName()});
        run.waitForFinished(600000);
        const QJsonObject result = QJsonDocument::fromJson(run.readAllStandardOutput()).object();
        if (run.exitCode() == 0 && result.contains(QStringLiteral("total")))
            std::printf("the same 1,000 in Node's engine: %.0f ms, a conversion's median %.2f ms%s\n",
                        result.value(QStringLiteral("total")).toDouble(),
                        result.value(QStringLiteral("median")).toDouble(),
                        result.value(QStringLiteral("empty")).toInt() ? " (some gave no SVG)" : "");
        else
            std::printf("Node's engine did not convert them: %s\n", run.readAllStandardError().constData());
    }
    if (mismatches)
        std::printf("%d conversions gave no SVG\n", mismatches);
    return mismatches ? 1 : 0;
}
