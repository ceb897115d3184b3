#pragma once

// The "Think" toggle of the input bar: a one-click switch of the conversation's
// thinking effort between thinking and fast, shown only while the model is
// known to reason. It makes sure a reasoning model has an effort (an absent
// one becomes thinking) and remembers the window's last effort.
//
// Like the search toggle: appear() once on screen, inputsChanged() when the
// vendor, model or effort may have changed. While hidden nothing is restored
// or saved, but an effort is cleared so that a model that does not reason is
// never asked to; the window keeps its remembered effort.
//
// The menu form (thinkingMenuChoose) offers the same two choices without the
// memory.

#include "LLMClients/ChatCompletionsRequest.h"
#include "Velmora/ChatInputBar/Binding.h"
#include "Velmora/ChatInputBar/CapabilityQuery.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

class SceneStorage;

class ThinkingEffortToggleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by BottomBarModel")
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(bool fast READ fast NOTIFY stateChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY stateChanged)

public:
    using Effort = ChatCompletionsRequest::ThinkingEffort;

    ThinkingEffortToggleModel(Binding<std::optional<Effort>> effort, std::function<QString()> vendor,
                              std::function<QString()> model, CapabilityQuery capabilities, SceneStorage &scene,
                              QObject *parent = nullptr);

    // The model reasons (a missing answer counts as no).
    bool available() const;
    // On exactly when the effort is thinking.
    bool active() const { return m_effort.get() == Effort::thinking; }
    bool fast() const { return m_effort.get() == Effort::fast; }
    QString tooltip() const;
    QString savedEffort() const;

    // Thinking becomes fast; anything else (absent, fast, a graded effort) thinking.
    Q_INVOKABLE void toggle();
    // The menu form: thinking (true) or fast (false); nothing is remembered.
    Q_INVOKABLE void choose(bool thinking);

    void appear();
    void inputsChanged();

    // The window's storage the choices are kept in (the bar moved to
    // another window, or learnt which window it is in).
    void setScene(SceneStorage &scene) { m_scene = &scene; }

Q_SIGNALS:
    void stateChanged();

private:
    void reconcile();
    void restore();
    void save();

    Binding<std::optional<Effort>> m_effort;
    std::function<QString()> m_vendor;
    std::function<QString()> m_model;
    CapabilityQuery m_capabilities;
    SceneStorage *m_scene;
    bool m_appeared = false;
    bool m_shown = false;
    QString m_shownModel;
};

} // namespace velmora
