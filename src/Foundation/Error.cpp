/*
 * Turns failures into readable text; an exception pointer is rethrown to learn its type.
 */
#include "Foundation/Error.h"

namespace velmora {

const char *Error::what() const noexcept
{
    try {
        // Kept in the object because the returned pointer must outlive this call; the next what()
        // replaces it.
        m_what = message().toStdString();
    } catch (...) {
        return "error";
    }
    return m_what.c_str();
}

QString errorMessage(const std::exception &error)
{
    if (auto *ours = dynamic_cast<const Error *>(&error))
        return ours->message();
    return QString::fromUtf8(error.what());
}

QString errorMessage(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorMessage(e);
    } catch (...) {
        return QStringLiteral("The operation couldn’t be completed.");
    }
}

} // namespace velmora
