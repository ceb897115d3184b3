/*
 * Cleans text for a terminal by re-encoding it as UTF-8 by hand and dropping control characters on
 * the way. terminalText and terminalExcerpt build on appendTerminalText, so the filter exists
 * once.
 */
#include "Velmora/Entry/TerminalText.h"

namespace velmora {

namespace {

bool isControl(char32_t c)
{
    return (c < 0x20 && c != u'\n' && c != u'\t') || (c >= 0x7F && c <= 0x9F);
}

} // namespace

void appendTerminalText(QStringView text, QByteArray &out)
{
    const qsizetype n = text.size();
    const QChar *p = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i].unicode();
        if (c < 0x80) {
            if (!isControl(c))
                out.append(char(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), p[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        // Tested on the decoded character: 0x80 to 0x9F are controls too, though above ASCII.
        if (isControl(c))
            continue;
        // Two bytes up to U+07FF, three up to U+FFFF, four beyond. U+20AC becomes E2 82 AC.
        if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
        } else {
            if (c < 0x10000) {
                out.append(char(0xE0 | (c >> 12)));
            } else {
                out.append(char(0xF0 | (c >> 18)));
                out.append(char(0x80 | ((c >> 12) & 0x3F)));
            }
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
        }
        out.append(char(0x80 | (c & 0x3F)));
    }
}

QString terminalText(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    appendTerminalText(text, bytes);
    return QString::fromUtf8(bytes);
}

QString terminalExcerpt(QStringView text, qsizetype maxCharacters)
{
    QString clean = terminalText(text);
    if (clean.size() <= maxCharacters)
        return clean;
    // Steps back one unit rather than split a surrogate pair. The "…" comes on top of
    // maxCharacters.
    qsizetype cut = maxCharacters;
    if (cut > 0 && clean[cut - 1].isHighSurrogate())
        --cut;
    clean.truncate(cut);
    return clean + QChar(0x2026);
}

} // namespace velmora
