#pragma once

// The user's calendars (Evolution Data Server) for a model: list calendars,
// list events in a range, create and update events. Dates in results are
// ISO 8601 in UTC; dates in arguments go through ToolDateParser. Every call
// opens the store afresh on a worker thread; nothing is kept between calls.

#include "ToolProviders/ToolProviderProtocol.h"

namespace velmora {

class CalendarToolProvider : public ToolProviderProtocol {
public:
    QUuid id() const override;
    QString name() const override;
    std::optional<QString> descriptions() const override;
    std::optional<QString> group() const override;
    bool isBuiltIn() const override { return true; }
    QCoro::Task<QList<ToolDefinition>> tools() override;
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;
    // The data server needs no grant: true when it can be reached, else its error.
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<> prepare() override;
};

class ReminderToolProvider : public ToolProviderProtocol {
public:
    QUuid id() const override;
    QString name() const override;
    std::optional<QString> descriptions() const override;
    std::optional<QString> group() const override;
    bool isBuiltIn() const override { return true; }
    QCoro::Task<QList<ToolDefinition>> tools() override;
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;
    QCoro::Task<> prepare() override;
};

} // namespace velmora
