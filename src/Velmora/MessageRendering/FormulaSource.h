#pragma once

// Where the renderer learns the size of a formula's image. Converting TeX
// takes tens of milliseconds on a thread of its own, so a lookup never waits:
// a formula not converted yet is Pending, and its source announces it once it
// is ready (LatexImageCache::formulaReady), so that the text can be rendered
// again.

#include "Velmora/MessageRendering/SVGGeometry.h"

#include <QString>

namespace velmora {

class FormulaSource {
public:
    enum class Status { Ready, Pending, Failed };
    struct Lookup {
        Status status = Status::Failed;
        SVGGeometry geometry; // when Ready
    };

    virtual ~FormulaSource() = default;
    // formula is TeX without delimiters.
    virtual Lookup lookup(const QString &formula) = 0;
};

} // namespace velmora
