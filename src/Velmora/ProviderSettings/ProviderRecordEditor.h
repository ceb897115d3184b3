#pragma once

// The part of an editor that depends only on the kind of record it edits:
// keeping the record, changing it by value (so that only real changes count),
// its name and custom models, its defaults, copies and remote model list.

#include "Velmora/ProviderSettings/ProviderEditor.h"
#include "Velmora/Providers/LLMProviderSettings.h"

namespace velmora {

template<class Record>
class ProviderRecordEditor : public ProviderEditor {
public:
    const std::optional<Record> &settings() const { return m_settings; }
    bool hasSettings() const override { return m_settings.has_value(); }

protected:
    ProviderRecordEditor(Arguments arguments, std::optional<Record> settings, ProviderSettingsEnvironment environment,
                         QObject *parent)
        : ProviderEditor(std::move(arguments), std::move(environment), parent), m_settings(std::move(settings))
    {
    }

    // Applies a change to a copy; a copy equal to the record changes nothing.
    template<class Change>
    void change(Change &&apply)
    {
        if (!m_settings)
            return;
        Record next = *m_settings;
        apply(next);
        if (next == *m_settings)
            return;
        m_settings = std::move(next);
        recordDidChange();
    }

    QString recordName() const override { return m_settings->name; }
    void writeRecordName(const QString &name) override
    {
        change([&](Record &r) { r.name = name; });
    }
    std::optional<QStringList> recordCustomModels() const override
    {
        return m_settings ? m_settings->customModels : std::nullopt;
    }
    void writeRecordCustomModels(const QStringList &models) override
    {
        change([&](Record &r) { r.customModels = models; });
    }
    void applyDefaultRecord() override
    {
        if (m_settings)
            return;
        const LLMProviderSettings defaults = defaultSettings(vendor());
        if (const auto *record = defaults.template as<Record>())
            m_settings = *record;
    }
    // The record as it is stored and used: the fields' text as typed, with
    // typed addresses brought into their one form. The fields themselves are
    // never rewritten while the page is open: a rewrite under the cursor made
    // the next keystroke land in the wrong place.
    Record storedRecord() const
    {
        Record record = *m_settings;
        normalize(record);
        return record;
    }
    virtual void normalize(Record &) const {}

    std::unique_ptr<ProviderSettingsProtocol> recordCopy(const std::optional<QString> &renamed) const override
    {
        auto copy = std::make_unique<Record>(storedRecord());
        if (renamed)
            copy->name = *renamed;
        return copy;
    }
    QCoro::Task<QStringList> fetchRemoteModels() override { return storedRecord().fetchRemoteModels(); }

    std::optional<Record> m_settings;
};

} // namespace velmora
