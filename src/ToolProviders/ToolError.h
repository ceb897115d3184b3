#pragma once

// The failures of tool providers. Their texts reach the user and, as a tool's
// output, the model.

#include "Foundation/Error.h"

namespace velmora {

class ToolError : public Error {
public:
    enum class Kind { executeFailed, permissionError, invalidArgument, networkError, unknownCall };

    // underlying: the readable text of the failure that stopped the call.
    static ToolError executeFailed(const QString &underlying);
    static ToolError permissionError(const QString &text);
    static ToolError invalidArgument(const QString &text);
    static ToolError networkError(const QString &text);
    static ToolError unknownCall();

    Kind kind() const { return m_kind; }
    // The carried text, without the case's prefix.
    QString detail() const { return m_detail; }

private:
    ToolError(Kind kind, QString detail, QString message)
        : Error(std::move(message)), m_kind(kind), m_detail(std::move(detail))
    {
    }

    Kind m_kind;
    QString m_detail;
};

} // namespace velmora
