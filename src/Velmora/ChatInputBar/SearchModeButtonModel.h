#pragma once

// The "Search" toggle of the input bar: whether the next message searches the
// web, and how. Shown only while the conversation's model can search by itself
// (mode search) or its provider offers a server-side search tool (mode
// serverSearch); the window remembers whether search was left on.
//
// The bar calls appear() once it is on screen and inputsChanged() whenever the
// vendor, the model or the conversation's search mode may have changed. While
// the control is hidden (the model cannot search) its steps do not run, but a
// mode left from an earlier model is cleared, so a request never carries a
// search its model cannot do; the window's remembered flag stays.

#include "Velmora/ChatInputBar/Binding.h"
#include "Velmora/ChatInputBar/CapabilityQuery.h"
#include "Velmora/ConversationState/SearchMode.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

class SceneStorage;

class SearchModeButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by BottomBarModel")
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)

public:
    SearchModeButtonModel(Binding<std::optional<SearchMode>> mode, std::function<QString()> vendor,
                          std::function<QString()> model, CapabilityQuery capabilities, SceneStorage &scene,
                          QObject *parent = nullptr);

    // The model searches by itself, or its provider can search for it.
    bool available() const;
    // The mode the button turns on: search when the model searches by itself.
    SearchMode preferredMode() const;
    bool active() const { return m_mode.get().has_value(); }
    bool savedSearchEnabled() const;

    // The button: on with the preferred mode, or off.
    Q_INVOKABLE void toggle();
    // Keeps a present mode in the kind the model supports; clears it when the
    // model cannot search.
    void synchronise();

    void appear();
    void inputsChanged();

    // The window's storage the choices are kept in (the bar moved to
    // another window, or learnt which window it is in).
    void setScene(SceneStorage &scene) { m_scene = &scene; }

Q_SIGNALS:
    void stateChanged();

private:
    void restore();
    void save();
    bool supports(ModelCapabilityName capability) const;

    Binding<std::optional<SearchMode>> m_mode;
    std::function<QString()> m_vendor;
    std::function<QString()> m_model;
    CapabilityQuery m_capabilities;
    SceneStorage *m_scene;
    bool m_appeared = false;
    bool m_shown = false;
    QString m_shownModel;
};

} // namespace velmora
