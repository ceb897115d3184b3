#pragma once

// The built-in tool providers, freshly made, in the order the tool menus list them.

#include "ToolProviders/ToolProviderProtocol.h"

#include <QList>

#include <memory>

namespace velmora {

struct BuiltInToolProviders {
    static QList<std::shared_ptr<ToolProviderProtocol>> make();
};

} // namespace velmora
