#pragma once

// "current_time": the current date and time, written out in the user's locale
// with the weekday, month name, seconds and time zone.

#include "ToolProviders/ToolProviderProtocol.h"

namespace velmora {

class TimeToolProvider : public ToolProviderProtocol {
public:
    QUuid id() const override;
    QString name() const override;
    std::optional<QString> group() const override;
    bool isBuiltIn() const override { return true; }
    QCoro::Task<QList<ToolDefinition>> tools() override;
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;

    static QString currentTimeText(const QDateTime &now);
};

} // namespace velmora
