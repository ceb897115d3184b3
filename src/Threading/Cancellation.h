#pragma once

#include <exception>
#include <stop_token>

namespace velmora {

// Thrown by a coroutine that noticed its stop token was triggered. Callers treat
// it as "ended by request", never as a failure to show.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

inline void throwIfCancelled(const std::stop_token &token)
{
    if (token.stop_requested())
        throw Cancelled{};
}

inline bool isCancellation(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace velmora
