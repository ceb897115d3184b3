#include "ToolProviders/BuiltInTools.h"

#include <QCoreApplication>

namespace velmora::builtin {

QString tr(const char *text)
{
    return QCoreApplication::translate("ToolProviders", text);
}

QString systemToolsGroup()
{
    return tr("System Tools");
}

} // namespace velmora::builtin
