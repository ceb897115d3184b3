// The secrets of stored records: splitting a record into what the database
// keeps and what the keyring keeps, and merging them back. For any text the
// merge of a split gives the record back; merging any two texts never fails.
// The input is two texts, split at the first NUL byte.
#include "FuzzInput.h"
#include "Velmora/Persistence/SecretFields.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

std::optional<Json> parsed(const QString &text)
{
    return fuzz::document<Json>(text.toUtf8().toStdString());
}

// The merge of a split gives the record back: the same JSON for a JSON text,
// the same text for anything else.
void checkRoundTrip(const QString &record, const QString &merged)
{
    const auto original = parsed(record);
    if (original && original->is_object() ? parsed(merged) != original : merged != record)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString first = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QString second = QString::fromUtf8(nul < 0 ? QByteArray() : bytes.mid(nul + 1));

    const auto provider = SecretFields::splitProviderSettings(first);
    checkRoundTrip(first, SecretFields::mergeProviderSettings(provider.stored, provider.secrets));
    const auto transport = SecretFields::splitTransportSettings(first);
    checkRoundTrip(first, SecretFields::mergeTransportSettings(transport.stored, transport.secrets));
    const auto token = SecretFields::splitToken(first);
    if (SecretFields::mergeToken(token.stored, token.secrets) != first)
        std::abort();

    (void)SecretFields::mergeProviderSettings(first, second);
    (void)SecretFields::mergeTransportSettings(first, second);
    (void)SecretFields::mergeToken(first, second);
    return 0;
}
