#pragma once

// A chat over real parts (ChatFixture) plus rows written straight into the
// store, for the screen's view models.

#include "Velmora/ConversationState/ChatFixture.h"

#include "Velmora/ChatInputBar/BottomBarModel.h"
#include "Velmora/ChatInputBar/SceneStorage.h"
#include "Velmora/ChatScreen/ConversationScreenModel.h"
#include "Velmora/ChatScreen/MessageListModel.h"
#include "Velmora/Persistence/Database.h"

#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QDir>

namespace velmora::test {

class ChatScreenFixture : public ChatFixture {
public:
    // A saved message of the conversation (none for the casual chat).
    std::shared_ptr<StoredMessage> addMessage(const std::shared_ptr<StoredConversation> &conversation, const QString &role,
                                          const QString &content, const std::optional<QString> &model = {},
                                          const std::optional<QUuid> &threadId = {})
    {
        auto row = context().insertNew<StoredMessage>();
        row->setId(QUuid::createUuid());
        row->setChatId(conversation ? conversation->id() : std::nullopt);
        row->setRole(role);
        row->setContent(content);
        row->setModel(model);
        row->setThreadId(threadId);
        if (role == QLatin1String("assistant"))
            row->setStopReason(QStringLiteral("stop")); // a finished reply
        row->setCreatedAt(++m_clock);
        context().save();
        return row;
    }

    // A screen over a state of its own for the conversation, with its list loaded.
    std::unique_ptr<ConversationScreenModel> screen(const std::shared_ptr<StoredConversation> &conversation)
    {
        auto model = std::make_unique<ConversationScreenModel>(context(), settings, bus);
        model->adoptOwnedState(
            std::make_shared<ConversationState>(conversation, context(), true, false, services()));
        await(model->state()->messagesStore().loadMessages());
        return model;
    }

    // An input bar over this chat's tools, with its own window choices; its
    // images are stored in a folder of the test.
    std::unique_ptr<BottomBarModel> inputBar()
    {
        BottomBarModel::Services services;
        services.scene = &m_scene;
        services.toolService = &tools;
        services.capabilities = [](const QString &, const QString &, ModelCapabilityName) -> CapabilityAnswer {
            return false;
        };
        services.mic.method = {[] { return QStringLiteral("whisper"); }, [](const QString &) {}};
        services.mic.language = [] { return QString(); };
        services.imageStore = [this](const QImage &image) -> std::optional<QUrl> {
            const QString path = QDir(m_images.path()).filePath(QStringLiteral("%1.png").arg(++m_imageCount));
            if (!image.save(path))
                return std::nullopt;
            return QUrl::fromLocalFile(path);
        };
        return std::make_unique<BottomBarModel>(services);
    }

private:
    qint64 m_clock = 1'000'000;
    SceneStorage m_scene;
    TempDir m_images;
    int m_imageCount = 0;
};

} // namespace velmora::test
