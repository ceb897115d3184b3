// Values read back from a settings suite's file (which anyone could have
// written): a row's type tag and column decode to a stored form or to
// nothing, a stored form writes back to itself, and the lenient reads and the
// raw forms of model selections take any text. The first byte chooses the
// tag, the rest is the column.
#include "Velmora/Preferences/IdentifiedProviderModel.h"
#include "Velmora/Preferences/SelectedProviderModel.h"
#include "Velmora/Preferences/StoredForm.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char *const tags[] = {"bool", "int", "double", "string", "data", "date", "url", "array", "dict"};
    const QString tag = QString::fromLatin1(tags[data[0] % 9]);
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    const QString text = QString::fromUtf8(bytes);

    QVariant column;
    if (tag == u"bool" || tag == u"int" || tag == u"date" || tag == u"double") {
        std::int64_t number = 0;
        std::memcpy(&number, bytes.constData(), std::min<std::size_t>(sizeof number, size_t(bytes.size())));
        column = tag == u"double" ? QVariant(std::bit_cast<double>(number)) : QVariant(qlonglong(number));
    } else if (tag == u"string" || tag == u"url") {
        column = text;
    } else {
        column = bytes;
    }
    if (const auto value = storedForm::decode(tag, column)) {
        const auto normal = storedForm::normalized(*value);
        if (!normal)
            std::abort();
        const storedForm::Encoded row = storedForm::encode(*normal);
        const auto again = row.type.isEmpty() ? std::nullopt : storedForm::decode(row.type, row.value);
        if (!again)
            std::abort();
        // A number that is no number is never equal to itself; an address is
        // stored as its encoded text, which may read back spelled otherwise.
        const bool exact = tag != u"url" && !(normal->typeId() == QMetaType::Double && std::isnan(normal->toDouble()));
        if (exact && !storedForm::sameStored(*again, *normal))
            std::abort();
        (void)storedForm::integerConverted(*value);
        (void)storedForm::doubleConverted(*value);
        (void)storedForm::boolConverted(*value);
    }
    (void)storedForm::integerConverted(text);
    (void)storedForm::doubleConverted(text);
    (void)storedForm::boolConverted(text);
    (void)SelectedProviderModel::fromRawValue(text);
    (void)IdentifiedProviderModel::fromRawValue(text);
    return 0;
}
