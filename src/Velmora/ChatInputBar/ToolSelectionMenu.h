#pragma once

// What both forms of the tool choice show and do, over the tool registry:
// the providers by group, the MCP servers that cannot be used, and the toggle
// rule (off at once; on once the provider has prepared itself, re-reading the
// selection then so that changes made meanwhile survive).

#include "Velmora/ChatInputBar/Binding.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include <functional>

namespace velmora {

class ToolService;

struct ToolSelectionMenu {
    // The canonical text of an id: upper-case, without braces.
    static QString idText(const QUuid &id);
    // [{title, providers: [{id, name, selected}]}] in menu order; "MCP" heads
    // the providers without a group.
    static QVariantList sections(const ToolService &service, const QSet<QUuid> &selected);
    // [{id, name, reason}] of the servers whose configuration is unreadable.
    static QVariantList unavailable(const ToolService &service);
    // Applies the toggle rule to the provider with providerId; onError gets
    // the text of a failed preparation. Nothing happens after owner is gone.
    static void toggle(QPointer<QObject> owner, const Binding<QSet<QUuid>> &selection, ToolService &service,
                       const QUuid &providerId, std::function<void(const QString &)> onError);
};

} // namespace velmora
