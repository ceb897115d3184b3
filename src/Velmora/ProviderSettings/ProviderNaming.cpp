/*
 * Chooses the name in one pass over the rows, remembering whether the vendor occurs at all and the
 * largest number found at the end of its names. The overload for row objects copies their two
 * texts into plain structs and hands them to the other one, so the naming rule lives in one place.
 */
#include "Velmora/ProviderSettings/ProviderNaming.h"

#include "Velmora/Persistence/StoredProvider.h"

namespace velmora {

namespace {

std::optional<qint64> numericSuffix(const QString &name)
{
    // A name without "-" comes back whole, so "42" counts as 42 while "OpenAI" fails the digit
    // check.
    const QString piece = name.section(QLatin1Char('-'), -1);
    qsizetype digits = 0;
    if (piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-')))
        digits = 1;
    if (digits >= piece.size())
        return std::nullopt;
    // Checked by hand because toLongLong also accepts surrounding spaces; it still rejects
    // overflow below.
    for (qsizetype i = digits; i < piece.size(); ++i)
        if (piece[i] < QLatin1Char('0') || piece[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

QString uniqueProviderName(LLMVendor vendor, const std::vector<StoredProviderName> &rows)
{
    const QString raw = rawValue(vendor);
    const QString base = displayName(vendor);
    bool any = false;
    std::optional<qint64> largest;
    for (const StoredProviderName &row : rows) {
        if (!row.vendor || *row.vendor != raw)
            continue;
        // Set before the name is looked at, so a nameless row still leads to "-2".
        any = true;
        if (!row.name)
            continue;
        if (const auto number = numericSuffix(*row.name); number && (!largest || *number > *largest))
            largest = number;
    }
    if (!any)
        return base;
    if (!largest)
        return base + QStringLiteral("-2");
    // Computed unsigned so that the largest 64-bit suffix still gets a successor.
    return base + QLatin1Char('-') + QString::number(quint64(*largest) + 1);
}

QString uniqueProviderName(LLMVendor vendor, const std::vector<std::shared_ptr<StoredProvider>> &rows)
{
    std::vector<StoredProviderName> names;
    names.reserve(rows.size());
    for (const auto &row : rows)
        names.push_back({row->vendor(), row->name()});
    return uniqueProviderName(vendor, names);
}

} // namespace velmora
