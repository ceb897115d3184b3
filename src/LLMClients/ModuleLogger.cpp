/*
 * Keeps one process-wide logger behind a mutex and writes request bodies to it. The accessors take
 * the lock, while payload logging works on its own shared pointer after the lock is released. The
 * encode() overload checks the level first, then hands the finished body to the other overload.
 */
#include "LLMClients/ModuleLogger.h"

#include "Foundation/Json.h"

#include <mutex>

namespace velmora {

namespace {

struct SharedLogger {
    std::mutex mutex;
    std::shared_ptr<Logger> logger = std::make_shared<Logger>(QStringLiteral("LLMClients"), LogLevel::Warning);
};

SharedLogger &shared()
{
    static SharedLogger instance; // created once, also under concurrent first use
    return instance;
}

} // namespace

std::shared_ptr<Logger> llmClientsLogger()
{
    auto &s = shared();
    std::lock_guard lock(s.mutex);
    return s.logger;
}

void setLLMClientsLogger(std::shared_ptr<Logger> logger)
{
    // Ignoring null keeps the stored pointer usable, since the other functions dereference it
    // unchecked.
    if (!logger)
        return;
    auto &s = shared();
    std::lock_guard lock(s.mutex);
    s.logger = std::move(logger);
}

void modifyLLMClientsLogger(const std::function<void(Logger &)> &change)
{
    auto &s = shared();
    std::lock_guard lock(s.mutex);
    // The mutex is held and not recursive, so change must not call back into these functions.
    change(*s.logger);
}

void logDebugPayload(const OrderedJson &body)
{
    const auto logger = llmClientsLogger();
    if (!logger->isEnabled(LogLevel::Debug))
        return;
    try {
        const Json sorted = body; // std::map keys: sorted
        // The replace handler substitutes invalid UTF-8 instead of throwing.
        const std::string text = sorted.dump(2, ' ', false, Json::error_handler_t::replace);
        logger->log(LogLevel::Debug, QStringLiteral("Request payload:\n") + QString::fromStdString(text));
    } catch (const std::exception &) {
        // Logging never fails the request.
    }
}

void logDebugPayload(const std::function<OrderedJson()> &encode)
{
    if (!llmClientsLogger()->isEnabled(LogLevel::Debug))
        return;
    try {
        logDebugPayload(encode());
    } catch (const std::exception &) {
        // Logging never fails the request.
    }
}

} // namespace velmora
