#pragma once

// The MCP screens' gallery data: a store in memory (never the user's) with
// five sample servers, editors in the states worth looking at, and the
// calendar and reminder tool providers.

#include "Velmora/MCPSettings/MCPServerEditor.h"
#include "Velmora/MCPSettings/MCPSettingsViewModel.h"
#include "Velmora/MCPSettings/ProviderDetailModel.h"
#include "Velmora/MCPSettings/ToolProvidersModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora::gallery {

class MCPGallery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MCPGallery(QObject *parent = nullptr);
    ~MCPGallery() override;

    Q_INVOKABLE velmora::MCPSettingsViewModel *servers();
    // The same page over a store without servers.
    Q_INVOKABLE velmora::MCPSettingsViewModel *noServers();
    // The page of a store without servers, asking before it adds the twelve
    // servers of the configuration on its clipboard.
    Q_INVOKABLE velmora::MCPSettingsViewModel *pasting();
    // The sample server of that name, opened for editing.
    Q_INVOKABLE velmora::MCPServerEditor *editor(const QString &name);
    // A server just made with "Manual".
    Q_INVOKABLE velmora::MCPServerEditor *newServer();
    Q_INVOKABLE velmora::ToolProvidersModel *toolProviders();

private:
    struct Store;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Store> m_empty;
};

} // namespace velmora::gallery
