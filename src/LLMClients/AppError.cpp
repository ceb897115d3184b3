/*
 * Builds application failures by kind, words them for display, and recognizes a used-up cloud
 * quota in an exception of another type too.
 */
#include "LLMClients/AppError.h"

#include <QCoreApplication>

namespace velmora {

AppError AppError::httpError(int statusCode) { return AppError(Kind::HttpError, statusCode, {}); }
AppError AppError::apiError(QString message) { return AppError(Kind::ApiError, 0, std::move(message)); }
AppError AppError::unknown(QString message) { return AppError(Kind::Unknown, 0, std::move(message)); }
AppError AppError::insufficientQuota() { return AppError(Kind::InsufficientQuota, 0, {}); }
AppError AppError::noServiceFound() { return AppError(Kind::NoServiceFound, 0, {}); }

QString AppError::message() const
{
    // Texts are translated at each call, not when the error is made, so they follow the
    // translators installed at that time.
    switch (m_kind) {
    case Kind::HttpError: return QStringLiteral("HTTP %1").arg(m_statusCode);
    case Kind::ApiError:
    case Kind::Unknown: return m_message;
    case Kind::InsufficientQuota: return QCoreApplication::translate("AppError", "Insufficient Quota");
    case Kind::NoServiceFound: return QCoreApplication::translate("AppError", "No service found");
    }
    return {};
}

bool isInsufficientQuota(const std::exception &error)
{
    // An AppError is judged by its kind alone: an apiError whose text holds the code still gives
    // false.
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return app->kind() == AppError::Kind::InsufficientQuota;
    return errorMessage(error).contains(QLatin1String("cloud_insufficient_quota"));
}

bool isInsufficientQuota(const std::exception_ptr &error)
{
    // Rethrowing is the way to reach the exception behind the pointer; a null pointer, or
    // something not derived from std::exception, gives false.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isInsufficientQuota(e);
    } catch (...) {
    }
    return false;
}

} // namespace velmora
