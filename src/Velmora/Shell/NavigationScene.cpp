/*
 * Builds the values that say what a window shows, and compares and hashes them by one rule: the
 * kind first, then identity() for the two kinds that carry an id.
 */
#include "Velmora/Shell/NavigationScene.h"

#include "Velmora/ConversationState/ConversationState.h"

namespace velmora {

NavigationScene NavigationScene::chat(std::shared_ptr<ConversationState> state)
{
    NavigationScene scene;
    scene.kind = Kind::chat;
    scene.state = std::move(state);
    return scene;
}

NavigationScene NavigationScene::conversation(const QUuid &id)
{
    NavigationScene scene;
    scene.kind = Kind::conversation;
    scene.conversationId = id;
    return scene;
}

// Meant for kinds without data; a chat or conversation made this way has a null identity.
NavigationScene NavigationScene::fixed(Kind kind)
{
    NavigationScene scene;
    scene.kind = kind;
    return scene;
}

QString NavigationScene::caseName(Kind kind)
{
    switch (kind) {
    case Kind::chat:
        return QStringLiteral("chat");
    case Kind::conversation:
        return QStringLiteral("conversation");
    case Kind::casualChat:
        return QStringLiteral("casualChat");
    case Kind::newChat:
        return QStringLiteral("newChat");
    case Kind::imageGeneration:
        return QStringLiteral("imageGeneration");
    case Kind::translation:
        return QStringLiteral("translation");
    }
    // Reached only by a value outside the enum. Without a default label, a compiler can warn when
    // a new kind lacks its name.
    return {};
}

QUuid NavigationScene::identity() const
{
    if (kind == Kind::chat)
        return state ? state->id() : QUuid();
    if (kind == Kind::conversation)
        return conversationId;
    return {};
}

bool operator==(const NavigationScene &a, const NavigationScene &b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == NavigationScene::Kind::chat || a.kind == NavigationScene::Kind::conversation)
        return a.identity() == b.identity();
    // The state pointer is not compared, so code that cares which object is held must compare it
    // too, as RootViewModel::setScene() does.
    return true;
}

size_t qHash(const NavigationScene &scene, size_t seed)
{
    // Must use the same fields as operator==, since equal scenes need equal hashes.
    size_t h = qHash(NavigationScene::caseName(scene.kind), seed);
    if (scene.kind == NavigationScene::Kind::chat || scene.kind == NavigationScene::Kind::conversation)
        h = qHashMulti(seed, h, scene.identity());
    return h;
}

} // namespace velmora
