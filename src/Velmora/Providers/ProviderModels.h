#pragma once

// The model list of one provider: which provider, under which name, offers
// which model ids. Lives on the main thread; id, name and models tell their
// observers when they change (an assignment of an equal value tells nobody).

#include "Velmora/Providers/LLMProvider.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace velmora {

class ProviderModels : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid id READ id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QStringList models READ models WRITE setModels NOTIFY modelsChanged)

public:
    static std::shared_ptr<ProviderModels> create(QUuid id, QString name, QStringList models,
                                                  std::optional<LLMProvider> provider = std::nullopt);
    // The provider's id and name, and the provider itself.
    static std::shared_ptr<ProviderModels> create(const LLMProvider &provider, QStringList models);

    // The vendor cloud's list: its built-in model ids, only the region-allowed
    // ones under the region restriction, and a cloud provider with an empty
    // token. A new object on every call.
    static std::shared_ptr<ProviderModels> cloud();
    static std::shared_ptr<ProviderModels> cloud(bool regionRestricted);

    // {"id": UUID text, "name": ..., "models": [...]}: all three required; the
    // provider is neither written nor read. Throws DecodingError.
    static std::shared_ptr<ProviderModels> fromJson(const QByteArray &json);
    QByteArray toJson() const;

    QUuid id() const { return m_id; }
    void setId(const QUuid &id);
    QString name() const { return m_name; }
    void setName(const QString &name);
    QStringList models() const { return m_models; }
    void setModels(const QStringList &models);
    // A plain field: changing it tells nobody.
    const std::optional<LLMProvider> &provider() const { return m_provider; }
    void setProvider(std::optional<LLMProvider> provider) { m_provider = std::move(provider); }

Q_SIGNALS:
    void idChanged();
    void nameChanged();
    void modelsChanged();

private:
    ProviderModels(QUuid id, QString name, QStringList models, std::optional<LLMProvider> provider);

    QUuid m_id;
    QString m_name;
    QStringList m_models;
    std::optional<LLMProvider> m_provider;
};

} // namespace velmora
