#pragma once

#include "Foundation/Error.h"

namespace velmora {

// A provider that broke an expectation of the health check: the text names
// the expectation and what was found.
class HealthCheckError : public Error {
public:
    enum class Kind { assertionFailed, requirementFailed, invalidResponse, invalidUsage, imageNotProvided };

    static HealthCheckError assertionFailed(QString message) { return {Kind::assertionFailed, std::move(message)}; }
    static HealthCheckError requirementFailed(QString message) { return {Kind::requirementFailed, std::move(message)}; }
    static HealthCheckError invalidResponse(QString message) { return {Kind::invalidResponse, std::move(message)}; }
    static HealthCheckError invalidUsage(QString message) { return {Kind::invalidUsage, std::move(message)}; }
    static HealthCheckError imageNotProvided() { return {Kind::imageNotProvided, {}}; }

    Kind kind() const { return m_kind; }
    // The text without the kind's prefix.
    const QString &detail() const { return m_message; }
    // "Assertion failed: …", "Requirement failed: …", "Invalid response: …",
    // "Invalid usage: …", "Image data not provided for vision test".
    QString message() const override;

    friend bool operator==(const HealthCheckError &a, const HealthCheckError &b)
    {
        return a.m_kind == b.m_kind && a.m_message == b.m_message;
    }

private:
    HealthCheckError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}

    Kind m_kind;
};

} // namespace velmora
