/*
 * Keeps a conversation's thinking effort in step with the model in use and with the effort a
 * window remembers. Effort, vendor and model are read through the callbacks given at construction,
 * so each call sees their present values. appear() arms the object and runs inputsChanged(), which
 * clears the effort, restores the remembered one or merely reconciles it, depending on what was
 * shown before.
 */
#include "Velmora/ChatInputBar/ThinkingEffortToggleModel.h"

#include "Velmora/ChatInputBar/SceneStorage.h"

#include <QCoreApplication>

namespace velmora {

ThinkingEffortToggleModel::ThinkingEffortToggleModel(Binding<std::optional<Effort>> effort,
                                                     std::function<QString()> vendor, std::function<QString()> model,
                                                     CapabilityQuery capabilities, SceneStorage &scene, QObject *parent)
    : QObject(parent), m_effort(std::move(effort)), m_vendor(std::move(vendor)), m_model(std::move(model)),
      m_capabilities(std::move(capabilities)), m_scene(&scene)
{
}

bool ThinkingEffortToggleModel::available() const
{
    return isSupported(m_capabilities, m_vendor(), m_model(), ModelCapabilityName::reasoning);
}

QString ThinkingEffortToggleModel::tooltip() const
{
    return active() ? QCoreApplication::translate("ThinkingEffort", "Think mode enabled")
                    : QCoreApplication::translate("ThinkingEffort", "Think mode disabled");
}

QString ThinkingEffortToggleModel::savedEffort() const
{
    return m_scene->text(UserPreferencesKey::lastSelectedThinkingEffort);
}

void ThinkingEffortToggleModel::save()
{
    const auto effort = m_effort.get();
    m_scene->setValue(UserPreferencesKey::lastSelectedThinkingEffort,
                     effort ? ChatCompletionsRequest::rawValue(*effort) : QString());
}

// An effort that is already set stays as it is, so fast or a graded effort survives a switch
// between two reasoning models.
void ThinkingEffortToggleModel::reconcile()
{
    if (!available())
        m_effort.set(std::nullopt);
    else if (!m_effort.get())
        m_effort.set(Effort::thinking);
}

void ThinkingEffortToggleModel::restore()
{
    const QString saved = savedEffort();
    if (!saved.isEmpty())
        m_effort.set(ChatCompletionsRequest::thinkingEffortFromRawValue(saved));
    // Reconciling before saving means that an absent effort is stored as thinking and not as an
    // empty text.
    reconcile();
    save();
}

void ThinkingEffortToggleModel::toggle()
{
    m_effort.set(active() ? Effort::fast : Effort::thinking);
    save();
    Q_EMIT stateChanged();
}

void ThinkingEffortToggleModel::choose(bool thinking)
{
    m_effort.set(thinking ? Effort::thinking : Effort::fast);
    Q_EMIT stateChanged();
}

void ThinkingEffortToggleModel::appear()
{
    m_appeared = true;
    // Makes each appearance restore again, even for an unchanged model.
    m_shown = false;
    inputsChanged();
}

void ThinkingEffortToggleModel::inputsChanged()
{
    if (m_appeared) {
        const QString model = m_model();
        if (!available()) {
            // Sends the next reasoning model through restore() instead of the plain reconcile
            // below.
            m_shown = false;
            if (m_effort.get())
                m_effort.set(std::nullopt);
        } else if (!m_shown) {
            // Set before restore(), because writing the effort may bring the owner back into
            // inputsChanged(), which must not restore a second time.
            m_shown = true;
            m_shownModel = model;
            restore();
        } else if (model != m_shownModel) {
            m_shownModel = model;
            reconcile();
            save();
        }
    }
    Q_EMIT stateChanged();
}

} // namespace velmora
