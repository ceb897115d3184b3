#pragma once

// A failure the local-model code makes itself: a domain ("LocalModelClient",
// "LocalModelDownloader", "Downloader"), a numeric code and the text shown.

#include "Foundation/Error.h"

#include <QString>

namespace velmora {

class LocalModelClientError : public Error {
public:
    LocalModelClientError(QString domain, int code, QString message)
        : Error(std::move(message)), m_domain(std::move(domain)), m_code(code)
    {
    }

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }

private:
    QString m_domain;
    int m_code;
};

} // namespace velmora
