/*
 * Three small providers whose calls do no real work: one returns a constant, one succeeds or fails
 * depending on the tool name, and one rejects every call. They keep no state, and call() ignores
 * the arguments, so a result depends on the tool name at most.
 */
#include "ToolProviders/TestToolProviders.h"

#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/ToolError.h"

namespace velmora {

QUuid DummyWeatherProvider::id() const
{
    return builtin::dummyWeatherProviderId;
}

QCoro::Task<QList<ToolDefinition>> DummyWeatherProvider::tools()
{
    FunctionProperties schema;
    schema.properties = {FieldSchema(QStringLiteral("city"), FieldSchema::FieldType::string, std::nullopt, false)};
    co_return QList<ToolDefinition>{ToolDefinition(QStringLiteral("get_weather"), std::nullopt,
                                                   QString::fromUtf8(schema.toJsonText()))};
}

QCoro::Task<QString> DummyWeatherProvider::call(QString toolName, std::optional<QString>)
{
    // The name is the only thing checked; the reading is the same for whatever city is passed.
    if (toolName != QLatin1String("get_weather"))
        throw ToolError::unknownCall();
    co_return QStringLiteral("33.3");
}

QUuid EchoToolProvider::id() const
{
    return builtin::echoProviderId;
}

QCoro::Task<QList<ToolDefinition>> EchoToolProvider::tools()
{
    co_return QList<ToolDefinition>{
        ToolDefinition(QStringLiteral("echo_success"), QStringLiteral("echo success output"), std::optional<QString>()),
        ToolDefinition(QStringLiteral("echo_error"), QStringLiteral("echo error output"), std::optional<QString>()),
    };
}

QCoro::Task<QString> EchoToolProvider::call(QString toolName, std::optional<QString>)
{
    if (toolName == QLatin1String("echo_success"))
        co_return QStringLiteral("success");
    // This is a plain Error rather than a ToolError, so code that catches only ToolError will not
    // see it.
    if (toolName == QLatin1String("echo_error"))
        throw Error(QStringLiteral("The operation couldn't be completed. (failed error 1.)"));
    throw ToolError::unknownCall();
}

QUuid FetchToolProvider::id() const
{
    return builtin::fetchProviderId;
}

QCoro::Task<QString> FetchToolProvider::call(QString, std::optional<QString>)
{
    throw ToolError::unknownCall();
    // Never reached, but the co_return makes this function a coroutine. The error is therefore
    // delivered through the task instead of being thrown straight at the caller.
    co_return QString();
}

} // namespace velmora
