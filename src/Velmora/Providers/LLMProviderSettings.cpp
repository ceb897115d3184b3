/*
 * Pairs each vendor case with the settings struct of its kind, builds such pairs from defaults or
 * from stored rows, and writes new rows. Rows come in through fromProvider(), where decode() picks
 * the struct by the row's vendor column. If the row's secrets are still unread, the result keeps
 * the row and its stored text, and readCredentials() later decodes that text again with the
 * credentials put back. That later read changes mutable members inside const methods without a
 * lock, so calls on one object from several threads need outside synchronisation.
 */
#include "Velmora/Providers/LLMProviderSettings.h"

#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoredProvider.h"

#include <stdexcept>
#include <utility>

namespace velmora {

LLMProviderSettings LLMProviderSettings::team(TeamProviderSettings settings)
{
    return LLMProviderSettings(LLMVendor::team, std::move(settings));
}

LLMProviderSettings LLMProviderSettings::cloud(CloudProviderSettings settings)
{
    return LLMProviderSettings(LLMVendor::cloud, std::move(settings));
}

LLMProviderSettings LLMProviderSettings::mlx()
{
    return LLMProviderSettings(LLMVendor::mlx, LocalModelProviderSettings());
}

LLMProviderSettings LLMProviderSettings::foundationModels()
{
    return LLMProviderSettings(LLMVendor::foundationModels, SystemModelProviderSettings());
}

LLMProviderSettings LLMProviderSettings::compatible(LLMVendor kind, OpenAICompatibleSettings settings)
{
    // Checked here because the private constructor accepts any kind with any payload.
    if (kind != LLMVendor::openaiCompatible && kind != LLMVendor::claudeCompatible && kind != LLMVendor::ollama)
        throw std::logic_error(("Vendor " + settingsCaseName(kind) + " does not use OpenAICompatibleSettings")
                                   .toStdString());
    return LLMProviderSettings(kind, std::move(settings));
}

LLMProviderSettings::LLMProviderSettings(LLMVendor vendor, APIKeyProviderSettings settings)
    : m_kind(vendor), m_payload(std::move(settings))
{
    // Throwing from the body destroys the members already built, so a mismatched pair never
    // reaches the caller. Only the vendor argument is tested; the struct's own vendor field may
    // differ from it.
    if (!usesAPIKeySettings(vendor))
        throw std::logic_error(
            ("Vendor " + settingsCaseName(vendor) + " does not use APIKeyProviderSettings").toStdString());
}

const ProviderSettingsProtocol &LLMProviderSettings::payloadSettings() const
{
    // The return type is spelled out because std::visit needs one type for all alternatives, and a
    // deduced type would be a copy of each struct. The reference points into m_payload and lives
    // no longer than this object.
    return std::visit([](const auto &s) -> const ProviderSettingsProtocol & { return s; }, m_payload);
}

const ProviderSettingsProtocol &LLMProviderSettings::settings() const
{
    // Read first, so that the reference handed out shows the payload after its credentials were
    // filled in. name() and vendor() go to payloadSettings() directly and so cause no read.
    readCredentials();
    return payloadSettings();
}

QString LLMProviderSettings::name() const
{
    return payloadSettings().providerName();
}

LLMVendor LLMProviderSettings::vendor() const
{
    return payloadSettings().providerVendor();
}

bool operator==(const LLMProviderSettings &a, const LLMProviderSettings &b)
{
    // Both still unread from the same row: they differ only where their texts do.
    if (!a.m_unread || a.m_unread != b.m_unread) {
        // m_unread is compared by pointer, so the shortcut holds for copies of one fromProvider()
        // result. Two separate calls for the same row give different pointers, and both sides are
        // read. For a side already read, the call does nothing.
        a.readCredentials();
        b.readCredentials();
    }
    return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
}

// Decodes by m_kind and the saved text, not by the row's present vendor column, so the case never
// changes here.
void LLMProviderSettings::readCredentials() const
{
    if (!m_unread)
        return;
    // Cleared before the attempt, so each object tries at most once: after an exception the
    // payload keeps its empty credentials and later calls return at once. The local pointer keeps
    // the row alive during the read.
    const std::shared_ptr<const Unread> unread = std::exchange(m_unread, nullptr);
    try {
        // The values as they were decoded, with the row's credentials put back.
        if (auto full = decode(m_kind, unread->row->withCredentials(unread->stored)))
            m_payload = std::move(full->m_payload);
    } catch (const std::exception &) {
        // Not expected: the same text decoded with its credentials empty.
    }
}

std::optional<LLMProviderSettings> LLMProviderSettings::fromProvider(const StoredProvider &row)
{
    // Asked once, so that the choice of text and the setting of m_unread below agree.
    const bool unread = row.secretsUnread();
    const std::optional<QString> data = unread ? row.storedData() : row.data();
    if (!data)
        return std::nullopt;
    const std::optional<LLMVendor> vendor = llmVendorFromRawValue(row.vendor().value_or(QString()));
    if (!vendor)
        return std::nullopt;
    std::optional<LLMProviderSettings> settings = decode(*vendor, *data);
    // shared_from_this() requires the row to be owned by a shared_ptr already; otherwise it throws
    // std::bad_weak_ptr. The settings and their copies then keep the row alive until their
    // credentials are read.
    if (settings && unread)
        settings->m_unread = std::make_shared<const Unread>(
            Unread{std::static_pointer_cast<const StoredProvider>(row.shared_from_this()), *data});
    return settings;
}

std::optional<LLMProviderSettings> LLMProviderSettings::decode(LLMVendor vendor, const QString &data)
{
    const QByteArray bytes = data.toUtf8();
    switch (vendor) {
    case LLMVendor::team:
        return team(TeamProviderSettings::fromJson(bytes));
    case LLMVendor::cloud:
        return cloud(CloudProviderSettings::fromJson(bytes));
    case LLMVendor::openaiCompatible:
    case LLMVendor::claudeCompatible:
    case LLMVendor::ollama:
        return compatible(vendor, OpenAICompatibleSettings::fromJson(bytes));
    case LLMVendor::mlx:
    case LLMVendor::foundationModels:
        return std::nullopt;
    // Takes the key-based vendors. A new vendor with another struct needs its own case above, or
    // the constructor throws std::logic_error for it.
    default:
        return LLMProviderSettings(vendor, APIKeyProviderSettings::fromJson(bytes));
    }
}

LLMProviderSettings defaultSettings(LLMVendor vendor)
{
    const QString name = displayName(vendor);
    switch (vendor) {
    case LLMVendor::team:
        return LLMProviderSettings::team({});
    case LLMVendor::cloud:
        return LLMProviderSettings::cloud({});
    case LLMVendor::mlx:
        return LLMProviderSettings::mlx();
    case LLMVendor::foundationModels:
        return LLMProviderSettings::foundationModels();
    case LLMVendor::openaiCompatible:
    case LLMVendor::claudeCompatible:
        return LLMProviderSettings::compatible(
            vendor, OpenAICompatibleSettings(name, vendor, QString(), QString(), QString(), QStringList(), false));
    case LLMVendor::ollama:
        return LLMProviderSettings::compatible(vendor, OpenAICompatibleSettings(QStringLiteral("Ollama"), vendor, {}));
    // Empty and absent are different values here: these two start with an empty string as third
    // argument, openRouter and volcanoBots with std::nullopt, and operator== tells them apart.
    case LLMVendor::openai:
    case LLMVendor::anthropic:
        return LLMProviderSettings(vendor, APIKeyProviderSettings(name, vendor, QString()));
    case LLMVendor::azure:
        return LLMProviderSettings(
            vendor, APIKeyProviderSettings(name, vendor, QString(), {}, std::nullopt, QMap<QString, QString>()));
    case LLMVendor::openRouter:
    case LLMVendor::volcanoBots:
        return LLMProviderSettings(vendor, APIKeyProviderSettings(name, vendor, std::nullopt, {}, QStringList()));
    default:
        return LLMProviderSettings(vendor, APIKeyProviderSettings(name, vendor));
    }
}

// The vendor column is filled from the struct's own vendor field, and fromProvider() later chooses
// the case by that column. Each call makes a new id, so inserting equal settings twice gives two
// rows.
std::shared_ptr<StoredProvider> insertProviderRow(const ProviderSettingsProtocol &settings, ManagedObjectContext &context)
{
    // Encoded before the row exists, so that a failure leaves nothing behind.
    const QString data = QString::fromUtf8(settings.toJson());
    auto row = context.insertNew<StoredProvider>();
    row->setProviderId(QUuid::createUuid());
    row->setName(settings.providerName());
    row->setVendor(rawValue(settings.providerVendor()));
    row->setData(data);
    return row;
}

} // namespace velmora
