#pragma once

// The failures of the team server's administration client (and an address the
// cloud client cannot form). message() is the text the team pages show.

#include "Foundation/Error.h"

namespace velmora {

class VelmoraApiError : public Error {
public:
    enum class Kind { ApiError, InvalidDomain, SuperUserExist, Unknown };

    static VelmoraApiError apiError(QString text) { return VelmoraApiError(Kind::ApiError, std::move(text)); }
    static VelmoraApiError invalidDomain() { return VelmoraApiError(Kind::InvalidDomain, {}); }
    static VelmoraApiError superUserExist() { return VelmoraApiError(Kind::SuperUserExist, {}); }
    static VelmoraApiError unknown() { return VelmoraApiError(Kind::Unknown, {}); }

    Kind kind() const { return m_kind; }
    // apiError: the text; otherwise "Invalidate domain", "Super user existd" or "Unknown Error".
    QString message() const override;

    friend bool operator==(const VelmoraApiError &a, const VelmoraApiError &b)
    {
        return a.m_kind == b.m_kind && a.m_message == b.m_message;
    }

private:
    VelmoraApiError(Kind kind, QString text) : Error(std::move(text)), m_kind(kind) {}
    Kind m_kind;
};

} // namespace velmora
