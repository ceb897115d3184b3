/*
 * Translates the shared group title at each call, not once at start.
 */
#include "ToolProviders/BuiltInTools.h"

namespace velmora::builtin {

QString systemToolsGroup()
{
    return Texts::tr("System Tools");
}

} // namespace velmora::builtin
