#pragma once

#include "Foundation/Error.h"

#include <QString>

#include <optional>

namespace velmora::modelcard {

// Failures of the catalogue client, each with its fixed description.
class ModelCardError : public Error {
public:
    enum class Kind { httpError, decodingError, fileNotFound, invalidResponse };

    static ModelCardError httpError(int statusCode);
    // decoderDescription: the decoder's own description of what was wrong.
    static ModelCardError decodingError(const QString &decoderDescription);
    static ModelCardError fileNotFound(const QString &path);
    static ModelCardError invalidResponse();

    Kind kind() const { return m_kind; }
    std::optional<int> statusCode() const { return m_status; }
    // The file of a fileNotFound failure.
    QString path() const { return m_path; }

private:
    ModelCardError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}

    Kind m_kind;
    std::optional<int> m_status;
    QString m_path;
};

} // namespace velmora::modelcard
