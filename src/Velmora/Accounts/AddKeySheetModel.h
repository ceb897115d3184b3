#pragma once

// The sheet that registers an API key on a team server under a name. The name
// is a draft of the standard suite ("teamKeyNameDraft"); the key, a secret, is
// drafted in the keyring for that team alone, so a key typed for one team is
// never offered to another. Drafts survive closing the sheet, a failed request
// and a restart; a successful add clears them. Surrounding white space is
// trimmed from the key as it is typed or pasted. Main thread.

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Sheets/ErrorAlert.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class AddKeySheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The stored team (text of its id) whose server gets the key.
    Q_PROPERTY(QString teamId READ teamId WRITE setTeamId NOTIFY teamIdChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // A key is typed and nothing is under way; an empty name is sent as it is.
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)
    Q_PROPERTY(velmora::ErrorAlert *alert READ alert CONSTANT)

public:
    explicit AddKeySheetModel(QObject *parent = nullptr);
    explicit AddKeySheetModel(AccountsEnvironment environment, QObject *parent = nullptr);
    ~AddKeySheetModel() override;

    QString teamId() const { return m_teamId; }
    void setTeamId(const QString &value);
    QString name() const { return m_name; }
    void setName(const QString &value);
    QString key() const { return m_key; }
    void setKey(const QString &value);
    bool loading() const { return m_loading; }
    bool canAdd() const { return !m_loading && !m_key.isEmpty(); }
    ErrorAlert *alert() const { return m_alert; }

    // Sends the key; added() follows, or the alert says what failed.
    Q_INVOKABLE void add();
    // Writes the key draft now (the sheet closes).
    Q_INVOKABLE void keepDraft();

    // The keyring account of a team's key draft.
    static QString draftAccount(const QString &teamId);

Q_SIGNALS:
    void teamIdChanged();
    void nameChanged();
    void keyChanged();
    void loadingChanged();
    void canAddChanged();
    // The server took the key: {id, name, key}.
    void added(const QVariantMap &key);

private:
    static QCoro::Task<> send(QPointer<AddKeySheetModel> self, QString name, QString key);
    void setLoading(bool value);
    void writeKeyDraft();

    AccountsEnvironment m_environment;
    ErrorAlert *m_alert;
    QString m_teamId;
    QString m_name;
    QString m_key;
    bool m_loading = false;
    // Keystrokes reach the keyring in one write once typing pauses.
    QTimer m_keyDraftTimer;
    bool m_keyDraftPending = false;
};

} // namespace velmora
