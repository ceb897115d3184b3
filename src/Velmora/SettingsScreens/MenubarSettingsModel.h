#pragma once

// The Menubar page: which conversations (those with a prompt, not archived),
// the casual chat and the translation screen have an item in the menu bar,
// and the global key combination that opens each. (A desktop here shows
// windows, not applications, in its task bar: with its last window closed
// Velmora shows nowhere but in its menu-bar items, so there is no dock icon
// to hide.) It stores the ids and the
// bindings; the menu bar builds its items and hot keys from them, and is
// told of each new binding at once so that its key works at once.

#include "Velmora/AppShell/MenuBarKeyBindings.h"
#include "Velmora/Preferences/SettingsBacked.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmora {

class AppEvents;
class FetchedResultsModel;
class ManagedObjectContext;
class SettingsStore;

class MenubarSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool translationInMenuBar READ translationInMenuBar NOTIFY changed)
    Q_PROPERTY(QString translationCombo READ translationCombo NOTIFY changed)
    // [{id, title, symbol, on, combo}]: the casual chat, then the
    // conversations with a prompt, pinned first, the latest first. combo is
    // the recorder's text of the row's combination ("" for none).
    Q_PROPERTY(QVariantList conversationRows READ conversationRows NOTIFY changed)

public:
    // Over the application's store, settings and menu bar.
    explicit MenubarSettingsModel(QObject *parent = nullptr);
    MenubarSettingsModel(ManagedObjectContext &context, SettingsStore &shared, AppEvents &events,
                         QObject *parent = nullptr);
    ~MenubarSettingsModel() override;

    bool translationInMenuBar() const { return isOn(translationId()); }
    QString translationCombo() const { return comboText(translationId()); }
    QVariantList conversationRows() const;

    // A row's switch: on adds the id to the menu bar; off removes it (every
    // copy), its binding and its hot key. Either way, ids of conversations
    // that can no longer be in the menu bar are dropped.
    Q_INVOKABLE void setInMenuBar(const QString &id, bool on);
    // The recorder of a row: a combination's text records it (replacing the
    // id's binding where it stands, announced to the menu bar); "" clears it.
    Q_INVOKABLE void setKeyCombo(const QString &id, const QString &comboText);

    bool isOn(const QString &id) const;
    QString comboText(const QString &id) const;
    static QString translationId() { return QStringLiteral("translation"); }
    static QString casualId() { return QStringLiteral("casual"); }

Q_SIGNALS:
    void changed();

private:
    QStringList allowedIds() const;
    void prune();
    void unregister(const QString &id);

    ManagedObjectContext &m_context;
    SettingsStore &m_shared;
    AppEvents &m_events;
    std::unique_ptr<FetchedResultsModel> m_conversations;
    SettingsBacked<std::vector<QString>> m_ids;
    SettingsBacked<MenuBarKeyBindings> m_bindings;
};

} // namespace velmora
