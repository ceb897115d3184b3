#pragma once

#include "Foundation/Logger.h"

namespace velmora {

// The label of the conversation state's lines. Nothing here ever writes to
// standard output: the command-line chat prints only the reply there.
Logger &conversationLogger();

} // namespace velmora
