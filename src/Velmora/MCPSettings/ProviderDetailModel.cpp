/*
 * Fetches a provider's tools in a coroutine and publishes either new rows or an error message with
 * the alert raised. loadTools() raises the generation and hands it to run(), which compares it
 * after the wait, so an older load changes nothing.
 */
#include "Velmora/MCPSettings/ProviderDetailModel.h"

#include "Foundation/Error.h"

#include <QVariantMap>

namespace velmora {

ProviderDetailModel::ProviderDetailModel(std::shared_ptr<ToolProviderProtocol> provider, QObject *parent)
    : QObject(parent), m_provider(std::move(provider))
{
}

void ProviderDetailModel::setShowAlert(bool show)
{
    if (show == m_showAlert)
        return;
    m_showAlert = show;
    Q_EMIT alertChanged();
}

void ProviderDetailModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void ProviderDetailModel::loadTools()
{
    setLoading(true);
    // run() is static and holds its own share of the provider, which therefore outlives this model
    // if the model is deleted during the wait.
    run(QPointer<ProviderDetailModel>(this), m_provider, ++m_generation);
}

QCoro::Task<> ProviderDetailModel::run(QPointer<ProviderDetailModel> self, std::shared_ptr<ToolProviderProtocol> provider,
                                       quint64 generation)
{
    QList<ToolDefinition> tools;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<ToolDefinition>> listing = provider->tools();
        tools = co_await listing;
    } catch (...) {
        failure = std::current_exception();
    }
    // Two quick loads get generations 1 and 2: when the first finishes it leaves here, with
    // loading still set for the second. self is tested first, since the generation is read through
    // it.
    if (!self || generation != self->m_generation)
        co_return;
    if (failure) {
        self->m_errorMessage = velmora::errorMessage(failure);
        // Set directly, because setShowAlert() would send no signal for a new message while the
        // alert is already up.
        self->m_showAlert = true;
        Q_EMIT self->alertChanged();
    } else {
        QVariantList rows;
        for (const ToolDefinition &tool : tools)
            rows << QVariantMap{{QStringLiteral("name"), tool.name},
                                // Three lines of it are shown: its indentation and line breaks would waste them.
                                {QStringLiteral("description"), tool.description.value_or(QString()).simplified()}};
        self->m_tools = rows;
        Q_EMIT self->toolsChanged();
    }
    self->setLoading(false);
    Q_EMIT self->loaded(!failure);
}

} // namespace velmora
