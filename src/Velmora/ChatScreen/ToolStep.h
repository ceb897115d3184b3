#pragma once

// One tool step of a reply, as its step view shows it: the called tool's
// name and arguments, the stored status and output, and Run while the step
// awaits the user's confirmation. Follows every change of its stored message.
//
// Run starts one run per click: the button is disabled at the click, before
// the run has stored "running", and stays so while the step still reads as
// awaiting confirmation.

#include "Velmora/ChatScreen/ChatRowRules.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class StoredMessage;
class ManagedObjectContext;
class NotificationBus;
class ToolService;

class ToolStep : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the message list")

    Q_PROPERTY(QString messageId READ messageId CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool hasToolCall READ hasToolCall NOTIFY changed)
    // The arguments text as the model wrote it; undefined when absent.
    Q_PROPERTY(QVariant arguments READ arguments NOTIFY changed)
    Q_PROPERTY(bool showsArgumentsToggle READ showsArgumentsToggle NOTIFY changed)
    Q_PROPERTY(bool awaitingConfirmation READ awaitingConfirmation NOTIFY changed)
    Q_PROPERTY(Indicator indicator READ indicator NOTIFY changed)
    // The tool's output; undefined when there is none (an empty text is output).
    Q_PROPERTY(QVariant output READ output NOTIFY changed)
    Q_PROPERTY(bool runEnabled READ runEnabled NOTIFY changed)

public:
    enum Indicator { None, Run, Rejected, Running, Failed };
    Q_ENUM(Indicator)

    ToolStep(std::shared_ptr<StoredMessage> message, ManagedObjectContext &context, ToolService &tools,
             NotificationBus *bus, QObject *parent = nullptr);

    const std::shared_ptr<StoredMessage> &message() const { return m_message; }
    QString messageId() const;
    QString name() const;
    bool hasToolCall() const;
    QVariant arguments() const;
    bool showsArgumentsToggle() const;
    bool awaitingConfirmation() const;
    Indicator indicator() const;
    QVariant output() const;
    bool runEnabled() const;

    // Whether the arguments box is open with the user's toggle in that state.
    Q_INVOKABLE bool showsArguments(bool toggled) const;
    // Runs the step's call; does nothing unless runEnabled.
    Q_INVOKABLE void run();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<StoredMessage> m_message;
    QPointer<ManagedObjectContext> m_context;
    ToolService &m_tools;
    QPointer<NotificationBus> m_bus;
    bool awaitingConfirmationStored() const;

    bool m_runRequested = false;
};

} // namespace velmora
