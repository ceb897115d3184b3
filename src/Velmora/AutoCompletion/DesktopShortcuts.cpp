/*
 * Maps each action to its portal id, its translated description and the command line that runs it.
 * The id is the common key: command() is built from id(), and fromId() searches all() for the
 * action whose id matches.
 */
#include "Velmora/AutoCompletion/DesktopShortcuts.h"

#include <QCoreApplication>

namespace velmora {

namespace DesktopShortcuts {

QList<Action> all()
{
    return {Action::dictation, Action::quickAccess, Action::resultWindow, Action::suggestions};
}

QString id(Action action)
{
    switch (action) {
    case Action::dictation:
        return QStringLiteral("dictation");
    case Action::quickAccess:
        return QStringLiteral("quick-access");
    case Action::resultWindow:
        return QStringLiteral("result-window");
    case Action::suggestions:
        return QStringLiteral("suggestions");
    }
    return {};
}

// The match is exact, including case. An action missing from all() would not be found here even if
// id() names it, so a new enumerator has to be added to both.
std::optional<Action> fromId(const QString &text)
{
    for (Action action : all())
        if (id(action) == text)
            return action;
    return std::nullopt;
}

QString description(Action action)
{
    switch (action) {
    case Action::dictation:
        return QCoreApplication::translate("DesktopShortcuts", "Dictation");
    case Action::quickAccess:
        return QCoreApplication::translate("DesktopShortcuts", "Open the quick-access panel");
    case Action::resultWindow:
        return QCoreApplication::translate("DesktopShortcuts", "Open the autocompletion window");
    case Action::suggestions:
        return QCoreApplication::translate("DesktopShortcuts", "Open the suggestion window");
    }
    return {};
}

// For quickAccess this gives "velmora shortcut quick-access", so renaming an id also changes the
// command users have bound to their keys.
QString command(Action action)
{
    return QStringLiteral("velmora shortcut ") + id(action);
}

} // namespace DesktopShortcuts

} // namespace velmora
