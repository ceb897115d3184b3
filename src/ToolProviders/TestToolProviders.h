#pragma once

// Fixed-answer providers for previews of the tool menus; never loaded for a
// real conversation. The fetch provider is an inactive placeholder with no
// tools.

#include "ToolProviders/ToolProviderProtocol.h"

namespace velmora {

class DummyWeatherProvider : public ToolProviderProtocol {
public:
    QUuid id() const override;
    QString name() const override { return QStringLiteral("Dummy Weather"); }
    std::optional<QString> descriptions() const override { return QStringLiteral("Return 33.3C"); }
    bool requiresConfirmation(const QString &) const override { return true; }
    QCoro::Task<QList<ToolDefinition>> tools() override;
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;
};

class EchoToolProvider : public ToolProviderProtocol {
public:
    QUuid id() const override;
    QString name() const override { return QStringLiteral("Echo"); }
    std::optional<QString> descriptions() const override { return QStringLiteral("Echo success or error"); }
    QCoro::Task<QList<ToolDefinition>> tools() override;
    // "echo_success" answers "success"; "echo_error" always fails.
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;
};

class FetchToolProvider : public ToolProviderProtocol {
public:
    QUuid id() const override;
    QString name() const override { return QStringLiteral("Fetch"); }
    QCoro::Task<QList<ToolDefinition>> tools() override { co_return QList<ToolDefinition>{}; }
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;
};

} // namespace velmora
