#pragma once

// The sample data and the preview environment as the gallery's pages reach
// them (a QML singleton):
//
//     BottomBar { model: Preview.newInputBar(); conversation: Preview.sampleChat }
//     onClicked: Preview.writeLine(qsTr("Settings clicked"))
//
// sampleChat is a chat over the sample conversation (new conversations are
// created in the preview store as the bar sends), newCasualChat() a chat with
// no conversation that shows the casual chat; neither has a provider.
// writeLine() is how a mockup's command says it ran: one line on the standard
// output, or wherever a test sends the lines.

#include "Velmora/ChatInputBar/BottomBarModel.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;

namespace velmora {

class ConversationState;

namespace preview {

class Preview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *sampleChat READ sampleChat CONSTANT)
    // The records of the sample data, one map per row (kind, title, role,
    // content, model, tool call, thread, time) in the order they were made.
    Q_PROPERTY(QVariantList sampleRecords READ sampleRecords CONSTANT)

public:
    explicit Preview(QObject *parent = nullptr);
    ~Preview() override;

    QObject *sampleChat();
    QVariantList sampleRecords() const;

    Q_INVOKABLE QObject *newCasualChat();
    Q_INVOKABLE velmora::BottomBarModel *newInputBar();
    // The built-in capability rules: whether model supports capability (a
    // ModelCapabilityName raw value) at the provider; false when unknown.
    Q_INVOKABLE bool supports(const QString &provider, const QString &model, const QString &capability) const;
    Q_INVOKABLE static void writeLine(const QString &line);

    // Where writeLine() goes; empty: the standard output.
    using LineSink = std::function<void(const QString &)>;
    static void setLineSink(LineSink sink);

private:
    std::unique_ptr<ConversationState> m_sampleChat;
};

} // namespace preview
} // namespace velmora
