#pragma once

// The Azure speech settings page: the region and key (the key kept in the
// keyring), checked by synthesizing a sample; every voice the service offers,
// grouped by locale; a sample of any voice; and the list of voices the user
// picked, which the read-aloud menus offer. With a vendor cloud token the
// service is reached through the cloud and the key section is hidden.

#include "Velmora/Speech/AzureTTSClient.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

class AzureTTSSettingsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cloudMode READ cloudMode CONSTANT)
    Q_PROPERTY(QStringList regions READ regions CONSTANT)
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY regionChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loadingVoice READ loadingVoice NOTIFY stateChanged)
    // The service is set up (a key, or the cloud's token): the page lists its
    // voices when it appears. A page never set up opens on its empty form and
    // asks the service nothing until the user validates a key.
    Q_PROPERTY(bool setUp READ isSetUp NOTIFY stateChanged)
    Q_PROPERTY(bool showError READ showError WRITE setShowError NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    // [{localName, shortName, gender, locale}]
    Q_PROPERTY(QVariantList selectedVoices READ selectedVoices NOTIFY voicesChanged)
    // [{locale, count, voices: [...]}], locales in descending order
    Q_PROPERTY(QVariantList groupedVoices READ groupedVoices NOTIFY voicesChanged)

public:
    struct Services {
        // The page's mode; default: cloud when a cloud token is stored.
        std::optional<AzureProvider> provider;
        std::function<std::optional<AzureTTSClient>(AzureProvider)> clientFor;
        // Whatever client there is (the cloud first), for samples.
        std::function<std::optional<AzureTTSClient>()> availableClient;
        std::function<AzureTTSClient(QString region, QString token)> directClient;
        std::function<QString()> storedRegion;
        std::function<QString()> storedToken;
        // Stores region and key as typed; false with why when the keyring refuses.
        std::function<bool(const QString &region, const QString &token, QString *why)> store;
        std::function<void(bool)> setValid;
        std::function<QList<AzureTTSClient::Voice>()> storedVoices;
        std::function<void(const QList<AzureTTSClient::Voice> &)> storeVoices;
        std::function<void(QByteArray)> play;
        // Replaces asking the service for its voices (the gallery).
        std::function<QList<AzureTTSClient::Voice>()> fixedVoices;
    };

    explicit AzureTTSSettingsScreenModel(QObject *parent = nullptr);
    AzureTTSSettingsScreenModel(Services services, QObject *parent = nullptr);

    bool cloudMode() const { return m_provider == AzureProvider::cloud; }
    static QStringList regions();
    QString region() const { return m_region; }
    void setRegion(const QString &region);
    QString token() const { return m_token; }
    void setToken(const QString &token);
    bool loading() const { return m_loading; }
    bool loadingVoice() const { return m_loadingVoice; }
    bool isSetUp() const { return m_setUp; }
    bool showError() const { return m_showError; }
    void setShowError(bool show);
    QString errorMessage() const { return m_errorMessage; }
    QVariantList selectedVoices() const;
    QVariantList groupedVoices() const;

    // Each time the page is shown: the stored values, then the voice list.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void validate();
    Q_INVOKABLE void toggleVoice(const QVariantMap &voice);
    Q_INVOKABLE bool isSelected(const QVariantMap &voice) const;
    Q_INVOKABLE void playSample(const QVariantMap &voice);

    // The sample sentence for a voice's short name.
    static QString sampleText(const QString &shortName);
    // By locale, in the service's order within a group, groups descending.
    static QList<QPair<QString, QList<AzureTTSClient::Voice>>> group(const QList<AzureTTSClient::Voice> &voices);

Q_SIGNALS:
    void regionChanged();
    void tokenChanged();
    void stateChanged();
    void voicesChanged();

private:
    QCoro::Task<> loadVoices();
    QCoro::Task<> runValidation();
    QCoro::Task<> runSample(AzureTTSClient::Voice voice);
    void alert(const QString &text);

    Services m_services;
    AzureProvider m_provider;
    QString m_region;
    QString m_token;
    bool m_loading = false;
    bool m_loadingVoice = false;
    bool m_setUp = false;
    bool m_showError = false;
    QString m_errorMessage;
    QList<AzureTTSClient::Voice> m_selected;
    QList<QPair<QString, QList<AzureTTSClient::Voice>>> m_grouped;
};

} // namespace velmora
