/*
 * Feeds the dictation settings page with provider, model and shortcut data. Two choices are kept
 * apart: the saved model lives in VoiceInputSettings, while m_selectedProvider is only the
 * provider being browsed and is never stored. Lists and labels are worked out anew on each call
 * from the settings and the model service. One changed() signal covers them all, so after it the
 * page must read everything again.
 */
#include "Velmora/VoiceInput/VoiceInputSettingsScreenModel.h"

#include "Velmora/AutoCompletion/GlobalKeyEventListener.h"
#include "Velmora/Models/ModelCapabilityName.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ModelUtils.h"
#include "Velmora/VoiceInput/VoiceInputSettings.h"

#include <QVariantMap>

namespace velmora {

namespace {

QString idText(const QUuid &id)
{
    // One spelling for the ids handed to the page, so they can be compared as text; QUuid reads
    // this form back when the page returns it.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

VoiceInputSettingsScreenModel::VoiceInputSettingsScreenModel(QObject *parent)
    : VoiceInputSettingsScreenModel(VoiceInputSettings::shared(), ModelService::shared(), parent)
{
}

VoiceInputSettingsScreenModel::VoiceInputSettingsScreenModel(VoiceInputSettings &settings, ModelService &models,
                                                             QObject *parent)
    : QObject(parent), m_settings(settings), m_models(models)
{
    // Passed straight on: saving another model marks a different row but leaves the browsed
    // provider as it is.
    connect(&m_settings, &VoiceInputSettings::changed, this, &VoiceInputSettingsScreenModel::changed);
    connect(&m_models, &ModelService::providersModelsChanged, this, [this] {
        // Runs before the signal, so the page reads the new lists together with a provider chosen
        // from them. The call may emit changed() itself; the one below is still needed when the
        // provider stays the same.
        initializeSelectedProvider();
        Q_EMIT changed();
    });
    initializeSelectedProvider();
}

bool VoiceInputSettingsScreenModel::copyToClipboard() const { return m_settings.copyToClipboard(); }
void VoiceInputSettingsScreenModel::setCopyToClipboard(bool copy) { m_settings.setCopyToClipboard(copy); }
QString VoiceInputSettingsScreenModel::shortcutKey() const { return m_settings.shortcutKeyRawValue(); }
void VoiceInputSettingsScreenModel::setShortcutKey(const QString &rawValue) { m_settings.setShortcutKeyRawValue(rawValue); }

QVariantList VoiceInputSettingsScreenModel::providers() const
{
    const std::optional<QUuid> saved = m_settings.model().providerId;
    QVariantList list;
    for (const auto &entry : m_models.providersModelsSupporting(ModelCapabilityName::transcription))
        list.append(QVariantMap{{QStringLiteral("id"), idText(entry->id())},
                                {QStringLiteral("name"), entry->name()},
                                // Marks the saved model's provider while another one is browsed.
                                {QStringLiteral("ownsSavedModel"),
                                 saved == entry->id() && m_selectedProvider != entry->id()}});
    return list;
}

QString VoiceInputSettingsScreenModel::selectedProviderId() const
{
    return m_selectedProvider ? idText(*m_selectedProvider) : QString();
}

void VoiceInputSettingsScreenModel::setSelectedProviderId(const QString &id)
{
    const QUuid uuid(id);
    // Empty or malformed text gives a null UUID, which means no provider is browsed.
    const std::optional<QUuid> selected = uuid.isNull() ? std::nullopt : std::optional<QUuid>(uuid);
    // Choosing the same provider again emits nothing, which spares the page a needless reload.
    if (selected == m_selectedProvider)
        return;
    m_selectedProvider = selected;
    Q_EMIT changed();
}

QString VoiceInputSettingsScreenModel::selectedProviderLabel() const
{
    if (!m_selectedProvider)
        return tr("Select Provider");
    for (const auto &entry : m_models.providersModelsSupporting(ModelCapabilityName::transcription))
        if (entry->id() == *m_selectedProvider)
            return entry->name();
    return {}; // a provider that is gone: the menu shows no choice
}

// Lists the models of the browsed provider, then the on-device one. That last row is added in any
// case, so the list is never empty, even with no provider or one that is gone.
QVariantList VoiceInputSettingsScreenModel::modelRows() const
{
    const SelectedProviderModel saved = m_settings.model();
    QVariantList rows;
    if (m_selectedProvider) {
        for (const auto &entry : m_models.providersModelsSupporting(ModelCapabilityName::transcription)) {
            if (entry->id() != *m_selectedProvider)
                continue;
            for (const QString &model : entry->models())
                rows.append(QVariantMap{{QStringLiteral("title"), ModelUtils::displayName(model, false)},
                                        {QStringLiteral("subtitle"), qualityLabel(model)},
                                        {QStringLiteral("selected"), saved.providerId == entry->id() && saved.model == model},
                                        {QStringLiteral("model"), model},
                                        {QStringLiteral("providerId"), idText(entry->id())}});
        }
    }
    // The recognizer on this machine (stored as the system recognizer's name).
    rows.append(QVariantMap{{QStringLiteral("title"), tr("On-device")},
                            {QStringLiteral("subtitle"), tr("General quality, realtime")},
                            {QStringLiteral("selected"), !saved.providerId && saved.model == QLatin1String(onDeviceModel)},
                            {QStringLiteral("model"), QString::fromLatin1(onDeviceModel)},
                            {QStringLiteral("providerId"), QString()}});
    return rows;
}

bool VoiceInputSettingsScreenModel::shortcutAvailable() const
{
    // A value set through setShortcutAvailable() wins from then on, even after the shortcut
    // changes; until then the current key is checked on each call.
    if (m_shortcutAvailable)
        return *m_shortcutAvailable;
    const ShortcutKey key = m_settings.shortcutKey();
    // No shortcut counts as available, since there is nothing to listen for.
    return key == ShortcutKey::none || GlobalKeyEventListener::isAvailable(key);
}

void VoiceInputSettingsScreenModel::setShortcutAvailable(bool available)
{
    m_shortcutAvailable = available;
    Q_EMIT changed();
}

// Takes the two ids of a row from modelRows(). The on-device row's empty provider id becomes no
// provider, which is what that row's selected check looks for. The page updates through the
// settings' changed().
void VoiceInputSettingsScreenModel::selectModel(const QString &providerId, const QString &model)
{
    const QUuid uuid(providerId);
    m_settings.setModel({uuid.isNull() ? std::nullopt : std::optional<QUuid>(uuid), model});
}

void VoiceInputSettingsScreenModel::initializeSelectedProvider()
{
    // The saved model's provider comes first and replaces the one being browsed, also each time
    // the providers change. It isn't checked against the list, so selectedProviderLabel() can come
    // out empty.
    if (const auto saved = m_settings.model().providerId) {
        setSelectedProviderId(idText(*saved));
        return;
    }
    const auto entries = m_models.providersModelsSupporting(ModelCapabilityName::transcription);
    // With no saved provider, the first one that can transcribe is taken, but only while none is
    // browsed, so a later change of the providers keeps the user's choice.
    if (!entries.isEmpty() && !m_selectedProvider)
        setSelectedProviderId(idText(entries.first()->id()));
}

// Judges by parts of the name, so dated or prefixed variants get a label too; a name with none of
// these parts gets an empty one.
QString VoiceInputSettingsScreenModel::qualityLabel(const QString &model)
{
    if (model.contains(QLatin1String("whisper")))
        return tr("Medium quality, non-realtime");
    // "gpt-4o-mini-transcribe" doesn't contain "gpt-4o-transcribe", so it falls through to the
    // next check; the test for "mini" keeps out names that carry it elsewhere.
    if (model.contains(QLatin1String("gpt-4o-transcribe")) && !model.contains(QLatin1String("mini")))
        return tr("High quality, non-realtime");
    if (model.contains(QLatin1String("gpt-4o-mini-transcribe")))
        return tr("Medium quality, non-realtime");
    if (model.contains(QLatin1String("scribe_v2_realtime")))
        return tr("High quality, realtime");
    return {};
}

} // namespace velmora
