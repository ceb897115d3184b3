#include "Velmora/Accounts/VelmoraApiError.h"

namespace velmora {

QString VelmoraApiError::message() const
{
    // The team server's own wording, kept as its users know it.
    switch (m_kind) {
    case Kind::ApiError: return m_message;
    case Kind::InvalidDomain: return QStringLiteral("Invalidate domain");
    case Kind::SuperUserExist: return QStringLiteral("Super user existd");
    case Kind::Unknown: return QStringLiteral("Unknown Error");
    }
    return {};
}

} // namespace velmora
