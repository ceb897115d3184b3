/*
 * Answers the QML names property straight from the icon catalogue's table.
 */
#include "SymbolNames.h"

#include "Velmora/AppShell/IconCatalogue.h"

namespace velmora::gallery {

QStringList SymbolNames::names()
{
    return IconCatalogue::tableSymbolNames();
}

} // namespace velmora::gallery
