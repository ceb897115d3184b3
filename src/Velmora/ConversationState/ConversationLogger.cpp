/*
 * Provides the one logger the conversation code shares, created on first use.
 */
#include "Velmora/ConversationState/ConversationLogger.h"

namespace velmora {

Logger &conversationLogger()
{
    static Logger logger(QStringLiteral("ConversationState"));
    return logger;
}

} // namespace velmora
