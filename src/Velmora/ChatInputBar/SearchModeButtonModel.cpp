/*
 * Turns web search on or off for a conversation and remembers the choice per window. The mode
 * itself lives behind the m_mode binding; this class only derives the right kind from the current
 * vendor and model. inputsChanged() drives the automatic steps, and appear() has to come first, as
 * until then it only emits the signal.
 */
#include "Velmora/ChatInputBar/SearchModeButtonModel.h"

#include "Velmora/ChatInputBar/SceneStorage.h"

namespace velmora {

SearchModeButtonModel::SearchModeButtonModel(Binding<std::optional<SearchMode>> mode, std::function<QString()> vendor,
                                             std::function<QString()> model, CapabilityQuery capabilities,
                                             SceneStorage &scene, QObject *parent)
    : QObject(parent), m_mode(std::move(mode)), m_vendor(std::move(vendor)), m_model(std::move(model)),
      m_capabilities(std::move(capabilities)), m_scene(&scene)
{
}

bool SearchModeButtonModel::supports(ModelCapabilityName capability) const
{
    return isSupported(m_capabilities, m_vendor(), m_model(), capability);
}

bool SearchModeButtonModel::available() const
{
    return supports(ModelCapabilityName::search) || supports(ModelCapabilityName::server_search);
}

SearchMode SearchModeButtonModel::preferredMode() const
{
    return supports(ModelCapabilityName::search) ? SearchMode::search() : SearchMode::serverSearch();
}

bool SearchModeButtonModel::savedSearchEnabled() const
{
    return m_scene->flag(UserPreferencesKey::lastSelectedSearchEnabled);
}

void SearchModeButtonModel::save()
{
    // Stores what the binding reports now, so callers change the mode before saving.
    m_scene->setValue(UserPreferencesKey::lastSelectedSearchEnabled, active());
}

void SearchModeButtonModel::toggle()
{
    if (active())
        m_mode.set(std::nullopt);
    else
        m_mode.set(preferredMode());
    save();
    Q_EMIT stateChanged();
}

void SearchModeButtonModel::synchronise()
{
    if (!available())
        m_mode.set(std::nullopt);
    else if (active())
        m_mode.set(preferredMode()); // a chosen model's search becomes the preferred kind too
}

void SearchModeButtonModel::restore()
{
    // The remembered flag is read before save() overwrites it. With the flag off, a mode the
    // conversation already has is kept and then remembered as on.
    if (savedSearchEnabled())
        m_mode.set(preferredMode());
    synchronise();
    save();
}

void SearchModeButtonModel::appear()
{
    m_appeared = true;
    // Makes the next inputsChanged() restore again, even for the same model.
    m_shown = false;
    inputsChanged();
}

void SearchModeButtonModel::inputsChanged()
{
    if (m_appeared) {
        const QString model = m_model();
        if (!available()) {
            m_shown = false;
            // Cleared without save(), so the window's choice can be restored when a capable model
            // returns.
            if (active())
                m_mode.set(std::nullopt);
        } else if (!m_shown) {
            m_shown = true;
            m_shownModel = model;
            restore();
        } else if (model != m_shownModel) {
            // Only a different model needs a new kind of search; otherwise the mode is left alone.
            m_shownModel = model;
            synchronise();
            save();
        }
    }
    Q_EMIT stateChanged();
}

} // namespace velmora
