#pragma once

// The conversation's settings menu: temperature, context messages, reading
// aloud, the prompt sheet, deleting every message and archiving. It reads
// the conversation's values, or the default settings before a conversation
// exists, and writes through the conversation state.

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ConversationState;

class ConversationMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject *conversationState READ stateObject WRITE setStateObject NOTIFY stateChanged)
    // Offered temperatures; 0.0 to 2.0 in steps of 0.2 by default.
    Q_PROPERTY(QVariantList temperatureChoices READ temperatureChoices WRITE setTemperatureChoices NOTIFY changed)
    // [{value, label, checked}] for the temperature and context submenus.
    Q_PROPERTY(QVariantList temperatureEntries READ temperatureEntries NOTIFY changed)
    Q_PROPERTY(QVariantList contextEntries READ contextEntries NOTIFY changed)
    Q_PROPERTY(double temperature READ temperature NOTIFY changed)
    Q_PROPERTY(QString temperatureSymbol READ temperatureSymbol NOTIFY changed)
    Q_PROPERTY(int contextCount READ contextCount NOTIFY changed)
    // What assistive technologies read for the two submenus: "Temperature "
    // with the current temperature ("%lf"), "Context Messages " with the
    // default count (also when the conversation has its own).
    Q_PROPERTY(QString temperatureAccessibilityLabel READ temperatureAccessibilityLabel NOTIFY changed)
    Q_PROPERTY(QString contextAccessibilityLabel READ contextAccessibilityLabel NOTIFY changed)
    Q_PROPERTY(bool readAloud READ readAloud WRITE setReadAloud NOTIFY changed)
    Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY changed)
    Q_PROPERTY(bool isArchived READ isArchived NOTIFY changed)

public:
    explicit ConversationMenuModel(QObject *parent = nullptr);

    QObject *stateObject() const;
    void setStateObject(QObject *state);
    void setState(ConversationState *state);

    QVariantList temperatureChoices() const { return m_choices; }
    void setTemperatureChoices(const QVariantList &choices);
    QVariantList temperatureEntries() const;
    QVariantList contextEntries() const;
    double temperature() const;
    QString temperatureSymbol() const;
    int contextCount() const;
    QString temperatureAccessibilityLabel() const;
    QString contextAccessibilityLabel() const;
    bool readAloud() const;
    void setReadAloud(bool value);
    bool hasConversation() const;
    bool isArchived() const;

    Q_INVOKABLE void changePrompt();
    Q_INVOKABLE void chooseTemperature(double value);
    Q_INVOKABLE void chooseContextCount(int count);
    // Deletes every message of the conversation, at once.
    Q_INVOKABLE void deleteAllMessages();
    Q_INVOKABLE void toggleArchived();

Q_SIGNALS:
    void stateChanged();
    void changed();

private:
    QPointer<ConversationState> m_state;
    QVariantList m_choices;
};

} // namespace velmora
