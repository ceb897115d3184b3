#pragma once

// The application-level failure: raised by the provider layer and the app
// itself, shown through message().

#include "Foundation/Error.h"

#include <QString>

#include <exception>

namespace velmora {

class AppError : public Error {
public:
    enum class Kind { HttpError, ApiError, Unknown, InsufficientQuota, NoServiceFound };

    static AppError httpError(int statusCode);
    static AppError apiError(QString message);
    static AppError unknown(QString message);
    static AppError insufficientQuota();
    static AppError noServiceFound();

    Kind kind() const { return m_kind; }
    // httpError: the status; 0 otherwise.
    int statusCode() const { return m_statusCode; }

    // "HTTP <code>", the message itself, or the translated "Insufficient Quota"
    // and "No service found".
    QString message() const override;

    friend bool operator==(const AppError &a, const AppError &b)
    {
        return a.m_kind == b.m_kind && a.m_statusCode == b.m_statusCode && a.m_message == b.m_message;
    }

private:
    AppError(Kind kind, int statusCode, QString text) : Error(std::move(text)), m_kind(kind), m_statusCode(statusCode) {}

    Kind m_kind;
    int m_statusCode;
};

// Whether a failure says that the vendor cloud's quota is used up: the
// insufficientQuota case, or a vendor error whose text carries the cloud's
// "cloud_insufficient_quota" code (how the cloud's chat and image answers
// refuse). Another vendor's own "insufficient_quota" is not the cloud's.
bool isInsufficientQuota(const std::exception &error);
bool isInsufficientQuota(const std::exception_ptr &error);

} // namespace velmora
