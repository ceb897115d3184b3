#pragma once

#include <QString>

#include <exception>
#include <string>

namespace velmora {

// Base of every area's error type. Each area (AppError, OpenAIError, MCPError,
// ...) derives from it and supplies its own readable message; callers that only
// need to show a failure catch this one type.
class Error : public std::exception {
public:
    Error() = default;
    explicit Error(QString message) : m_message(std::move(message)) {}
    ~Error() override = default;

    // The text shown to the user.
    virtual QString message() const { return m_message; }

    const char *what() const noexcept override;

protected:
    QString m_message;

private:
    mutable std::string m_what;
};

// The readable text of any exception: Error::message() when it is one of ours,
// what() for a standard exception, a generic text otherwise.
QString errorMessage(const std::exception_ptr &error);
QString errorMessage(const std::exception &error);

} // namespace velmora
