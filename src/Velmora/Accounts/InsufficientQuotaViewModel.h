#pragma once

// The sheet that explains a used-up cloud quota: how many tokens the account
// used in all, and in images, chat and voice chat, summed over its products.
// It asks the cloud each time it comes on screen, with whatever token is
// stored (even none: the cloud's answer says what is wrong). Main thread.

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Sheets/ErrorAlert.h"
#include "Velmora/Accounts/VelmoraCloud.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class InsufficientQuotaViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Cost figures summed over the products.
    Q_PROPERTY(double images READ images NOTIFY usageChanged)
    Q_PROPERTY(double chat READ chat NOTIFY usageChanged)
    Q_PROPERTY(double voiceChat READ voiceChat NOTIFY usageChanged)
    // Each product's total as tokens, summed.
    Q_PROPERTY(qint64 totalUsed READ totalUsed NOTIFY usageChanged)
    // The figures as the rows show them: tokens with the locale's grouping.
    Q_PROPERTY(QString imagesText READ imagesText NOTIFY usageChanged)
    Q_PROPERTY(QString chatText READ chatText NOTIFY usageChanged)
    Q_PROPERTY(QString voiceChatText READ voiceChatText NOTIFY usageChanged)
    Q_PROPERTY(QString totalUsedText READ totalUsedText NOTIFY usageChanged)
    Q_PROPERTY(velmora::ErrorAlert *alert READ alert CONSTANT)

public:
    explicit InsufficientQuotaViewModel(QObject *parent = nullptr);
    explicit InsufficientQuotaViewModel(AccountsEnvironment environment, QObject *parent = nullptr);
    ~InsufficientQuotaViewModel() override;

    double images() const { return m_images; }
    double chat() const { return m_chat; }
    double voiceChat() const { return m_voiceChat; }
    qint64 totalUsed() const { return m_totalUsed; }
    QString imagesText() const;
    QString chatText() const;
    QString voiceChatText() const;
    QString totalUsedText() const;
    ErrorAlert *alert() const { return m_alert; }

    // The sheet came on screen.
    Q_INVOKABLE void load();
    QCoro::Task<> loadNow();
    // Adds the products' figures (what a load does with the cloud's answer).
    void add(const QList<VelmoraCloudClient::Usages::ProductUsage> &usages);
    // Adds them and keeps them: later loads ask nothing (the gallery).
    void present(const QList<VelmoraCloudClient::Usages::ProductUsage> &usages);

Q_SIGNALS:
    void usageChanged();

private:
    AccountsEnvironment m_environment;
    ErrorAlert *m_alert;
    double m_images = 0;
    double m_chat = 0;
    double m_voiceChat = 0;
    qint64 m_totalUsed = 0;
    bool m_presented = false;
};

} // namespace velmora
