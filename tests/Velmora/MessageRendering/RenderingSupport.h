#pragma once

// Shared pieces of the rendering tests: a formula source with fixed answers
// and short accessors for the attributes of a rendering.

#include "Velmora/MessageRendering/FormulaSource.h"
#include "Velmora/MessageRendering/MarkdownParser.h"

#include <QObject>
#include <QSet>

namespace velmora::test {

// Formulas containing "bad" fail, those containing "later" are pending
// until made ready; every other one is 2 ex wide and 1 ex tall per character.
class FakeFormulas : public FormulaSource {
public:
    Lookup lookup(const QString &formula) override
    {
        ++lookups;
        if (formula.contains(QStringLiteral("bad")))
            return {Status::Failed, {}};
        if (formula.contains(QStringLiteral("later")) && !ready.contains(formula)) {
            pendingAsked.insert(formula);
            return {Status::Pending, {}};
        }
        SVGGeometry g;
        g.width = 2.0 * formula.size();
        g.height = 1.0 * formula.size();
        g.verticalAlignment = -0.5;
        g.frame = QRectF(0, 0, 10, 10);
        return {Status::Ready, g};
    }

    QSet<QString> ready;
    QSet<QString> pendingAsked; // the pending formulas looked up
    int lookups = 0;
};

// Announces formulas made ready, as LatexImageCache does.
class FormulaNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void formulaReady(const QString &formula);
};

// The runs of a rendering whose text is exactly text, in order.
inline QList<AttributedString::Run> runsOf(const AttributedString &s, const QString &text)
{
    QList<AttributedString::Run> out;
    for (const AttributedString::Run &r : s.runs()) {
        if (s.string().mid(r.start, r.length) == text)
            out.append(r);
    }
    return out;
}

// The attributes at the first occurrence of text.
inline const TextAttributes &at(const AttributedString &s, const QString &text)
{
    return s.attributes(s.string().indexOf(text));
}

} // namespace velmora::test
