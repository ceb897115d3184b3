#pragma once

// One tool provider's description and tools. Each load asks the provider
// itself (an MCP server anew, the tool service's cache untouched); a load
// that a later one overtook is ignored. A failure keeps the tools shown
// before and raises the alert.

#include "ToolProviders/ToolProviderProtocol.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class ProviderDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ToolProvidersModel")
    Q_PROPERTY(QString name READ name CONSTANT)
    // "" when the provider has none.
    Q_PROPERTY(QString descriptions READ descriptions CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // [{name, description}] in the provider's order; the description on one
    // line (runs of white space made one space), "" for a missing one.
    Q_PROPERTY(QVariantList tools READ tools NOTIFY toolsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY alertChanged)
    Q_PROPERTY(bool showAlert READ showAlert WRITE setShowAlert NOTIFY alertChanged)

public:
    explicit ProviderDetailModel(std::shared_ptr<ToolProviderProtocol> provider, QObject *parent = nullptr);

    QString name() const { return m_provider->name(); }
    QString descriptions() const { return m_provider->descriptions().value_or(QString()); }
    bool loading() const { return m_loading; }
    QVariantList tools() const { return m_tools; }
    QString errorMessage() const { return m_errorMessage; }
    bool showAlert() const { return m_showAlert; }
    void setShowAlert(bool show);

    // Shown, or refreshed.
    Q_INVOKABLE void loadTools();

Q_SIGNALS:
    void loadingChanged();
    void toolsChanged();
    void alertChanged();
    void loaded(bool success);

private:
    static QCoro::Task<> run(QPointer<ProviderDetailModel> self, std::shared_ptr<ToolProviderProtocol> provider,
                             quint64 generation);
    void setLoading(bool loading);

    std::shared_ptr<ToolProviderProtocol> m_provider;
    quint64 m_generation = 0;
    bool m_loading = false;
    QVariantList m_tools;
    QString m_errorMessage;
    bool m_showAlert = false;
};

} // namespace velmora
